#pragma once

#include <exception>
#include <memory>
#include <string>

#include "support/stacktrace.h"

// Base of the exceptions the program raises. It keeps its message whole, NUL
// bytes included (what() hands it out as a C string, which ends at the first
// NUL, so whoever shows or logs a message reads Message()), and the stack of
// where it was made, so that a report made after the stack has unwound can
// still say where it came from.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message);

    [[nodiscard]] const std::string &Message() const noexcept { return state_->message; }
    [[nodiscard]] const char *what() const noexcept override { return state_->message.c_str(); }
    // The stack of the function that made the exception, that function first.
    [[nodiscard]] const StackTrace &RaisedAt() const noexcept { return state_->raisedAt; }

private:
    struct State
    {
        std::string message;
        StackTrace raisedAt;
    };
    // Shared, so that copying an exception (as throwing may) cannot fail.
    std::shared_ptr<const State> state_;
};
