#include "text_encoding.hpp"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace say {
namespace {

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

[[noreturn]] void not_utf8(std::string_view utf8, std::size_t at) {
    throw std::runtime_error("byte 0x" + hex(static_cast<std::uint8_t>(utf8[at]), 2) + " at offset " +
                             std::to_string(at) + " is not UTF-8; if the text is ISO 8859-1 already, give --latin1");
}

}  // namespace

std::string utf8_to_latin1(std::string_view utf8) {
    // Offsets count from the first byte of the text as given, a byte-order mark included.
    const std::size_t mark = utf8.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t at = mark; at < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || at + length > utf8.size()) not_utf8(utf8, at);
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[at + k]);
            // A sequence cut short: its first byte is the one that is no UTF-8 (an ISO 8859-1
            // letter such as 0xF1, followed by a plain one).
            if ((next & 0xC0) != 0x80) not_utf8(utf8, at);
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) not_utf8(utf8, at);
        if (code > 0xFF)
            throw std::runtime_error("'" + std::string(utf8.substr(at, length)) + "' (U+" + hex(code, 4) +
                                     ") at offset " + std::to_string(at) +
                                     " is not in ISO 8859-1, the kiosk's character set: write it another way");
        latin1 += static_cast<char>(code);
        at += length;
    }
    return latin1;
}

}  // namespace say
