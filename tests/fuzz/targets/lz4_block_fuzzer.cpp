// The boot program's LZ4 block decoder on arbitrary blocks: nothing read outside the block or
// written outside the room given, the same bytes as liblz4's own decoder where both accept a
// block, and the input itself back from liblz4's compression of it. The first two input
// bytes give the room (0 to 65535 bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lz4.h>

#include "lz4_block.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "lz4 block decoder: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t capacity = data[0] | std::size_t{data[1]} << 8;
    // Exactly the block and exactly the room on the heap, so that a byte past either is caught.
    const std::vector<std::uint8_t> block(data + 2, data + size);
    std::vector<std::uint8_t> out(capacity);
    std::uint32_t written = 0xFFFFFFFF;
    const bool ok = lz4_block_decode(block.data(), static_cast<uint32>(block.size()), out.data(),
                                     static_cast<uint32>(capacity), &written);
    if (ok && written > capacity) fail("reported more bytes than its room");
    if (!ok && written != 0xFFFFFFFF) fail("reported a length for a refused block");

    // Where liblz4's safe decoder accepts the block too, both give the same bytes. (Neither
    // accepts a superset of the other: liblz4 lets a zero offset through, which the format
    // forbids, and refuses blocks that end without its five last literals.)
    std::vector<char> reference(capacity + 1);
    const int n = block.empty() ? -1
                                : LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reference.data(),
                                                      static_cast<int>(block.size()), static_cast<int>(capacity));
    if (ok && n >= 0 &&
        (written != static_cast<std::uint32_t>(n) ||
         (written != 0 && std::memcmp(out.data(), reference.data(), written) != 0)))
        fail("decoded a block otherwise than liblz4");

    // The input compressed by liblz4 decodes to itself, in exactly its room.
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(block.size()))) + 1);
    const char nothing = 0;
    const int m = LZ4_compress_default(block.empty() ? &nothing : reinterpret_cast<const char*>(block.data()),
                                       packed.data(), static_cast<int>(block.size()), static_cast<int>(packed.size()));
    const std::vector<std::uint8_t> compressed(packed.begin(), packed.begin() + m);
    std::vector<std::uint8_t> again(block.size());
    std::uint32_t again_written = 0;
    if (!lz4_block_decode(compressed.data(), static_cast<uint32>(compressed.size()), again.data(),
                          static_cast<uint32>(again.size()), &again_written) ||
        again_written != block.size() || again != block)
        fail("did not give back what liblz4 compressed");
    return 0;
}
