/*
 * Pins StrToInt and IntToStr down with tables of literal rows. Each StrToInt table feeds the same
 * parameterised test, which expects either a 32-bit value or an EConvertError, and a separate test
 * compares the error's message byte for byte. IntToStr has its own row type, fixture and table.
 * NameOf serves both row types and turns the row's name into the name of the test, so a failure
 * points at its row.
 */
#include "support/inttext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Stands in the expected column for "StrToInt must throw EConvertError".
constexpr std::nullopt_t kNotANumber = std::nullopt;

// The text is a std::string because some rows hold NUL bytes, which a plain char pointer could not
// carry past the first one.
struct StrToIntCase
{
    // Becomes part of the test's name, so GoogleTest wants it made of letters and digits and
    // unique within its table.
    const char *name;
    std::string text;
    std::optional<std::int32_t> expected;
};

// GoogleTest finds this overload by the argument's type. Giving the length rather than the text
// keeps NULs and rows of 300 bytes out of the test output.
void PrintTo(const StrToIntCase &row, std::ostream *out)
{
    *out << row.name << " (" << row.text.size() << " bytes)";
}

// Works for any row type with a name member; the INSTANTIATE lines below pass it as the name
// generator.
template<typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

class StrToIntTable : public ::testing::TestWithParam<StrToIntCase>
{ };

TEST_P(StrToIntTable, GivesTheValueOrRejectsTheText)
{
    const StrToIntCase &row = GetParam();
    if (row.expected) {
        EXPECT_EQ(StrToInt(row.text), *row.expected);
    } else {
        // The cast discards the result on purpose, since only the exception matters here.
        EXPECT_THROW(static_cast<void>(StrToInt(row.text)), EConvertError);
    }
}

// Spaces and tabs may lead, then at most one sign, then digits up to the very end: " \t-7" is -7,
// but "42 " and "- 5" are rejected. A newline or a non-breaking space does not count as a blank.
// The literal "\xC2\xA0" is kept apart from "42" because a hex escape takes in every hex digit
// that follows it.
const StrToIntCase kBlanksAndSigns[] = {
    {"Zero", "0", 0},
    {"ZerosOnly", "000", 0},
    {"MinusZero", "-0", 0},
    {"PlusZero", "+0", 0},
    {"LeadingZeros", "007", 7},
    {"LeadingSpace", " 42", 42},
    {"LeadingTab", "\t42", 42},
    {"MixedLeadingBlanks", " \t \t42", 42},
    {"Plus", "+7", 7},
    {"Minus", "-7", -7},
    {"BlanksThenMinus", " \t-7", -7},
    {"MinusThenZeros", "-0007", -7},
    {"TrailingSpace", "42 ", kNotANumber},
    {"TrailingTab", "42\t", kNotANumber},
    {"SpaceBetweenDigits", "4 2", kNotANumber},
    {"SpaceAfterMinus", "- 5", kNotANumber},
    {"LeadingNewlineIsNoBlank", "\n42", kNotANumber},
    {"LeadingNonBreakingSpace",
        "\xC2\xA0"
        "42",
        kNotANumber},
    {"Empty", "", kNotANumber},
    {"BlanksOnly", " \t ", kNotANumber},
    {"PlusAlone", "+", kNotANumber},
    {"MinusAlone", "-", kNotANumber},
    {"BlanksAndSignAlone", "  -", kNotANumber},
    {"TwoSigns", "+-1", kNotANumber},
    {"DoubleMinus", "--1", kNotANumber},
};
INSTANTIATE_TEST_SUITE_P(
    BlanksAndSigns, StrToIntTable, ::testing::ValuesIn(kBlanksAndSigns), NameOf<StrToIntCase>);

// The prefix comes after the sign and picks the radix: $, 0x, 0X, x and X mean 16, % means 2 and &
// means 8. So "-$10" is -16 and "&17" is 1 * 8 + 7 = 15. At least one digit must follow: "0x" is
// rejected although it starts with a valid zero.
const StrToIntCase kRadixPrefixes[] = {
    {"Dollar", "$1F", 31},
    {"ZeroXLower", "0x1F", 31},
    {"ZeroXUpper", "0X1F", 31},
    {"XLowerAlone", "x1F", 31},
    {"XUpperAloneLowerDigits", "X1f", 31},
    {"Percent", "%101", 5},
    {"Ampersand", "&17", 15},
    {"MinusDollar", "-$10", -16},
    {"BlanksPlusZeroX", " \t+0x1f", 31},
    {"MinusPercent", "-%1", -1},
    {"ZerosAfterPrefix", "$0001F", 31},
    {"ZeroAfterPrefix", "0x0", 0},
    {"AllHexLetters", "$abcDEF", 0xABCDEF},
    {"DollarAlone", "$", kNotANumber},
    {"PercentAlone", "%", kNotANumber},
    {"AmpersandAlone", "&", kNotANumber},
    {"ZeroXAlone", "0x", kNotANumber},
    {"XAlone", "X", kNotANumber},
    {"MinusZeroXAlone", "-0x", kNotANumber},
    {"PrefixBeforeSign", "$-1", kNotANumber},
    {"TwoPrefixes", "$0x1", kNotANumber},
    {"ZeroBeforeZeroX", "00x1", kNotANumber},
    {"BlankAfterPrefix", "$ 1", kNotANumber},
    {"HashIsNoPrefix", "#10", kNotANumber},
    {"ZeroBIsNoPrefix", "0b101", kNotANumber},
    {"ZeroOIsNoPrefix", "0o17", kNotANumber},
};
INSTANTIATE_TEST_SUITE_P(
    RadixPrefixes, StrToIntTable, ::testing::ValuesIn(kRadixPrefixes), NameOf<StrToIntCase>);

