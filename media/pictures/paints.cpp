/*
 * Turns positions into greys. The gradients return closures holding copies of their points and
 * greys, reduce a point to a fraction t and blend two greys by it. Noise and chance share one
 * integer hash and keep no state, so the order of calls does not matter.
 */
#include "paints.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pictures {

Paint linear(Point from, float from_grey, Point to, float to_grey) {
    const Point along = to - from;
    const float length_squared = along.x * along.x + along.y * along.y;
    return [=](Point p) {
        const Point off = p - from;
        // Projects the point onto the direction of the gradient; the ends must differ, as their
        // squared distance divides.
        const float t = std::clamp((off.x * along.x + off.y * along.y) / length_squared, 0.0f, 1.0f);
        return from_grey + t * (to_grey - from_grey);
    };
}

Paint radial(Point centre, float radius, float centre_grey, float edge_grey) {
    return [=](Point p) {
        const Point off = p - centre;
        const float t = std::min(1.0f, std::sqrt(off.x * off.x + off.y * off.y) / radius);
        return centre_grey + t * (edge_grey - centre_grey);
    };
}

namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float lattice(int x, int y, unsigned seed) {
    // The top 24 bits fit a float exactly; dividing by 2^23 gives [0, 2), shifted to [-1, 1).
    return static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) /
               (1u << 23) -
           1.0f;
}

float smoothstep(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float noise(Point p, unsigned seed) {
    // Floor, not a plain cast, keeps cells even below zero: -0.25 lies in cell -1 at fraction
    // 0.75.
    const float fx = std::floor(p.x), fy = std::floor(p.y);
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    const float tx = smoothstep(p.x - fx), ty = smoothstep(p.y - fy);
    const float top = lattice(x, y, seed) + tx * (lattice(x + 1, y, seed) - lattice(x, y, seed));
    const float bottom = lattice(x, y + 1, seed) + tx * (lattice(x + 1, y + 1, seed) - lattice(x, y + 1, seed));
    return top + ty * (bottom - top);
}

float chance(unsigned n, unsigned seed) { return static_cast<float>(hash(n, 0x9E3779B9u, seed) >> 8) / (1u << 24); }

}  // namespace pictures
