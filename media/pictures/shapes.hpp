// The shapes the pictures are drawn with, built from a few points each.
#pragma once

#include <vector>

#include "canvas.hpp"

namespace pictures {

// Angles are in degrees, clockwise on the screen (y points down).
Contour ellipse(Point centre, float rx, float ry, float angle = 0);
Contour circle(Point centre, float radius);
Contour rectangle(Point top_left, Point bottom_right);
Contour rounded_rectangle(Point top_left, Point bottom_right, float radius);
// A regular star of `points` tips, the first pointing up.
Contour star(Point centre, float outer, float inner, int points);

// A smooth closed outline through the given points (Catmull-Rom), for organic shapes: hats,
// leaves, bodies, coasts.
Contour smooth_closed(const std::vector<Point>& through);
// A smooth open curve through the given points, as a polyline for strokes.
std::vector<Point> smooth_open(const std::vector<Point>& through);

// A line `width` wide through the points, round at the ends and at the corners.
Shape stroke(const std::vector<Point>& polyline, float width);
// The same line tapering from `from_width` at the first point to `to_width` at the last.
Shape tapered_stroke(const std::vector<Point>& polyline, float from_width, float to_width);
// The closed line around a contour, centred on it.
Shape outline(const Contour& contour, float width);

// Affine placement: the same drawing at another position, size or angle.
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f

    static Transform translate(Point by);
    static Transform scale(float factor, Point about = {});
    static Transform mirror_x(float about);
    static Transform rotate(float angle, Point about = {});

    Point operator()(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // First `inner`, then this one.
    Transform operator*(const Transform& inner) const;
    float size_factor() const;
    Contour operator()(const Contour& contour) const;
    Shape operator()(const Shape& shape) const;
};

}  // namespace pictures
