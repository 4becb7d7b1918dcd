// kiosk-gdbload MANIFEST OUTPUT: writes the GDB command file that loads a real board.
#include "load_script.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiosk-gdbload MANIFEST OUTPUT.gdb\n");
        return 2;
    }
    try {
        std::filesystem::path manifest = argv[1];
        std::string script = gdbload::load_script(emu::read_manifest(manifest), manifest.parent_path().string());
        std::filesystem::path output = argv[2];
        std::filesystem::path partial = output;
        partial += ".partial";
        {
            std::ofstream out(partial, std::ios::binary);
            out << script;
            if (!out.flush()) throw std::runtime_error(partial.string() + ": cannot write here");
        }
        std::filesystem::rename(partial, output);  // never a half-written script
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk-gdbload: %s\n", e.what());
        return 1;
    }
}
