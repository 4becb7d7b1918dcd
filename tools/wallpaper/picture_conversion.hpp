// A picture file turned into one the kiosk shows: read, fitted to the screen, dithered to its
// 16 greys. The one conversion of `wallpaper` and of the exhibition's own pictures.
#pragma once

#include <filesystem>

#include "bmp4_file.hpp"
#include "picture_reading.hpp"
#include "screen_fitting.hpp"

namespace wallpaper {

struct ConvertedPicture {
    ReadPicture read;     // the picture as the file holds it
    Placement placement;  // where it lands on the screen
    bmp4::Picture picture;
};

// Throws PictureError with a one-line message that names the file.
ConvertedPicture convert_picture(const std::filesystem::path& file);

}  // namespace wallpaper