// The NUL rows need the s suffix: without it "12\0" would end at the NUL and arrive as the valid
// number 12. "\0" is split from "12" because "\012" would be a single octal escape, a newline.
const StrToIntCase kInvalidCharacters[] = {
    {"Exponent", "1e3", kNotANumber},
    {"HexLetterInDecimal", "12a", kNotANumber},
    {"HexLetterGInHex", "$G", kNotANumber},
    {"TwoInBinary", "%2", kNotANumber},
    {"EightInOctal", "&8", kNotANumber},
    {"NineInOctal", "&19", kNotANumber},
    {"Underscore", "1_000", kNotANumber},
    {"Comma", "1,000", kNotANumber},
    {"Point", "1.0", kNotANumber},
    {"EmbeddedNul", "12\0"s, kNotANumber},
    {"NulBeforeDigits",
        "\0"
        "12"s,
        kNotANumber},
    {"ArabicIndicDigit", "\xD9\xA1", kNotANumber},
    {"FullwidthDigits", "\xEF\xBC\x94\xEF\xBC\x92", kNotANumber},
    {"HighByte", "4\xFF", kNotANumber},
};
INSTANTIATE_TEST_SUITE_P(
    InvalidCharacters, StrToIntTable, ::testing::ValuesIn(kInvalidCharacters), NameOf<StrToIntCase>);

// Values beyond 32 bits are not rejected; their low 32 bits are read as a signed number.
// 3000000000 becomes 3000000000 - 4294967296 = -1294967296, and -4294967295 becomes 1.
const StrToIntCase kFold32[] = {
    {"Int32Max", "2147483647", kInt32Max},
    {"Int32MaxPlusOne", "2147483648", kInt32Min},
    {"Int32Min", "-2147483648", kInt32Min},
    {"Int32MinMinusOne", "-2147483649", kInt32Max},
    {"TwoTo32", "4294967296", 0},
    {"TwoTo32PlusOne", "4294967297", 1},
    {"TwoTo32Plus20", "4294967316", 20},
    {"ThreeThousandMillion", "3000000000", -1294967296},
    {"MinusTwoTo32MinusOne", "-4294967295", 1},
    {"HexAllOnes32", "$FFFFFFFF", -1},
    {"HexSignBitOnly", "$80000000", kInt32Min},
    {"HexTwoTo32", "$100000000", 0},
    {"MinusHexAllOnes32", "-$FFFFFFFF", 1},
    {"Binary32Ones", "%11111111111111111111111111111111", -1},
    {"OctalTwoTo32PlusOne", "&40000000001", 1},
};
INSTANTIATE_TEST_SUITE_P(Fold32, StrToIntTable, ::testing::ValuesIn(kFold32), NameOf<StrToIntCase>);

// The accepted range depends on the radix. Decimal must fit a signed 64-bit integer, while the
// prefixed forms may use all 64 bits, so 18446744073709551615 is rejected but $FFFFFFFFFFFFFFFF is
// not. Folding to 32 bits comes on top: the largest decimal has its low 32 bits all set and gives
// -1. Leading zeros do not count towards the limit.
const StrToIntCase kLimits64[] = {
    {"DecimalInt64Max", "9223372036854775807", -1},
    {"DecimalInt64MaxPlusOne", "9223372036854775808", kNotANumber},
    {"PlusDecimalInt64MaxPlusOne", "+9223372036854775808", kNotANumber},
    {"DecimalInt64Min", "-9223372036854775808", 0},
    {"DecimalInt64MinMinusOne", "-9223372036854775809", kNotANumber},
    {"DecimalUint64MaxIsTooBig", "18446744073709551615", kNotANumber},
    {"DecimalTwoTo64", "18446744073709551616", kNotANumber},
    {"DecimalManyNines", "99999999999999999999999", kNotANumber},
    {"DecimalInt64MaxAfterZeros", "0000000009223372036854775807", -1},
    {"HexUint64Max", "$FFFFFFFFFFFFFFFF", -1},
    {"HexTwoTo64", "$10000000000000000", kNotANumber},
    {"HexOneDigitTooMany", "$FFFFFFFFFFFFFFFF0", kNotANumber},
    {"HexUint64MaxAfterZeros", "0x0000000000FFFFFFFFFFFFFFFF", -1},
    {"MinusHexUint64Max", "-$FFFFFFFFFFFFFFFF", 1},
    {"HexTwoTo63", "$8000000000000000", 0},
    {"MinusHexTwoTo63", "-$8000000000000000", 0},
    {"HexTwoTo63PlusTwoTo31", "$8000000080000000", kInt32Min},
    {"Binary64Ones", "%" + std::string(64, '1'), -1},
    {"Binary65Digits", "%1" + std::string(64, '0'), kNotANumber},
    {"OctalUint64Max", "&1777777777777777777777", -1},
    {"OctalTwoTo64", "&2000000000000000000000", kNotANumber},
};
INSTANTIATE_TEST_SUITE_P(Limits64, StrToIntTable, ::testing::ValuesIn(kLimits64), NameOf<StrToIntCase>);

