// The board's snapshot loader on damaged snapshots, behind their checksum (which random damage
// never gets past): the state of the kiosk three seconds into its welcome with bytes of its
// models' state changed (the input says which and to what; the 10 MB of memories are any
// bytes, and are left as they are). Every one is refused with why, or loads into a board that
// then runs without a crash, an out-of-bounds access or undefined behaviour.
#include "board/board.hpp"
#include "front/files/elf_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "snapshot loader: %s\n", what);
    std::abort();
}

// A byte range of the archive.
struct Span {
    std::size_t at, size;
};

struct Fixture {
    emu::Board board;
    std::vector<std::uint8_t> good;
    // The bytes of the models' state: every byte but the processor's memories.
    std::vector<Span> fields;
    std::size_t field_bytes = 0;

    Fixture() {
        board.diagnostics.sink = [](const std::string&) {};
        board.load(emu::read_elf(KIOSK_IMAGE_DIR "/kiosk.elf"));
        board.boot();
        board.run_for(3 * emu::kTicksPerSecond);
        emu::StateArchive archive;
        board.state(archive);
        good = archive.bytes();
        // The top level is one section after another: a name (its length, then its bytes), a
        // layout, a length and the body. The processor's body ends with its memories.
        const std::size_t memories = emu::kSdram.size + emu::kInternalSram.size + emu::kFlash.size;
        std::size_t at = 0;
        while (at < good.size()) {
            std::uint64_t name_length = 0, length = 0;
            std::memcpy(&name_length, &good[at], 8);
            const std::string name(reinterpret_cast<const char*>(&good[at + 8]), name_length);
            const std::size_t body = at + 8 + name_length + 4 + 8;
            std::memcpy(&length, &good[body - 8], 8);
            fields.push_back({at, body - at + (name == "processor" ? length - memories : length)});
            at = body + length;
        }
        if (at != good.size()) fail("the board's state is not the sections it is read as");
        for (const Span& s : fields) field_bytes += s.size;
    }
    std::size_t offset_of(std::uint32_t field_byte) const {
        std::size_t n = field_byte % field_bytes;
        for (const Span& s : fields) {
            if (n < s.size) return s.at + n;
            n -= s.size;
        }
        return 0;
    }
    void restore() {
        emu::StateArchive archive(good);
        board.state(archive);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    // Each change: four bytes for which byte of the models' state, one for its new value.
    std::vector<std::uint8_t> damaged = fixture.good;
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        std::uint32_t which;
        std::memcpy(&which, data + i, 4);
        damaged[fixture.offset_of(which)] = data[i + 4];
    }
    bool loaded = true;
    try {
        emu::StateArchive archive(damaged);
        fixture.board.state(archive);
        archive.expect_end();
    } catch (const emu::StateError& e) {
        if (std::string(e.what()).empty()) fail("a refusal says nothing");
        loaded = false;
    }
    // What loaded must run: a few milliseconds of the board's devices and the processor.
    if (loaded) fixture.board.run_for(5 * emu::kTicksPerMs);
    fixture.restore();
    return 0;
}
