#pragma once

#include <array>
#include <cstddef>
#include <span>

// The return addresses of a thread's call stack, taken at one moment. Taking
// them is cheap and needs no names; naming them is another step, left to
// whoever shows the stack (app/log/backtrace.h).
class StackTrace
{
public:
    static constexpr std::size_t kMaxFrames = 62;

    // The stack of the caller of the function that calls Capture.
    [[nodiscard]] static StackTrace Capture() noexcept;

    [[nodiscard]] std::span<void *const> Frames() const noexcept { return {frames_.data(), count_}; }
    [[nodiscard]] bool Empty() const noexcept { return count_ == 0; }

private:
    std::array<void *, kMaxFrames> frames_ {};
    std::size_t count_ = 0;
};
