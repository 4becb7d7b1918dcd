// The console's character set and the terminal's: the firmware speaks ISO 8859-1, where each
// byte is the character of the same number; terminals nowadays speak UTF-8. A console endpoint
// translates both ways unless asked for the raw bytes.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

enum class SerialCharset {
    Utf8,  // the terminal speaks UTF-8: translated both ways
    Raw,   // the console's own ISO 8859-1 bytes, unchanged both ways
};

// A byte of the console as UTF-8: itself below 0x80, two bytes above.
std::string latin1_to_utf8(std::uint8_t byte);

// What a UTF-8 terminal typed, as the console's bytes. A character beyond ISO 8859-1 becomes
// '?'. A byte that starts or continues no valid UTF-8 sequence passes unchanged (a terminal
// set to ISO 8859-1 types the console's own bytes). A sequence split across calls is kept
// until its end arrives.
class Utf8ToLatin1 {
public:
    std::string feed(const std::string& bytes);
    // The bytes of a sequence the input ended inside, as they are.
    std::string flush();

private:
    std::string pending_;  // the bytes of a sequence under way
    unsigned needed_ = 0;  // continuation bytes it still needs
    std::uint32_t code_ = 0;
};

// A whole text (a script's, a control client's) as the kiosk's ISO 8859-1, by the same rules:
// UTF-8 is translated, and a \xNN escape's byte passes as the character it codes.
std::string utf8_text_to_latin1(const std::string& text);
// A message that quotes both (a script's UTF-8 and what the board sent) as UTF-8: its UTF-8
// sequences as they are, any other byte as the ISO 8859-1 character it codes.
std::string mixed_text_to_utf8(const std::string& text);

}  // namespace emu
