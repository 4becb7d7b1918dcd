// The serial console's numbers on arbitrary input: the stream cut into lines at line feeds and
// kept to the 255 characters uart0_gets stores, each line's decimal and hexadecimal values as
// the console's arithmetic defines them (every character counts, modulo 2^32), no access
// outside the line and no undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "line_number.h"
#include "uart.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "serial line numbers: %s\n", what);
    std::abort();
}

// The same sums in 64 bits, reduced at the end: a wrap anywhere is a wrap at the end.
std::uint32_t decimal_of(const std::vector<char>& line) {
    std::size_t i = 0;
    const bool negative = line[0] == '-';
    if (negative) i = 1;
    std::uint64_t acc = 0;
    for (; line[i]; ++i) acc = acc * 10 + static_cast<std::uint64_t>(static_cast<unsigned char>(line[i])) - 48;
    return static_cast<std::uint32_t>(negative ? 0 - acc : acc);
}

std::uint32_t hex_of(const std::vector<char>& line) {
    std::uint64_t acc = 0;
    for (std::size_t i = 0; line[i]; ++i) {
        const unsigned c = static_cast<unsigned char>(line[i]);
        const unsigned digit = c >= 'A' && c <= 'F' ? c - 55 : c >= 'a' && c <= 'f' ? c - 87 : c - 48;
        acc = acc * 16 + digit;
    }
    return static_cast<std::uint32_t>(acc);
}

void check(const std::vector<char>& stored) {
    // Exactly the stored characters and the terminator on the heap.
    std::vector<char> line(stored);
    line.push_back('\0');
    if (static_cast<std::uint32_t>(line_decimal(line.data())) != decimal_of(line)) fail("wrong decimal value");
    if (line_hex(line.data()) != hex_of(line)) fail("wrong hexadecimal value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> stored;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            check(stored);
            stored.clear();
        } else if (stored.size() < UART0_LINE_MAX) {
            stored.push_back(c);
        }
    }
    check(stored);  // a last line without its line feed, as a reader at the end would hold it
    return 0;
}
