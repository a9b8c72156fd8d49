#pragma once

class QLineEdit;

namespace app {

// Selects an edit's whole text when the edit gains the focus, so that typing
// replaces it: at once when the focus comes from the keyboard or at start,
// on the button's release when it comes from a click (a selection made on
// the press would be undone by the press itself). Coming back from another
// window or a popup menu is no new entry.
void AutoSelect(QLineEdit &edit);

} // namespace app
