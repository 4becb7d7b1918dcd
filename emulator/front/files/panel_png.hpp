// The board's 320x240 panel as a file: the picture the LCD controller drives it with, saved at
// 1:1 as an 8-bit grey PNG (level 0 white, 15 black), for screenshots of a run.
#pragma once

#include "soc/lcd_controller.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace emu {

// Throws std::runtime_error with a message that says what to fix.
void save_png(const Picture& picture, const std::filesystem::path& file);
// The same PNG file's bytes.
std::vector<std::uint8_t> png_bytes(const Picture& picture);

}  // namespace emu
