#pragma once

#include <memory>
#include <string>

class QApplication;

namespace app {

// The exit code of a start that found no display to show the window on.
inline constexpr int kNoDisplayExitCode = 1;

// Brings the toolkit up: the display connection, the platform's plugin,
// fonts. What it and the libraries it loads say meanwhile is held back and
// passed on once it is up. Where it cannot come up (no display, one that does
// not answer within a few seconds, a platform plugin that is not there), the
// program says so in one line on standard error, naming itself `program`,
// and ends with kNoDisplayExitCode, instead of the toolkit's abort with a
// page of advice or a wait without end.
std::unique_ptr<QApplication> StartToolkit(int &argc, char **argv, const std::string &program);

} // namespace app
