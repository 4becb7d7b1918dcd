// wallpaper: turns a picture into one the kiosk can show, a 320 × 240 4-bit grey BMP file.
#include <cctype>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bank_file.hpp"
#include "bmp4_file.hpp"
#include "picture_conversion.hpp"

namespace {

constexpr const char* usage = R"(usage: wallpaper IN OUT.bmp

Converts the picture IN (PNG or JPEG, recognised by its content) into OUT.bmp, a picture the
kiosk can show: 320 x 240 pixels, 16 greys, a 4-bit BMP file with a black-to-white palette.
A photo is first turned upright as its EXIF orientation says, as viewers show it.
The picture is scaled to fit the screen whole, keeping its proportions, and centred on white;
its colours become grey (luma) and are dithered to 16 levels (Floyd-Steinberg).
To show it on the kiosk, put it in place of one of the five pictures the loader places
(manifest.txt beside the board image lists them with their addresses).

Exit status: 0 done; 1 OUT.bmp could not be written; 2 the command or the picture is wrong.
)";

int bad_usage(const std::string& message) {
    std::cerr << "wallpaper: " << message << " (wallpaper --help tells more)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::string_view arg : args)
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            return 0;
        }
    if (args.size() != 2)
        return bad_usage("give the picture to convert and the BMP file to write: wallpaper IN OUT.bmp");
    const std::filesystem::path input(args[0]), output(args[1]);

    std::error_code ignored;
    if (std::filesystem::equivalent(input, output, ignored))
        return bad_usage(output.string() + " is the picture itself; name another file to write");
    std::string extension = output.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".bmp")
        return bad_usage(output.string() + ": the kiosk's pictures are BMP files; name the file to write with .bmp");

    wallpaper::ConvertedPicture converted;
    try {
        converted = wallpaper::convert_picture(input);
    } catch (const wallpaper::PictureError& error) {
        std::cerr << "wallpaper: " << error.what() << '\n';
        return 2;
    }
    try {
        syllables::write_file_atomically(output, bmp4::encode(converted.picture));
    } catch (const std::exception& error) {
        std::cerr << "wallpaper: " << error.what() << '\n';
        return 1;
    }
    const wallpaper::ReadPicture& read = converted.read;
    const wallpaper::Placement& at = converted.placement;
    std::cout << output.string() << ": " << read.format << ' ' << read.picture.width << " x " << read.picture.height
              << (read.turned.empty() ? "" : " (" + read.turned + ", as its EXIF orientation says)") << " shown as "
              << at.width << " x " << at.height << " at (" << at.x << ", " << at.y << ")\n";
    return 0;
}
