#pragma once

#include <exception>
#include <span>
#include <string>

namespace app {

// A back trace for the debug log, one frame a line, with function names
// where the system can tell them: for the program's own exceptions the stack
// of where they were raised, for others the caller's own stack. Every name
// is written as EscapeControls writes text, so that no line of a trace can
// pass for a line of the log.
[[nodiscard]] std::string BackTraceOf(const std::exception &e);

// Names the return addresses `frames`, in the format of BackTraceOf. One
// file for each kind of system.
[[nodiscard]] std::string DescribeFrames(std::span<void *const> frames);

} // namespace app
