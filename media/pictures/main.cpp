// make_pictures: draws the kiosk's five default pictures into the board's BMP format.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bank_file.hpp"
#include "bmp4_file.hpp"
#include "default_pictures.hpp"
#include "grey_dithering.hpp"
#include "png_codec.hpp"

namespace {

constexpr const char* usage = R"(usage: make_pictures FOLDER [--preview PREVIEW_FOLDER]

Draws the five default pictures (arbol.bmp, padrino.bmp, picachu.bmp, harry.bmp, mapa.bmp)
into FOLDER, as the kiosk shows them: 320 x 240, 16 greys, 4-bit BMP. With --preview, also
writes each as a grey PNG into PREVIEW_FOLDER, to look at: the same pixels, each as 2 x 2, so
that the dithering shows as it does on the panel.
)";

int bad_usage(const std::string& message) {
    std::cerr << "make_pictures: " << message << "\n\n" << usage;
    return 2;
}

constexpr int preview_zoom = 2;

std::vector<std::uint8_t> preview_png(const bmp4::Picture& picture) {
    std::vector<std::uint8_t> grey;
    grey.reserve(picture.levels.size() * preview_zoom * preview_zoom);
    for (int y = 0; y < bmp4::height * preview_zoom; ++y)
        for (int x = 0; x < bmp4::width * preview_zoom; ++x)
            grey.push_back(
                static_cast<std::uint8_t>(picture.at(x / preview_zoom, y / preview_zoom) * 255 / bmp4::white));
    return wallpaper::encode_png(bmp4::width * preview_zoom, bmp4::height * preview_zoom, 1, grey);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::filesystem::path folder, previews;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--help" || args[k] == "-h") {
            std::cout << usage;
            return 0;
        }
        if (args[k] == "--preview") {
            if (++k == args.size()) return bad_usage("--preview needs a folder");
            previews = args[k];
        } else if (folder.empty()) {
            folder = args[k];
        } else {
            return bad_usage("one FOLDER only");
        }
    }
    if (folder.empty()) return bad_usage("give the FOLDER to write the pictures into");
    try {
        if (!previews.empty()) std::filesystem::create_directories(previews);
        for (const pictures::DefaultPicture& entry : pictures::default_pictures) {
            const bmp4::Picture picture = bmp4::dither(entry.draw().downsampled());
            syllables::write_file_atomically(folder / entry.file, bmp4::encode(picture));
            if (!previews.empty()) {
                std::filesystem::path preview = previews / entry.file;
                syllables::write_file_atomically(preview.replace_extension(".png"), preview_png(picture));
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "make_pictures: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
