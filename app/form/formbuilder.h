#pragma once

#include <functional>

class QWidget;

namespace app {

// Builds a window from its form description: `setupUi` creates the controls
// from it, then the form's properties are applied (formproperties.h). Every
// control's text is laid out once, in its final font. False, as `setupUi`
// answers, when there is no description.
bool BuildForm(QWidget &form, const std::function<bool()> &setupUi);

} // namespace app
