// The flash image a board boots from (--flash, or flash.bin beside the kiosk's image), and
// whether an ELF file is the kiosk image it holds: reports and the screen's text reader take
// their names and addresses from that file, so it must be the one the flash was made from.
#pragma once

#include "core/elf.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace emu {

// The file's bytes. Throws std::runtime_error when it cannot be read, does not fit the flash,
// is too short to hold a flash image's table, or is shorter than its intact table says.
std::vector<std::uint8_t> read_flash_image(const std::filesystem::path& file);

// Why `image` is not the kiosk image packed in `flash`: its entry, or its bytes as the loader
// leaves them in SDRAM, differ. Empty when it is, and when the flash's table cannot be read (the
// boot program reports that itself on the board's serial line).
std::string kiosk_mismatch(const std::vector<std::uint8_t>& flash, const ElfImage& image);

// Names the boot program's code and data in `image` too (reports, traces, the profile), from the
// boot program's own ELF file `boot`, where there is one and it is the program at the start of
// `flash`. Throws std::runtime_error when `boot` is there but cannot be read: only names are lost.
void add_boot_program_names(ElfImage& image, const std::vector<std::uint8_t>& flash, const std::filesystem::path& boot);

}  // namespace emu
