// From continuous grey to the panel's 16 levels. Floyd–Steinberg error diffusion keeps the
// average grey of every area, so gradients stay smooth where plain rounding would band them.
#pragma once

#include <span>

#include "bmp4_file.hpp"

namespace bmp4 {

// `grey` holds width × height values, rows from the top, 0 black to 1 white; values outside are
// taken as the nearest end. An area whose values all lie on the levels (k / 15) comes out
// exactly, so flat areas and hard edges drawn on levels stay clean.
Picture dither(std::span<const float> grey);

}  // namespace bmp4
