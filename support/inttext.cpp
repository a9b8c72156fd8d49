#include "support/inttext.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t kMaxTextLength = 255;

// 16 for anything that is not a digit, so that one comparison with the radix
// rejects both foreign characters and digits too large for the radix.
constexpr std::uint64_t DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint64_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint64_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint64_t>(c - 'a' + 10);
    }
    return 16;
}

bool ConsumePrefix(std::string_view &rest, std::string_view prefix)
{
    if (!rest.starts_with(prefix)) {
        return false;
    }
    rest.remove_prefix(prefix.size());
    return true;
}

std::uint64_t ConsumeRadix(std::string_view &rest)
{
    if (ConsumePrefix(rest, "$") || ConsumePrefix(rest, "0x") || ConsumePrefix(rest, "0X")
        || ConsumePrefix(rest, "x") || ConsumePrefix(rest, "X")) {
        return 16;
    }
    if (ConsumePrefix(rest, "%")) {
        return 2;
    }
    if (ConsumePrefix(rest, "&")) {
        return 8;
    }
    return 10;
}

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    if (text.size() > kMaxTextLength) {
        return std::nullopt;
    }

    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    const std::uint64_t radix = ConsumeRadix(rest);

    // A lone "0" is kept: it is the number zero, not an empty text.
    while (rest.size() > 1 && rest.front() == '0') {
        rest.remove_prefix(1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }

    // Decimal texts are read as signed 64-bit numbers, which reach one further
    // below zero than above it. The other radices write bit patterns and may
    // use all 64 bits.
    constexpr std::uint64_t kSignedMax = std::numeric_limits<std::int64_t>::max();
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    if (radix == 10) {
        limit = negative ? kSignedMax + 1 : kSignedMax;
    }
    const std::uint64_t cutoff = limit / radix;
    const std::uint64_t cutoff_digit = limit % radix;

    std::uint64_t value = 0;
    for (const char c : rest) {
        const std::uint64_t digit = DigitValue(c);
        if (digit >= radix) {
            return std::nullopt;
        }
        if (value > cutoff || (value == cutoff && digit > cutoff_digit)) {
            return std::nullopt;
        }
        value = value * radix + digit;
    }

    if (negative) {
        value = std::uint64_t {0} - value; // two's complement; 2^63 maps onto itself
    }
    // Only the low 32 bits are kept, without a range check: "$FFFFFFFF" is -1
    // and "4294967297" is 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

std::int32_t StrToInt(std::string_view text)
{
    if (const std::optional<std::int32_t> value = ParseInt(text)) {
        return *value;
    }
    throw EConvertError("\"" + std::string(text) + "\" is an invalid integer");
}

std::string IntToStr(std::int64_t value)
{
    std::array<char, 20> buffer {}; // room for "-9223372036854775808"
    const std::to_chars_result result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}
