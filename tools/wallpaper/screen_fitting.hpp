// Fits a picture onto the kiosk's screen: scaled to fit whole with its proportions kept,
// centred on white, as luma.
#pragma once

#include <vector>

#include "decoded_picture.hpp"

namespace wallpaper {

// Where the picture lands on the 320 × 240 screen; the rest is white.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

struct FittedPicture {
    std::vector<float> grey;  // 320 × 240, rows from the top, 0 black to 1 white
    Placement placement;
};

FittedPicture fit_to_screen(const DecodedPicture& picture);

}  // namespace wallpaper
