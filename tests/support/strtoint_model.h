#pragma once

// A second, deliberately plain reading of integer texts, used by the
// differential test and the fuzz target to check StrToInt. It shares no code
// with support/inttext.cpp and works differently where that code is subtle:
// the value is kept in 128 bits and compared with the limit after each digit,
// and the 32-bit fold is done by arithmetic on the magnitude, not by casts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace strtoint_model {

__extension__ typedef unsigned __int128 Uint128;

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

    const Uint128 two_to_63 = Uint128 {1} << 63;
    const Uint128 two_to_64 = Uint128 {1} << 64;
    Uint128 limit = two_to_64 - 1;
    if (radix == 10) {
        limit = minus ? two_to_63 : two_to_63 - 1;
    }

    constexpr std::string_view lower_digits = "0123456789abcdef";
    constexpr std::string_view upper_digits = "0123456789ABCDEF";
    Uint128 value = 0;
    for (; i < n; ++i) {
        std::size_t digit = lower_digits.find(text[i]);
        if (digit == std::string_view::npos) {
            digit = upper_digits.find(text[i]);
        }
        if (digit == std::string_view::npos || digit >= radix) {
            return std::nullopt;
        }
        // Cannot overflow 128 bits: value is at most 2^64 before this step.
        value = value * radix + digit;
        if (value > limit) {
            return std::nullopt;
        }
    }

    const std::int64_t two_to_32 = std::int64_t {1} << 32;
    const auto magnitude_low = static_cast<std::int64_t>(value % static_cast<Uint128>(two_to_32));
    std::int64_t low = minus ? (two_to_32 - magnitude_low) % two_to_32 : magnitude_low;
    if (low >= two_to_32 / 2) {
        low -= two_to_32;
    }
    return static_cast<std::int32_t>(low);
}

} // namespace strtoint_model
