#include "kiosk_screens.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "program_run.hpp"

namespace content_report {
namespace {

namespace fs = std::filesystem;

// The same clock on every run, so that the same content gives the same screens.
constexpr const char* board_time = "2026-01-01T10:00:00";
constexpr unsigned spanish_key = 0x0, english_key = 0x4, admin_key = 0xC;
constexpr unsigned no_picture_key = 0x2;  // ends a picture and only redraws the list

std::string key(unsigned scancode) {
    char text[4];
    std::snprintf(text, sizeof text, "%X", scancode);
    return text;
}

void run_board(const BoardRun& board, const fs::path& folder, const std::string& name, const std::string& script) {
    const fs::path script_file = folder / (name + ".script");
    std::ofstream(script_file) << script;
    const ProgramOutcome outcome =
        run_program({board.emulator.string(), "--headless", "--rtc", board_time, "--serial", "file:" + name + ".serial",
                     "--script", script_file.string(), board.image.string()},
                    folder);
    if (outcome.status != 0)
        throw std::runtime_error("the emulated board did not run the " + name + " script (" + script_file.string() +
                                 ", exit status " + std::to_string(outcome.status) + "): " + outcome.err);
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

KioskScreens record_screens(const BoardRun& board, const fs::path& folder) {
    fs::create_directories(folder);
    KioskScreens screens{folder, "language.png", "menu_es.png", "menu_en.png", {}, {}};
    const std::string welcome = "until-quiet " + std::to_string(board.quiet_ms) + "ms\n";

    std::string spanish = welcome + "screenshot " + screens.language_menu.string() + "\npress " + key(spanish_key) +
                          "\nwait 500ms\nscreenshot " + screens.menu_es.string() + "\n";
    for (std::size_t k = 0; k < exhibition::catalogue.size(); ++k) {
        screens.pictures[k] = "picture_" + std::to_string(k + 1) + ".png";
        // After the first second the clock has been drawn over the picture, as a visitor sees it.
        spanish += "press " + key(exhibition::catalogue[k].key) + "\nwait 1500ms\nscreenshot " +
                   screens.pictures[k].string() + "\n" + welcome + "press " + key(no_picture_key) + "\nwait 500ms\n";
    }
    run_board(board, folder, "spanish", spanish + "quit\n");
    run_board(
        board, folder, "english",
        welcome + "press " + key(english_key) + "\nwait 500ms\nscreenshot " + screens.menu_en.string() + "\nquit\n");
    run_board(board, folder, "console",
              welcome + "press " + key(admin_key) + "\nexpect \"Salir\" within 2s\ntype \"2\\n\"\n" +
                  "expect \"6 - Volver\" within 2s\nwait 200ms\nquit\n");

    const std::string serial = contents(folder / "console.serial");
    const std::size_t list = serial.rfind("\nListado");
    screens.console_list = list == std::string::npos ? serial : serial.substr(list + 1);
    return screens;
}

GreyRaster contact_sheet(const KioskScreens& screens, const exhibition::Exhibition& exhibition) {
    struct Cell {
        fs::path screen;
        std::string caption;  // ISO 8859-1, drawn in the kiosk's font
    };
    std::vector<Cell> cells{
        {screens.language_menu, "Language menu"}, {screens.menu_es, "Spanish menu"}, {screens.menu_en, "English menu"}};
    for (std::size_t k = 0; k < screens.pictures.size(); ++k)
        cells.push_back({screens.pictures[k], std::to_string(k + 1) + " - " + exhibition.pictures[k].title_es.bytes});

    constexpr int columns = 3, gap = 12, screen_width = 320, screen_height = 240, caption = 20;
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    GreyRaster sheet(gap + columns * (screen_width + 2 + gap), gap + rows * (screen_height + 2 + caption + gap), 235);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int x = gap + static_cast<int>(k % columns) * (screen_width + 2 + gap);
        const int y = gap + static_cast<int>(k / columns) * (screen_height + 2 + caption + gap);
        sheet.fill(x, y, screen_width + 2, screen_height + 2, 120);
        sheet.paste(GreyRaster::read_png(screens.folder / cells[k].screen), x + 1, y + 1);
        sheet.text(x + 1, y + screen_height + 2 + 3, cells[k].caption);
    }
    return sheet;
}

}  // namespace content_report
