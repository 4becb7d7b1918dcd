// The recording locator on arbitrary slots: nothing read outside the slot, and the samples
// found are those after the first "data" tag whose length field lies in the slot, as long as
// the tag says or up to the end of the slot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wav_locate.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "recording locator: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the slot on the heap, so that a byte read past it is caught.
    const std::vector<std::uint8_t> slot(data, data + size);
    const auto room = static_cast<uint32>(size);
    WavSamples samples{0xDEAD, 0xBEEF};
    const boolean found = wav_locate(slot.data(), room, &samples);

    const char tag[] = "data";
    const auto end =
        slot.begin() + static_cast<std::ptrdiff_t>(size >= 8 ? size - 4 : 0);  // length field after the tag
    const auto first = std::search(slot.begin(), end, tag, tag + 4);
    if (first == end) {
        if (found) fail("found a tag where there is none with its length field inside the slot");
        if (samples.offset != 0xDEAD || samples.bytes != 0xBEEF) fail("wrote a result without finding anything");
        return 0;
    }
    if (!found) fail("missed the tag");
    const std::size_t at = static_cast<std::size_t>(first - slot.begin());
    if (samples.offset != at + 8) fail("the samples do not start right after the first tag's length field");
    std::uint32_t length;
    std::memcpy(&length, &slot[at + 4], 4);  // the host is little-endian like the board
    if (samples.bytes != std::min<std::size_t>(length, size - samples.offset))
        fail("the sample bytes are not the tag's length bounded by the slot");
    return 0;
}
