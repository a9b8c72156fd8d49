#include "support/inttext.h"
#include "tests/support/strtoint_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using strtoint_model::Uint96;

std::string Printable(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            std::array<char, 5> escaped {};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
            out += escaped.data();
        }
    }
    return out;
}

std::string InRadix(Uint96 value, unsigned radix, bool upper_case)
{
    const std::string_view digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string reversed;
    do {
        reversed += digits[value.DivideBy(radix)];
    } while (value != Uint96 {0});
    return {reversed.rbegin(), reversed.rend()};
}

struct Prefix
{
    std::string_view text;
    unsigned radix;
};

constexpr std::array<Prefix, 8> kPrefixes {{
    {"", 10},
    {"$", 16},
    {"0x", 16},
    {"0X", 16},
    {"x", 16},
    {"X", 16},
    {"%", 2},
    {"&", 8},
}};
constexpr std::array<std::string_view, 3> kSigns {"", "+", "-"};
constexpr std::array<std::string_view, 4> kBlanks {"", " ", "\t", " \t  "};
constexpr std::array<std::string_view, 3> kLeadingZeros {"", "0", "00000"};

std::vector<std::string> RandomBytes(std::mt19937_64 &random)
{
    std::vector<std::string> texts;
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string text(length(random), '\0');
        std::generate(text.begin(), text.end(), [&] { return static_cast<char>(byte(random)); });
        texts.push_back(std::move(text));
    }
    return texts;
}

// Random bytes seldom form a number; pieces of numbers put together at random
// reach the corners of the rules (a sign after a prefix, a prefix alone, ...).
std::vector<std::string> RandomPieces(std::mt19937_64 &random)
{
    constexpr std::array<std::string_view, 24> pieces {" ", "\t", "+", "-", "$", "%", "&", "0x", "0X", "x",
        "X", "0", "0", "1", "7", "8", "9", "a", "F", "f", "G", "e", std::string_view("\0", 1), "\n"};
    std::vector<std::string> texts;
    std::uniform_int_distribution<std::size_t> count(1, 10);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        for (std::size_t n = count(random); n > 0; --n) {
            text += pieces[piece(random)];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> RandomDigitStrings(std::mt19937_64 &random)
{
    constexpr std::string_view any_digit = "0123456789abcdefABCDEF";
    std::vector<std::string> texts;
    std::uniform_int_distribution<std::size_t> length(1, 24);
    for (const std::string_view blanks : kBlanks) {
        for (const std::string_view sign : kSigns) {
            for (const Prefix &prefix : kPrefixes) {
                const std::string_view own_digits
                    = prefix.radix == 16 ? any_digit : any_digit.substr(0, prefix.radix);
                for (const std::string_view zeros : kLeadingZeros) {
                    for (int i = 0; i < 40; ++i) {
                        // Every tenth text may hold digits too large for its radix.
                        const std::string_view digits = i % 10 == 0 ? any_digit : own_digits;
                        std::uniform_int_distribution<std::size_t> digit(0, digits.size() - 1);
                        std::string text {blanks};
                        text += sign;
                        text += prefix.text;
                        text += zeros;
                        for (std::size_t n = length(random); n > 0; --n) {
                            text += digits[digit(random)];
                        }
                        texts.push_back(std::move(text));
                    }
                }
            }
        }
    }
    return texts;
}

std::vector<std::string> AroundTheLimits()
{
    const std::array<Uint96, 6> bases {
        0, 1, Uint96::PowerOfTwo(31), Uint96::PowerOfTwo(32), Uint96::PowerOfTwo(63), Uint96::PowerOfTwo(64)};
    std::vector<std::string> texts;
    for (const std::string_view sign : kSigns) {
        for (const Prefix &prefix : kPrefixes) {
            for (const Uint96 base : bases) {
                for (int delta = -2; delta <= 2; ++delta) {
                    if (base < Uint96 {2} && delta < 0) {
                        continue;
                    }
                    const Uint96 value = delta < 0 ? base.Minus(static_cast<std::uint32_t>(-delta))
                                                   : base.Plus(static_cast<std::uint32_t>(delta));
                    for (const std::string_view zeros : {"", "000"}) {
                        std::string text {sign};
                        text += prefix.text;
                        text += zeros;
                        text += InRadix(value, prefix.radix, delta % 2 == 0);
                        texts.push_back(std::move(text));
                    }
                }
            }
        }
    }
    return texts;
}

std::vector<std::string> AroundTheLengthLimit()
{
    struct Shape
    {
        std::string_view head;
        char fill;
        std::string_view tail;
    };
    constexpr std::array<Shape, 10> shapes {{
        {"", ' ', "42"},
        {"", '\t', "-42"},
        {"", '0', "42"},
        {"-", '0', "42"},
        {"$", '0', "FF"},
        {"%", '0', "1"},
        {" +0x", '0', "1f"},
        {"", '0', ""},
        {"", '1', ""},
        {"", ' ', "4 "},
    }};
    std::vector<std::string> texts;
    for (const Shape &shape : shapes) {
        for (std::size_t length = 250; length <= 260; ++length) {
            const std::size_t fill = length - shape.head.size() - shape.tail.size();
            texts.push_back(
                std::string {shape.head} + std::string(fill, shape.fill) + std::string {shape.tail});
        }
    }
    return texts;
}

TEST(StrToIntDifferential, AgreesWithTheModel)
{
    std::mt19937_64 random(20240611);
    std::vector<std::string> texts;
    for (const std::vector<std::string> &batch : {RandomBytes(random), RandomPieces(random),
             RandomDigitStrings(random), AroundTheLimits(), AroundTheLengthLimit()}) {
        texts.insert(texts.end(), batch.begin(), batch.end());
    }

    std::size_t accepted = 0;
    int failures = 0;
    for (const std::string &text : texts) {
        const std::optional<std::int32_t> expected = strtoint_model::StrToInt(text);
        std::optional<std::int32_t> actual;
        std::string message;
        try {
            actual = StrToInt(text);
        } catch (const EConvertError &error) {
            message = error.Message();
        }
        // The message holds the whole text, NUL bytes included.
        const std::string expected_message = expected ? "" : "\"" + text + "\" is an invalid integer";
        if (actual != expected || message != expected_message) {
            ADD_FAILURE() << "text \"" << Printable(text) << "\": model "
                          << (expected ? std::to_string(*expected) : "rejects") << ", StrToInt "
                          << (actual ? std::to_string(*actual) : "throws \"" + Printable(message) + "\"");
            if (++failures == 20) {
                FAIL() << "giving up after 20 disagreements";
            }
        }
        if (expected) {
            ++accepted;
        }
    }

    RecordProperty("cases", std::to_string(texts.size()));
    RecordProperty("numbers", std::to_string(accepted));
    std::cout << "StrToInt differential: " << texts.size() << " texts, " << accepted << " of them numbers\n";
}

} // namespace
