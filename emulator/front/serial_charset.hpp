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

private:
    std::string pending_;   // the bytes of a sequence under way
    unsigned needed_ = 0;   // continuation bytes it still needs
    std::uint32_t code_ = 0;
};

}  // namespace emu
