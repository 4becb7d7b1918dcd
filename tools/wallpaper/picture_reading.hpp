// Reads a picture file of any kind wallpaper takes, told apart by its content, not its name.
#pragma once

#include <filesystem>
#include <string>

#include "decoded_picture.hpp"

namespace wallpaper {

struct ReadPicture {
    DecodedPicture picture;
    std::string format;  // "PNG" or "JPEG"
    std::string turned;  // how the photo's EXIF orientation turned it upright, if it did
};

// Throws PictureError with a one-line message that names the file.
ReadPicture read_picture(const std::filesystem::path& file);

}  // namespace wallpaper
