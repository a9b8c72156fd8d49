#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/exception.h"

// Raised when a typed text is not a number. The message names the text as it
// was typed, so that the user can see what was rejected.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Reads a number typed by the user: leading blanks and tabs, one optional sign,
// an optional radix prefix ("$", "0x", "x" for hexadecimal, "%" for binary,
// "&" for octal), then digits up to the very end. Values beyond 32 bits are not
// rejected but fold into their low 32 bits; only values beyond 64 bits, texts
// longer than 255 bytes and anything else that is no number raise
// EConvertError.
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

// Plain decimal, "-" for negative values, no grouping.
[[nodiscard]] std::string IntToStr(std::int64_t value);
