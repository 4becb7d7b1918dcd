#include "front/host/serial_charset.hpp"

#include <utility>

namespace emu {

std::string latin1_to_utf8(std::uint8_t byte) {
    if (byte < 0x80) return std::string(1, static_cast<char>(byte));
    return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

std::string Utf8ToLatin1::feed(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (needed_ > 0) {
            if ((c & 0xC0) == 0x80) {
                pending_ += ch;
                code_ = code_ << 6 | (c & 0x3F);
                if (--needed_ == 0) {
                    // Overlong forms and surrogates are no characters: their bytes pass as they are.
                    const std::size_t length = pending_.size();
                    const bool overlong = (length == 2 && code_ < 0x80) || (length == 3 && code_ < 0x800) ||
                                          (length == 4 && code_ < 0x10000);
                    if (overlong || (code_ >= 0xD800 && code_ <= 0xDFFF) || code_ > 0x10FFFF) out += pending_;
                    else out += code_ <= 0xFF ? static_cast<char>(code_) : '?';
                    pending_.clear();
                }
                continue;
            }
            out += pending_;  // cut short: not UTF-8 after all
            pending_.clear();
            needed_ = 0;
        }
        if (c < 0x80) out += ch;
        else if (c >= 0xC2 && c <= 0xDF) {
            pending_ = ch;
            needed_ = 1;
            code_ = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            pending_ = ch;
            needed_ = 2;
            code_ = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            pending_ = ch;
            needed_ = 3;
            code_ = c & 0x07;
        } else out += ch;  // a continuation byte alone, or a byte no UTF-8 sequence starts with
    }
    return out;
}

std::string Utf8ToLatin1::flush() {
    needed_ = 0;
    return std::exchange(pending_, {});
}

std::string utf8_text_to_latin1(const std::string& text) {
    Utf8ToLatin1 translation;
    return translation.feed(text) + translation.flush();
}

std::string mixed_text_to_utf8(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                                   : c >= 0xE0 && c <= 0xEF ? 3
                                   : c >= 0xF0 && c <= 0xF4 ? 4
                                                            : 1;
        bool sequence = length > 1 && i + length <= text.size();
        for (std::size_t k = 1; sequence && k < length; ++k)
            sequence = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (sequence) {
            out.append(text, i, length);
            i += length;
        } else {
            out += latin1_to_utf8(c);
            ++i;
        }
    }
    return out;
}

}  // namespace emu
