#include "picture_reading.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "bmp4_file.hpp"
#include "jpeg_decoding.hpp"
#include "photo_orientation.hpp"
#include "png_codec.hpp"

namespace wallpaper {

namespace {

using namespace std::string_view_literals;

// Formats people are likely to hand over by mistake, so that the message can name them.
struct KnownSignature {
    std::string_view start;
    std::string_view name;
};
constexpr std::array known_signatures{
    KnownSignature{"GIF8"sv, "a GIF picture"sv},       KnownSignature{"BM"sv, "a BMP picture"sv},
    KnownSignature{"II*\0"sv, "a TIFF picture"sv},     KnownSignature{"MM\0*"sv, "a TIFF picture"sv},
    KnownSignature{"RIFF"sv, "a RIFF file (WebP?)"sv}, KnownSignature{"%PDF"sv, "a PDF document"sv},
};

std::string_view what_it_is(std::span<const std::uint8_t> file) {
    const std::string_view start(reinterpret_cast<const char*>(file.data()), file.size());
    for (const KnownSignature& known : known_signatures)
        if (start.starts_with(known.start)) return known.name;
    return "neither a PNG nor a JPEG picture";
}

}  // namespace

ReadPicture read_picture(const std::filesystem::path& file) {
    const std::string name = file.string();
    if (std::filesystem::is_directory(file))
        throw PictureError(name + " is a folder; give the path of a PNG or JPEG picture");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw PictureError("cannot open " + name + " (" + std::strerror(errno) +
                           "); give the path of a PNG or JPEG picture");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw PictureError("cannot read " + name + " (" + std::strerror(errno) + "); check the file");
    if (bytes.empty()) throw PictureError(name + " is empty; give a PNG or JPEG picture");
    try {
        if (is_png(bytes)) return {decode_png(bytes), "PNG", {}};
        if (is_jpeg(bytes)) {
            const int orientation = exif_orientation(bytes);
            return {upright(decode_jpeg(bytes), orientation), "JPEG", orientation_words(orientation)};
        }
    } catch (const PictureError& error) { throw PictureError(name + ": " + error.what()); }
    std::string not_kiosk_format;
    if (bmp4::decode(bytes, not_kiosk_format))
        throw PictureError(name + " is a picture in the kiosk's format already; use it as it is");
    throw PictureError(name + " is " + std::string(what_it_is(bytes)) +
                       "; wallpaper reads PNG and JPEG: convert it to one of them first");
}

}  // namespace wallpaper