// A text may have at most 255 bytes, counting blanks, sign, prefix and leading zeros alike. With a
// sign, 1 + 253 + 1 = 255 bytes still pass; one more zero is rejected although the value stays -7.
const StrToIntCase kLengthLimit[] = {
    {"Digits255Bytes", std::string(254, '0') + "7", 7},
    {"Digits256Bytes", std::string(255, '0') + "7", kNotANumber},
    {"Digits300Bytes", std::string(299, '0') + "7", kNotANumber},
    {"Blanks255Bytes", std::string(254, ' ') + "7", 7},
    {"Blanks256Bytes", std::string(255, ' ') + "7", kNotANumber},
    {"SignAndZeros255Bytes", "-" + std::string(253, '0') + "7", -7},
    {"SignAndZeros256Bytes", "-" + std::string(254, '0') + "7", kNotANumber},
    {"HexZeros255Bytes", "$" + std::string(253, '0') + "F", 15},
    {"HexZeros256Bytes", "$" + std::string(254, '0') + "F", kNotANumber},
};
INSTANTIATE_TEST_SUITE_P(LengthLimit, StrToIntTable, ::testing::ValuesIn(kLengthLimit), NameOf<StrToIntCase>);

// Only EConvertError is caught; any other exception reaches GoogleTest and fails the test.
std::string ErrorMessageFor(std::string_view text)
{
    try {
        static_cast<void>(StrToInt(text));
    } catch (const EConvertError &error) {
        return error.Message();
    }
    // Matches no expected message, so a text accepted by mistake shows up as a readable mismatch.
    return "(no error)";
}

TEST(StrToIntError, QuotesTheWholeTextAsGiven)
{
    EXPECT_EQ(ErrorMessageFor("12a"), "\"12a\" is an invalid integer");
    EXPECT_EQ(ErrorMessageFor(" \t42 "), "\" \t42 \" is an invalid integer");
    EXPECT_EQ(ErrorMessageFor("- 5"), "\"- 5\" is an invalid integer");
    EXPECT_EQ(ErrorMessageFor(""), "\"\" is an invalid integer");
    EXPECT_EQ(ErrorMessageFor("9223372036854775808"), "\"9223372036854775808\" is an invalid integer");

    // what() would end at the NUL; the message does not.
    using std::string_literals::operator""s;
    // "12\0" is split from "34" because "\034" would be one octal escape. The s suffix applies to
    // the joined literal and keeps its full length of five bytes, on both sides of the comparison.
    EXPECT_EQ(ErrorMessageFor("12\0"
                              "34"s),
        "\"12\0"
        "34\" is an invalid integer"s);

    // 256 bytes, one over the limit: even a text rejected for its length is quoted in full.
    const std::string too_long = std::string(255, '0') + "1";
    EXPECT_EQ(ErrorMessageFor(too_long), "\"" + too_long + "\" is an invalid integer");
}

struct IntToStrCase
{
    const char *name;
    std::int64_t value;
    const char *expected;
};

// Without this overload GoogleTest would print the row as raw bytes.
void PrintTo(const IntToStrCase &row, std::ostream *out)
{
    *out << row.name;
}

// A fixture of its own, since a fixture is tied to one parameter type.
class IntToStrTable : public ::testing::TestWithParam<IntToStrCase>
{ };

TEST_P(IntToStrTable, GivesPlainDecimal)
{
    EXPECT_EQ(IntToStr(GetParam().value), GetParam().expected);
}

// The rows past 32 bits catch a narrowing on the way: 4294967296 would turn into 0. Int64Min is
// the one value whose magnitude does not fit its own type, so code that negates first would
// overflow on it.
const IntToStrCase kIntToStrCases[] = {
    {"Zero", 0, "0"},
    {"One", 1, "1"},
    {"MinusOne", -1, "-1"},
    {"NoGrouping", 1234567, "1234567"},
    {"NegativeNoGrouping", -1234567, "-1234567"},
    {"Int32Max", std::numeric_limits<std::int32_t>::max(), "2147483647"},
    {"Int32Min", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    {"BeyondInt32", std::int64_t {1} << 32, "4294967296"},
    {"Int64Max", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
    {"Int64Min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
};
INSTANTIATE_TEST_SUITE_P(Values, IntToStrTable, ::testing::ValuesIn(kIntToStrCases), NameOf<IntToStrCase>);

} // namespace
