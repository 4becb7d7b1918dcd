// kiosk-flashimage: writes the flash image a board boots from, or shows what one holds.
#include "flash_listing.hpp"
#include "flash_writer.hpp"
#include "kiosk_pieces.hpp"

#include "bank_file.hpp"
#include "flash_layout.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kUsage =
    "usage: kiosk-flashimage BOOT.bin IMAGE.elf MANIFEST OUTPUT.bin   write the flash image\n"
    "       kiosk-flashimage --list FLASH.bin                          show what a flash image holds\n";

flashimage::Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    return flashimage::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    try {
        if (argc == 3 && first == "--list") {
            flashimage::Bytes image = read_file(argv[2]);
            try {
                std::printf("%s: %s", argv[2], flashimage::flash_listing(image).c_str());
            } catch (const std::runtime_error& e) { throw std::runtime_error(std::string(argv[2]) + ": " + e.what()); }
            return 0;
        }
        if (argc != 5 || first.rfind('-', 0) == 0) {
            std::fputs(kUsage, first == "--help" ? stdout : stderr);
            return first == "--help" ? 0 : 2;
        }
        flashimage::Bytes boot = read_file(argv[1]);
        flashimage::KioskContent content = flashimage::kiosk_content(argv[2], argv[3]);
        flashimage::FlashImage image = flashimage::write_flash_image(boot, content.pieces, content.entry);
        for (const std::string& note : image.notes) std::printf("kiosk-flashimage: note: %s\n", note.c_str());
        syllables::write_file_atomically(argv[4], image.bytes);
        std::printf("kiosk-flashimage: %s: %zu bytes, %zu of the flash's %u to spare\n", argv[4], image.bytes.size(),
                    FLASH_SIZE - image.bytes.size(), FLASH_SIZE);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk-flashimage: %s\n", e.what());
        return 1;
    }
}
