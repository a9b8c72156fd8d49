#pragma once

// A second, deliberately plain reading of integer texts, used by the
// differential test and the fuzz target to check StrToInt. It shares no code
// with support/inttext.cpp and works differently where that code is subtle:
// the value is kept in 96 bits and compared with the limit after each digit,
// and the 32-bit fold is done by arithmetic on the magnitude, not by casts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace strtoint_model {

// A whole number below 2^96, as a 64-bit high part and a 32-bit low part:
// room for every value a reading meets (at most 2^64 before a digit, times
// 16, plus 15), in plain 64-bit arithmetic, which 32-bit targets have too
// (they have no 128-bit type).
class Uint96
{
public:
    constexpr Uint96(std::uint64_t value = 0) : high_(value >> 32), low_(static_cast<std::uint32_t>(value)) { }

    static constexpr Uint96 PowerOfTwo(unsigned exponent) // exponent < 96
    {
        Uint96 power;
        if (exponent < 32) {
            power.low_ = std::uint32_t {1} << exponent;
        } else {
            power.high_ = std::uint64_t {1} << (exponent - 32);
        }
        return power;
    }

    // *this * factor + addend.
    constexpr Uint96 MultiplyAdd(std::uint32_t factor, std::uint32_t addend) const
    {
        const std::uint64_t low = std::uint64_t {low_} * factor + addend;
        Uint96 result;
        result.low_ = static_cast<std::uint32_t>(low);
        result.high_ = high_ * factor + (low >> 32);
        return result;
    }
    constexpr Uint96 Plus(std::uint32_t addend) const { return MultiplyAdd(1, addend); }
    constexpr Uint96 Minus(std::uint32_t subtrahend) const // subtrahend <= *this
    {
        Uint96 result = *this;
        if (low_ < subtrahend) {
            --result.high_;
        }
        result.low_ = low_ - subtrahend; // modulo 2^32, the borrow taken above
        return result;
    }

    // Divides by divisor, giving the remainder.
    constexpr std::uint32_t DivideBy(std::uint32_t divisor)
    {
        const std::uint64_t high_remainder = high_ % divisor;
        high_ /= divisor;
        const std::uint64_t low = (high_remainder << 32) | low_;
        low_ = static_cast<std::uint32_t>(low / divisor);
        return static_cast<std::uint32_t>(low % divisor);
    }

    // The value modulo 2^32.
    constexpr std::uint32_t Low32() const { return low_; }

    // The high part first: the order of the values.
    friend constexpr auto operator<=>(const Uint96 &, const Uint96 &) = default;

private:
    std::uint64_t high_ = 0;
    std::uint32_t low_ = 0;
};

// nullopt when the text is not a number.
inline std::optional<std::int32_t> StrToInt(std::string_view text)
{
    const std::size_t n = text.size();
    if (n > 255) {
        return std::nullopt;
    }

    std::size_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }

    bool minus = false;
    if (i < n && text[i] == '+') {
        ++i;
    } else if (i < n && text[i] == '-') {
        minus = true;
        ++i;
    }

    unsigned radix = 10;
    const std::string_view after_sign = text.substr(i);
    if (after_sign.starts_with("0x") || after_sign.starts_with("0X")) {
        radix = 16;
        i += 2;
    } else if (after_sign.starts_with("$") || after_sign.starts_with("x") || after_sign.starts_with("X")) {
        radix = 16;
        i += 1;
    } else if (after_sign.starts_with("%")) {
        radix = 2;
        i += 1;
    } else if (after_sign.starts_with("&")) {
        radix = 8;
        i += 1;
    }

    while (i + 1 < n && text[i] == '0') {
        ++i;
    }
    if (i == n) {
        return std::nullopt;
    }

    const Uint96 two_to_63 = Uint96::PowerOfTwo(63);
    Uint96 limit = Uint96::PowerOfTwo(64).Minus(1);
    if (radix == 10) {
        limit = minus ? two_to_63 : two_to_63.Minus(1);
    }

    constexpr std::string_view lower_digits = "0123456789abcdef";
    constexpr std::string_view upper_digits = "0123456789ABCDEF";
    Uint96 value;
    for (; i < n; ++i) {
        std::size_t digit = lower_digits.find(text[i]);
        if (digit == std::string_view::npos) {
            digit = upper_digits.find(text[i]);
        }
        if (digit == std::string_view::npos || digit >= radix) {
            return std::nullopt;
        }
        // Cannot overflow 96 bits: value is at most 2^64 before this step.
        value = value.MultiplyAdd(radix, static_cast<std::uint32_t>(digit));
        if (value > limit) {
            return std::nullopt;
        }
    }

    const std::int64_t two_to_32 = std::int64_t {1} << 32;
    const std::int64_t magnitude_low = value.Low32();
    std::int64_t low = minus ? (two_to_32 - magnitude_low) % two_to_32 : magnitude_low;
    if (low >= two_to_32 / 2) {
        low -= two_to_32;
    }
    return static_cast<std::int32_t>(low);
}

} // namespace strtoint_model
