#pragma once

#include <exception>
#include <string>

// A back trace for the debug log, one frame a line, with function names where
// the system can tell them: the call stack where `e` was raised, when that
// was recorded (every exception the program throws is, on systems with the
// C++ ABI of GCC and Clang), else the caller's own stack.
[[nodiscard]] std::string BackTraceOf(const std::exception &e);
