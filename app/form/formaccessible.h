#pragma once

namespace app {

// Presents every window built from a form (a TForm) to assistive technology
// as a window ("frame") named by its caption; as a plain widget it would be
// an anonymous pane ("filler"). Installed once, by the application object.
void InstallFormAccessibility();

} // namespace app
