#include "support/exception.h"

#include <utility>

// Never inlined: the stack is taken from here, and this frame is the one
// left out, so that the trace begins with the function that raised.
[[gnu::noinline]] Exception::Exception(std::string message)
    : state_(std::make_shared<const State>(State {std::move(message), StackTrace::Capture()}))
{ }
