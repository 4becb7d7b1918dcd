// The boot program's CRC-32 against the definition, bit by bit: on the check string, at every
// alignment, split anywhere, and across zero runs on either side of the length where it
// stops stepping through them byte by byte.
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::uint32_t crc_by_bits(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t reg = 0xFFFFFFFF;
    for (std::uint8_t b : bytes) {
        reg ^= b;
        for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320 : reg >> 1;
    }
    return ~reg;
}

std::uint32_t crc_of(const std::vector<std::uint8_t>& bytes, std::size_t misalign = 0) {
    std::vector<std::uint8_t> shifted(bytes.size() + misalign + 4);
    std::memcpy(shifted.data() + misalign, bytes.data(), bytes.size());
    return crc32_update(0, shifted.data() + misalign, static_cast<std::uint32_t>(bytes.size()));
}

TEST(Crc32, IsTheCrcOfZlibAndPng) {
    const char* check = "123456789";
    EXPECT_EQ(crc32_update(0, reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
}

TEST(Crc32, AgreesWithTheDefinitionAtEveryAlignmentAndSplit) {
    std::mt19937 random(17);
    std::vector<std::uint8_t> bytes(301);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::uint32_t want = crc_by_bits(bytes);
    for (std::size_t misalign = 0; misalign < 4; ++misalign) EXPECT_EQ(crc_of(bytes, misalign), want) << misalign;
    for (std::size_t split : {0u, 1u, 3u, 4u, 150u, 299u, 301u}) {
        std::uint32_t crc = crc32_update(0, bytes.data(), static_cast<std::uint32_t>(split));
        EXPECT_EQ(crc32_update(crc, bytes.data() + split, static_cast<std::uint32_t>(bytes.size() - split)), want)
            << split;
    }
}

TEST(Crc32, AgreesWithTheDefinitionAcrossZeroRuns) {
    // Zero runs shorter and longer than the shortcut's threshold (1024 bytes), between data,
    // at either end and alone, at odd places.
    std::mt19937 random(4);
    for (std::size_t zeros : {0u, 4u, 1020u, 1023u, 1024u, 1028u, 4097u, 32768u, 1u << 20}) {
        for (std::size_t misalign = 0; misalign < 4; misalign += 3) {
            std::vector<std::uint8_t> bytes(7, 0x5A);
            bytes.insert(bytes.end(), zeros, 0);
            for (int i = 0; i < 13; ++i) bytes.push_back(static_cast<std::uint8_t>(random() | 1));
            bytes.insert(bytes.end(), zeros / 3, 0);
            EXPECT_EQ(crc_of(bytes, misalign), crc_by_bits(bytes)) << zeros << " zeros, misaligned by " << misalign;
            std::vector<std::uint8_t> only(zeros, 0);
            EXPECT_EQ(crc_of(only, misalign), crc_by_bits(only)) << zeros << " zeros alone";
        }
    }
}

}  // namespace
