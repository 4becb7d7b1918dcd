// Greys and gradients to fill shapes with, and a smooth deterministic noise for texture.
#pragma once

#include "canvas.hpp"

namespace pictures {

// The grey of one of the panel's 16 levels, 0 black to 15 white. Flat areas drawn on a level
// come out without dither dots.
constexpr float level(float n) { return n / 15; }

// From `from_grey` at `from` to `to_grey` at `to`, constant across that direction.
Paint linear(Point from, float from_grey, Point to, float to_grey);
// From `centre_grey` at `centre` to `edge_grey` at `radius` and beyond.
Paint radial(Point centre, float radius, float centre_grey, float edge_grey);

// Value noise in [-1, 1], smooth at the scale of one unit of `p`, from a hash rather than a
// library's random numbers, so that every build draws the same picture; `seed` picks an
// independent field.
float noise(Point p, unsigned seed);
// A pseudo-random number in [0, 1) for the n-th choice of a drawing.
float chance(unsigned n, unsigned seed);

}  // namespace pictures
