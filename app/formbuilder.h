#pragma once

#include <functional>

class QWidget;

namespace app {

// Builds a window from its form description: `setupUi` creates the controls
// from it (false when there is none), then the form's properties are applied
// (formproperties.h). Every control's text is laid out once, in its final
// font. False when there is no description.
bool BuildForm(QWidget &form, const std::function<bool()> &setupUi);

} // namespace app
