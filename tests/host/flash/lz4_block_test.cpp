// The boot program's LZ4 block decoder against liblz4's compressors, and on blocks that are
// cut short or point outside: refused, with nothing written past the room it was given.
#include "lz4_block.h"

#include <gtest/gtest.h>

#include <lz4.h>
#include <lz4hc.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kGuard = 0xEE;

Bytes compressed(const Bytes& input, bool high) {
    Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
    static const char nothing = 0;  // liblz4 dereferences its source even for no bytes at all
    const char* src = input.empty() ? &nothing : reinterpret_cast<const char*>(input.data());
    char* dst = reinterpret_cast<char*>(block.data());
    int n = high ? LZ4_compress_HC(src, dst, static_cast<int>(input.size()), static_cast<int>(block.size()),
                                   LZ4HC_CLEVEL_MAX)
                 : LZ4_compress_default(src, dst, static_cast<int>(input.size()), static_cast<int>(block.size()));
    block.resize(static_cast<std::size_t>(n));
    return block;
}

struct Decoded {
    bool ok;
    Bytes bytes;
    bool guard_intact;
};

// Decodes into exactly `capacity` bytes followed by guard bytes.
Decoded decode(const Bytes& block, std::size_t capacity) {
    Bytes out(capacity + 64, kGuard);
    std::uint32_t written = 0xDEAD;
    bool ok = lz4_block_decode(block.data(), static_cast<std::uint32_t>(block.size()), out.data(),
                               static_cast<std::uint32_t>(capacity), &written);
    bool guard = std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(),
                             [](std::uint8_t b) { return b == kGuard; });
    if (!ok) {
        EXPECT_EQ(written, 0xDEADu) << "a refused block still reported a length";
        return {false, {}, guard};
    }
    out.resize(written);
    return {true, out, guard};
}

std::vector<std::pair<std::string, Bytes>> inputs() {
    std::mt19937 random(7);
    Bytes noise(5000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    Bytes pattern;
    for (int i = 0; i < 3000; ++i) pattern.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
    Bytes mixed = noise;
    mixed.insert(mixed.end(), 40000, 0);  // a match longer than several extension bytes
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 300);
    std::string text = "Mañana, Rosa y Chema verán 2 cuadros en la calle. Mañana, Rosa y Chema verán 2 cuadros.";
    return {{"empty", {}},
            {"one byte", {42}},
            {"fifteen literals", Bytes(noise.begin(), noise.begin() + 15)},
            {"sixteen literals", Bytes(noise.begin(), noise.begin() + 16)},
            {"270 literals", Bytes(noise.begin(), noise.begin() + 270)},
            {"noise", noise},
            {"one byte repeated", Bytes(10000, 0x55)},
            {"a short pattern", pattern},
            {"noise, zeros, noise", mixed},
            {"text", Bytes(text.begin(), text.end())}};
}

TEST(Lz4Block, DecodesWhatLiblz4CompressesToExactlyItsBytes) {
    for (bool high : {false, true})
        for (const auto& [name, input] : inputs()) {
            Bytes block = compressed(input, high);
            Decoded exact = decode(block, input.size());
            EXPECT_TRUE(exact.ok && exact.bytes == input) << name << (high ? " (HC)" : "");
            EXPECT_TRUE(exact.guard_intact) << name;
            Decoded roomy = decode(block, input.size() + 100);
            EXPECT_TRUE(roomy.ok && roomy.bytes == input) << name << ": more room than needed";
            if (!input.empty()) {
                Decoded tight = decode(block, input.size() - 1);
                EXPECT_FALSE(tight.ok) << name << ": one byte short of room";
                EXPECT_TRUE(tight.guard_intact) << name << ": wrote past the room it had";
            }
        }
}

TEST(Lz4Block, RefusesBlocksCutShortOrPointingOutside) {
    struct Case {
        const char* what;
        Bytes block;
        std::size_t capacity;
    };
    const Case cases[] = {
        {"no input at all", {}, 16},
        {"a literal the input lacks", {0x10}, 16},
        {"literal length bytes cut short", {0xF0}, 64},
        {"literal length bytes still going at the end", {0xF0, 0xFF}, 1024},
        {"literals the length bytes left no input for",
         {0xF0, 0x01, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'},
         64},
        {"half a match offset", {0x10, 'a', 0x01}, 16},
        {"match offset 0", {0x10, 'a', 0x00, 0x00, 0x00}, 16},
        {"match before the output's start", {0x10, 'a', 0x02, 0x00, 0x00}, 16},
        {"match length bytes cut short", {0x1F, 'a', 0x01, 0x00}, 64},
        {"ends after a match, without last literals", {0x10, 'a', 0x01, 0x00}, 16},
        {"literals beyond the room", {0x30, 'a', 'b', 'c'}, 2},
        {"a match beyond the room", {0x10, 'a', 0x01, 0x00, 0x00}, 4},
        {"a long match beyond the room", {0x1F, 'a', 0x01, 0x00, 0xFF, 0x10, 0x00}, 200},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.block, c.capacity);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_TRUE(d.guard_intact) << c.what << ": wrote past the room it had";
    }
    // The same sequences, whole and with room: an overlapping match repeats its one byte.
    Decoded d = decode({0x10, 'a', 0x01, 0x00, 0x00}, 5);
    EXPECT_TRUE(d.ok && d.bytes == Bytes(5, 'a'));
}

}  // namespace
