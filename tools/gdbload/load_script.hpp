// The GDB command file that puts the kiosk on a real S3CEV40 through OpenOCD: what our boot
// program does from the flash (clock, memory controller, stacks, the images in SDRAM), done
// over JTAG without writing the flash.
#pragma once

#include "front/app/memory_images.hpp"

#include <string>
#include <vector>

namespace gdbload {

// The script for `images` (paths as the manifest gives them, relative to its folder, which is
// where the script is run from) and the image kiosk.elf beside them.
std::string load_script(const std::vector<emu::MemoryImage>& images, const std::string& manifest_dir);

}  // namespace gdbload
