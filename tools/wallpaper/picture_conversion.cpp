#include "picture_conversion.hpp"

#include "grey_dithering.hpp"

namespace wallpaper {

ConvertedPicture convert_picture(const std::filesystem::path& file) {
    ReadPicture read = read_picture(file);
    FittedPicture fitted = fit_to_screen(read.picture);
    bmp4::Picture picture = bmp4::dither(fitted.grey);
    return {std::move(read), fitted.placement, std::move(picture)};
}

}  // namespace wallpaper
