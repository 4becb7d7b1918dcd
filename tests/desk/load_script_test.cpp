// The real board's load script against the manifest the emulator loads from: every memory
// image at its address, and everything a board needs left in the image folder.
#include "load_script.hpp"
#include "front/app/memory_images.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> restore_lines(const std::string& script) {
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("restore ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(LoadScript, TheBuiltScriptNamesEveryImageOfTheManifestAtItsAddress) {
    fs::path dir = KIOSK_IMAGE_DIR;
    for (const char* file : {"kiosk.bin", "kiosk.elf", "manifest.txt", "load.gdb"})
        EXPECT_TRUE(fs::exists(dir / file)) << file << " is missing from " << dir << " ('make image' leaves it there)";
    std::vector<emu::MemoryImage> images = emu::read_manifest(dir / "manifest.txt");
    std::ifstream in(dir / "load.gdb");
    std::stringstream script;
    script << in.rdbuf();
    std::vector<std::string> restores = restore_lines(script.str());
    EXPECT_EQ(restores.size(), images.size()) << "one restore per memory image";
    for (const emu::MemoryImage& image : images) {
        EXPECT_TRUE(fs::exists(image.file)) << image.file << " is in the manifest but was not built";
        std::string line = "restore " + image.file.filename().string() + " binary " + emu::hex_address(image.address);
        EXPECT_NE(std::find(restores.begin(), restores.end(), line), restores.end()) << "no line '" << line << "'";
    }
    for (const char* step : {"target extended-remote :3333\n", "monitor reset halt\n", "\nload\n", "set $pc = main\n"})
        EXPECT_NE(script.str().find(step), std::string::npos) << "the script lacks: " << step;
    // The load happens after the memory controller is set and before the processor starts.
    EXPECT_LT(script.str().find(emu::hex_address(emu::fw::BANKCON6)), script.str().find("restore "));
    EXPECT_LT(script.str().rfind("restore "), script.str().find("set $pc = main"));
}

TEST(LoadScript, NamesFilesRelativeToTheManifestFolder) {
    const std::uint32_t arbol = emu::kPictureSlots.slot(0), mapa = emu::kPictureSlots.slot(4),
                        bank = emu::kSyllableBank.base;
    std::vector<emu::MemoryImage> images = {
        {arbol, "/img/arbol.bmp"}, {bank, "/img/bank/syllables.bin"}, {mapa, "/elsewhere/mapa.bmp"}};
    std::vector<std::string> restores = restore_lines(gdbload::load_script(images, "/img"));
    EXPECT_EQ(restores, (std::vector<std::string>{"restore arbol.bmp binary " + emu::hex_address(arbol),
                                                  "restore bank/syllables.bin binary " + emu::hex_address(bank),
                                                  "restore /elsewhere/mapa.bmp binary " + emu::hex_address(mapa)}));
}

}  // namespace
