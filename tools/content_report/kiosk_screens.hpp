// The kiosk's screens as the emulated board shows them, running the image headless with a
// script: the language menu, both visitor menus, each picture with its description being
// spoken, and the administration console's list of pictures.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "exhibition.hpp"
#include "grey_raster.hpp"

namespace content_report {

struct KioskScreens {
    std::filesystem::path folder;  // the screenshots' folder; the paths below are relative to it
    std::filesystem::path language_menu, menu_es, menu_en;
    std::array<std::filesystem::path, exhibition::catalogue.size()> pictures;
    std::string console_list;  // ISO 8859-1, as the console sends it
};

struct BoardRun {
    std::filesystem::path emulator;  // s3cev40-emu
    std::filesystem::path image;     // kiosk.elf, its manifest beside it
    // Silence that means a narration has ended: longer than any pause inside one.
    int quiet_ms = 0;
};

// Throws std::runtime_error with what the emulator said when a run fails.
KioskScreens record_screens(const BoardRun& board, const std::filesystem::path& folder);

// The screens side by side, each captioned.
GreyRaster contact_sheet(const KioskScreens& screens, const exhibition::Exhibition& exhibition);

}  // namespace content_report
