// The emulator's manifest of memory images and --load's FILE@ADDRESS on arbitrary text: each
// is refused with a message naming where, or read into files with an address of 32 bits.
#include "front/files/manifest_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "memory manifest: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // A file is named relative to the manifest's folder, or by its absolute path.
        for (const emu::MemoryImage& image : emu::parse_manifest(text, "images/manifest.txt")) {
            if (!image.from_manifest || image.file.empty()) fail("a manifest gave no file, or one not its own");
            if (image.file.is_relative() && image.file.string().rfind("images/", 0) != 0)
                fail("a relative file is not in the manifest's folder");
        }
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("images/manifest.txt:", 0) != 0) fail("a refusal does not name the line");
    }
    try {
        const emu::MemoryImage image = emu::parse_load_option(text);
        if (image.file.empty() || image.from_manifest) fail("--load gave no file, or one of a manifest");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("--load ", 0) != 0) fail("a refusal does not name the option");
    }
    return 0;
}
