#include "latin1_text.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

namespace exhibition {
namespace {

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// Characters editors put in on their own (typographic quotes and dashes, the ellipsis), with
// what to type instead.
struct Replacement {
    std::uint32_t code;
    const char* instead;
};
constexpr std::array replacements{
    Replacement{0x2018, "'"},   Replacement{0x2019, "'"},     Replacement{0x201A, "'"}, Replacement{0x201C, "\""},
    Replacement{0x201D, "\""},  Replacement{0x201E, "\""},    Replacement{0x2013, "-"}, Replacement{0x2014, "-"},
    Replacement{0x2026, "..."}, Replacement{0x20AC, "euros"},
};

std::string outside_latin1(std::string_view utf8, std::uint32_t code) {
    std::string message =
        "'" + std::string(utf8) + "' (U+" + hex(code, 4) + ") is not in ISO 8859-1, the kiosk's character set: ";
    for (const Replacement& r : replacements)
        if (r.code == code) return message + "write " + r.instead + " instead";
    return message + "write it another way";
}

std::string not_utf8(std::uint8_t byte, std::size_t more) {
    std::string message = "byte 0x" + hex(byte, 2) + " is not UTF-8";
    if (byte >= 0xA0)
        message += " (in ISO 8859-1 it would be '" + to_utf8(std::string(1, static_cast<char>(byte))) + "')";
    message += ": save the file as UTF-8";
    if (more == 1) message += " (one more such byte follows)";
    if (more > 1) message += " (" + std::to_string(more) + " more such bytes follow)";
    return message;
}

// The length of the UTF-8 sequence that `lead` starts, 0 when no sequence starts so.
std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// The code point at the start of `utf8`, with its length; length 0 when it is no valid UTF-8.
struct Decoded {
    std::uint32_t code = 0;
    std::size_t length = 0;
};
Decoded decode_one(std::string_view utf8) {
    const auto lead = static_cast<std::uint8_t>(utf8[0]);
    const std::size_t length = sequence_length(lead);
    if (length == 0 || length > utf8.size()) return {};
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(utf8[k]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

}  // namespace

Position Latin1Text::position_of(std::size_t index) const {
    if (places.empty()) return {file, start.line, start.column};
    const Place& place = places[index < places.size() ? index : places.size() - 1];
    return {file, place.line, place.column};
}

Latin1Text decode_utf8(std::string_view utf8, const std::filesystem::path& file, Place start,
                       Diagnostics& diagnostics) {
    Latin1Text text{file, start, {}, {}};
    if (start.line == 1 && start.column == 1 && utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
    Place place = start;
    std::size_t first_bad = utf8.size(), bad_bytes = 0;
    Place bad_place;
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded decoded = decode_one(utf8.substr(at));
        if (decoded.length == 0) {
            if (bad_bytes++ == 0) {
                first_bad = at;
                bad_place = place;
            }
            ++at;
            ++place.column;
            continue;
        }
        const Place here = place;
        if (decoded.code == '\n') {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
        if (decoded.code > 0xFF) {
            diagnostics.push_back({Severity::error,
                                   {file, here.line, here.column},
                                   outside_latin1(utf8.substr(at, decoded.length), decoded.code)});
        } else if (decoded.code == 0) {
            diagnostics.push_back({Severity::error,
                                   {file, here.line, here.column},
                                   "a NUL character (U+0000) would end the kiosk's text here: remove it"});
        } else {
            text.bytes += static_cast<char>(decoded.code);
            text.places.push_back(here);
        }
        at += decoded.length;
    }
    if (bad_bytes > 0)
        diagnostics.push_back({Severity::error,
                               {file, bad_place.line, bad_place.column},
                               not_utf8(static_cast<std::uint8_t>(utf8[first_bad]), bad_bytes - 1)});
    return text;
}

std::string character_name(char latin1) {
    const auto code = static_cast<std::uint8_t>(latin1);
    const std::string unicode = "(U+" + hex(code, 4) + ")";
    switch (code) {
        case '\t': return "the tab " + unicode;
        case '\n': return "the line break " + unicode;
        case '\r': return "the carriage return " + unicode;
        case ' ': return "the space " + unicode;
        default: break;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return "the control character " + unicode;
    if (code == 0xA0) return "the no-break space " + unicode;
    return "'" + to_utf8(std::string(1, latin1)) + "' " + unicode;
}

std::string to_utf8(std::string_view latin1) {
    std::string utf8;
    for (char c : latin1) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

}  // namespace exhibition
