// Capital letters drawn as strokes, for the titles on the pictures.
#pragma once

#include <string_view>

#include "canvas.hpp"

namespace pictures {

struct LetteringStyle {
    float cap_height = 12;   // pixels from the top of a capital to the baseline
    float stroke_width = 2;  // pixels
    float spacing = 0.35f;   // between letters, in cap heights
};

// `text` in UTF-8: A to Z, Ñ, space and the full stop.
Shape lettering(std::string_view text, Point top_left, const LetteringStyle& style);
float lettering_width(std::string_view text, const LetteringStyle& style);

}  // namespace pictures
