#pragma once

class QLineEdit;

namespace app {

// A text that the program sets into the edit shows from its start, as on
// Windows: Qt would leave the caret at the end and, in a narrow field,
// scroll the beginning out of sight. Typed text is left alone.
void ShowTextFromStart(QLineEdit &edit);

} // namespace app
