#include "support/inttext.h"
#include "tests/support/strtoint_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Disagree(std::string_view text, const char *how)
{
    std::fprintf(stderr, "StrToInt disagrees with the model (%s) on %zu bytes:", how, text.size());
    for (const char c : text) {
        std::fprintf(stderr, " %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
    std::fputc('\n', stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::int32_t> expected = strtoint_model::StrToInt(text);
    try {
        const std::int32_t actual = StrToInt(text);
        if (!expected) {
            Disagree(text, "accepts what is no number");
        }
        if (actual != *expected) {
            Disagree(text, "gives another value");
        }
    } catch (const EConvertError &error) {
        if (expected) {
            Disagree(text, "rejects a number");
        }
        // what() is a C string: a NUL byte in the text ends the message there.
        const std::string message = "\"" + std::string(text) + "\" is an invalid integer";
        if (std::string_view(error.what()) != std::string_view(message.c_str())) {
            Disagree(text, "gives another message");
        }
    }
    return 0;
}
