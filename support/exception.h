#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

// Base of the exceptions the program raises. The message is kept whole,
// NUL bytes included: what() hands it out as a C string, which ends at the
// first NUL, so whoever shows or logs a message reads Message().
class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : message_(std::make_shared<const std::string>(std::move(message))) { }

    [[nodiscard]] const std::string &Message() const noexcept { return *message_; }
    [[nodiscard]] const char *what() const noexcept override { return message_->c_str(); }

private:
    // Shared, so that copying an exception (as throwing may) cannot fail.
    std::shared_ptr<const std::string> message_;
};
