#include "crc32.h"

// The register (the CRC before its final complement) is a polynomial over GF(2), bit 31 the
// coefficient of x^0: each byte shifts it 8 places and reduces it modulo the CRC's polynomial.
namespace {

constexpr uint32 POLYNOMIAL = 0xEDB88320;
constexpr uint32 X0 = 1u << 31;  // the polynomial 1

struct Table {
    uint32 entry[256];
};

constexpr Table make_byte_table() {
    Table t{};
    for (uint32 n = 0; n < 256; ++n) {
        uint32 c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? POLYNOMIAL ^ (c >> 1) : c >> 1;
        t.entry[n] = c;
    }
    return t;
}

constexpr Table BYTES = make_byte_table();
static_assert(BYTES.entry[1] == 0x77073096 && BYTES.entry[255] == 0x2D02EF8D);

// a x b modulo the polynomial.
constexpr uint32 multiply(uint32 a, uint32 b) {
    uint32 product = 0;
    for (uint32 m = X0; m != 0 && a != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
            a ^= m;
        }
        b = (b & 1) ? (b >> 1) ^ POLYNOMIAL : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial, k = 0 .. 31.
struct Powers {
    uint32 x_2k[32];
};

constexpr Powers make_powers() {
    Powers p{};
    p.x_2k[0] = X0 >> 1;  // x
    for (int k = 1; k < 32; ++k) p.x_2k[k] = multiply(p.x_2k[k - 1], p.x_2k[k - 1]);
    return p;
}

constexpr Powers POWERS = make_powers();

// The register after `n` zero bytes: times x^(8n), from x^(2^k) for each bit of 8n.
uint32 after_zeros(uint32 reg, uint32 n) {
    for (int k = 3; n != 0; n >>= 1, ++k)
        if (n & 1) reg = multiply(POWERS.x_2k[k & 31], reg);
    return reg;
}

typedef uint32 __attribute__((may_alias)) aliased_uint32;

inline uint32 step(uint32 reg) { return BYTES.entry[reg & 0xFF] ^ (reg >> 8); }

// A run of zero words this long or longer costs less by after_zeros (some 20 multiplications
// of 32 rounds) than by the table; the syllable bank's slots end in kilobytes of zeros.
constexpr uint32 ZERO_RUN_MIN = 1024;

// The bytes of zero words from `p`, at most `n`, four words at a time.
uint32 zero_run(const uint8 *p, uint32 n) {
    const aliased_uint32 *w = reinterpret_cast<const aliased_uint32 *>(p);
    uint32 words = 0, max = n / 4;
    while (words + 4 <= max && (w[words] | w[words + 1] | w[words + 2] | w[words + 3]) == 0) words += 4;
    while (words < max && w[words] == 0) ++words;
    return words * 4;
}

}  // namespace

// Whole aligned words in the middle: one load per four bytes, which on the board's 16-bit
// SDRAM is most of the cost. The word is taken least significant byte first, as the bytes lie
// on a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word loop takes bytes in memory order");

extern "C" uint32 crc32_update(uint32 crc, const uint8 *data, uint32 n) {
    uint32 reg = ~crc;
    for (; n != 0 && (reinterpret_cast<__UINTPTR_TYPE__>(data) & 3) != 0; --n) reg = step(reg ^ *data++);
    while (n >= 4) {
        uint32 word = *reinterpret_cast<const aliased_uint32 *>(data);
        if (word == 0) {
            uint32 zeros = zero_run(data, n);
            if (zeros >= ZERO_RUN_MIN) {
                reg = after_zeros(reg, zeros);
                data += zeros;
                n -= zeros;
                continue;
            }
            for (uint32 i = 0; i < zeros; ++i) reg = step(reg);  // a short run: each byte as usual
            data += zeros;
            n -= zeros;
            continue;
        }
        reg = step(step(step(step(reg ^ word))));
        data += 4;
        n -= 4;
    }
    for (; n != 0; --n) reg = step(reg ^ *data++);
    return ~reg;
}
