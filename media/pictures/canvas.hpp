// A small vector rasteriser for drawing the default pictures: shapes filled with a grey or a
// gradient, painted one over the other, anti-aliased by sampling each screen pixel 4 × 4 times.
// Coordinates are screen pixels, x to the right and y down; the pixel (x, y) covers the square
// from (x, y) to (x + 1, y + 1). Greys run from 0 black to 1 white.
#pragma once

#include <functional>
#include <vector>

namespace pictures {

struct Point {
    float x = 0, y = 0;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(float k, Point a) { return {k * a.x, k * a.y}; }
inline Point lerp(Point a, Point b, float t) { return a + t * (b - a); }

// A closed outline, filled by the non-zero winding rule, so that it may cross itself.
using Contour = std::vector<Point>;

// A straight stroke with round ends whose half-width may change from one end to the other,
// which makes branches, tails and strings taper.
struct Capsule {
    Point from, to;
    float from_radius = 0, to_radius = 0;
};

// A region: everything inside any of its contours or capsules.
struct Shape {
    std::vector<Contour> areas;
    std::vector<Capsule> strokes;

    Shape() = default;
    Shape(Contour area) { areas.push_back(std::move(area)); }
    Shape& operator+=(const Shape& other);
};
Shape operator+(Shape a, const Shape& b);

// The grey to lay at a point.
using Paint = std::function<float(Point)>;

class Canvas {
public:
    static constexpr int supersampling = 4;

    explicit Canvas(float background);

    // Lays `paint` over the shape; `opacity` below 1 lets what is under it show through.
    void fill(const Shape& shape, const Paint& paint, float opacity = 1);
    void fill(const Shape& shape, float grey, float opacity = 1);

    // Recomputes every sample from its position and present grey, for pictures that are
    // easier to say per point than as shapes.
    void repaint(const std::function<float(Point, float)>& grey_at);

    // The screen: each pixel the mean of its samples, 320 × 240, rows from the top.
    std::vector<float> downsampled() const;

private:
    std::vector<float> samples_;
};

}  // namespace pictures
