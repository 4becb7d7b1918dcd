/*
 * Builds the geometry that pictures fill: contours as lists of points, strokes as chains of
 * capsules, and transforms that move both. Curves are flattened to short chords here, either from
 * sines and cosines or through a spline. Contours leave out the closing point, and outline adds it
 * when it needs a line all the way round. Transforms map contours point by point, but scale the
 * radii of strokes by a single factor.
 */
#include "shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictures {

namespace {

constexpr float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// Enough segments that no chord strays from the curve by more than a tenth of a sample.
int segments_for(float radius) {
    // A chord strays by about radius * pi^2 / (2 * n^2), which this count holds near 1/80 of a
    // unit: radius 10 gives 63 segments. The cap of 256 takes over past a radius of about 166.
    return std::clamp(static_cast<int>(std::ceil(std::numbers::pi_v<float> * std::sqrt(radius * 40))), 12, 256);
}

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only set the slopes there, so neighbouring spans
// join without a kink.
Point catmull_rom(Point p0, Point p1, Point p2, Point p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    const auto blend = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
    };
    return {blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)};
}

constexpr int curve_steps = 10;

}  // namespace

Contour ellipse(Point centre, float rx, float ry, float angle) {
    const int n = segments_for(std::max(rx, ry));
    const float cos_a = std::cos(radians(angle)), sin_a = std::sin(radians(angle));
    Contour contour;
    for (int k = 0; k < n; ++k) {
        // Stops one step short of the full turn, so the first point is not repeated.
        const float t = 2 * std::numbers::pi_v<float> * k / n;
        const float x = rx * std::cos(t), y = ry * std::sin(t);
        contour.push_back({centre.x + x * cos_a - y * sin_a, centre.y + x * sin_a + y * cos_a});
    }
    return contour;
}

Contour circle(Point centre, float radius) { return ellipse(centre, radius, radius); }

Contour rectangle(Point top_left, Point bottom_right) {
    return {top_left, {bottom_right.x, top_left.y}, bottom_right, {top_left.x, bottom_right.y}};
}

Contour rounded_rectangle(Point top_left, Point bottom_right, float radius) {
    const Point centres[4] = {{bottom_right.x - radius, top_left.y + radius},
                              {bottom_right.x - radius, bottom_right.y - radius},
                              {top_left.x + radius, bottom_right.y - radius},
                              {top_left.x + radius, top_left.y + radius}};
    // A quarter of a circle's segments, with two spare for the rounding down: radius 10 gives 63 /
    // 4 + 2 = 17.
    const int n = segments_for(radius) / 4 + 2;
    Contour contour;
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= n; ++k) {
            // Corners go top right, bottom right, bottom left, top left, a quarter turn each. The
            // straight sides come from joining the end of one arc to the start of the next.
            const float t = radians(-90 + 90 * corner + 90.0f * k / n);
            contour.push_back({centres[corner].x + radius * std::cos(t), centres[corner].y + radius * std::sin(t)});
        }
    return contour;
}

Contour star(Point centre, float outer, float inner, int points) {
    Contour contour;
    for (int k = 0; k < 2 * points; ++k) {
        // Starts at the top and alternates tips and notches; five points make ten corners, 36
        // degrees apart.
        const float t = radians(-90 + 180.0f * k / points);
        const float r = k % 2 == 0 ? outer : inner;
        contour.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
    }
    return contour;
}

Contour smooth_closed(const std::vector<Point>& through) {
    Contour contour;
    const std::size_t n = through.size();
    // Indices wrap round, so the last span leads back to the first point. Each span omits its end,
    // which the next one supplies: seven points give 70.
    for (std::size_t k = 0; k < n; ++k)
        for (int step = 0; step < curve_steps; ++step)
            contour.push_back(catmull_rom(through[(k + n - 1) % n], through[k], through[(k + 1) % n],
                                          through[(k + 2) % n], static_cast<float>(step) / curve_steps));
    return contour;
}

std::vector<Point> smooth_open(const std::vector<Point>& through) {
    std::vector<Point> line;
    const std::size_t n = through.size();
    // The end points stand in for their missing neighbours. The last point is added after the
    // loop, since spans omit their ends: four points give 31.
    for (std::size_t k = 0; k + 1 < n; ++k)
        for (int step = 0; step < curve_steps; ++step)
            line.push_back(catmull_rom(through[k == 0 ? 0 : k - 1], through[k], through[k + 1],
                                       through[std::min(k + 2, n - 1)], static_cast<float>(step) / curve_steps));
    if (n > 0) line.push_back(through.back());
    return line;
}

Shape tapered_stroke(const std::vector<Point>& polyline, float from_width, float to_width) {
    Shape shape;
    // A lone point becomes a dot of the starting width.
    if (polyline.size() == 1) shape.strokes.push_back({polyline[0], polyline[0], from_width / 2, from_width / 2});
    for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
        // Width changes by point index, not by distance. Three points from 1 to 2.6 get widths 1,
        // 1.8 and 2.6, stored halved as radii.
        const float t0 = static_cast<float>(k) / (polyline.size() - 1);
        const float t1 = static_cast<float>(k + 1) / (polyline.size() - 1);
        shape.strokes.push_back({polyline[k], polyline[k + 1], (from_width + t0 * (to_width - from_width)) / 2,
                                 (from_width + t1 * (to_width - from_width)) / 2});
    }
    return shape;
}

Shape stroke(const std::vector<Point>& polyline, float width) { return tapered_stroke(polyline, width, width); }

// The line is centred on the edge, so a fill painted over it afterwards leaves only the outer half
// showing.
Shape outline(const Contour& contour, float width) {
    std::vector<Point> closed = contour;
    if (!contour.empty()) closed.push_back(contour.front());
    return stroke(closed, width);
}

Transform Transform::translate(Point by) { return {1, 0, 0, 1, by.x, by.y}; }

Transform Transform::scale(float factor, Point about) {
    // The offset keeps `about` in place: about * factor + about * (1 - factor) = about.
    return {factor, 0, 0, factor, about.x * (1 - factor), about.y * (1 - factor)};
}

Transform Transform::mirror_x(float about) { return {-1, 0, 0, 1, 2 * about, 0}; }

Transform Transform::rotate(float angle, Point about) {
    const float cos_a = std::cos(radians(angle)), sin_a = std::sin(radians(angle));
    return {cos_a,
            sin_a,
            -sin_a,
            cos_a,
            about.x - cos_a * about.x + sin_a * about.y,
            about.y - sin_a * about.x - cos_a * about.y};
}

// The right-hand transform acts first, so translate * scale sizes a drawing about its origin and
// then places it.
Transform Transform::operator*(const Transform& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
}

// The root of the area scale; the absolute value lets a mirror, whose determinant is -1, keep
// widths unchanged.
float Transform::size_factor() const { return std::sqrt(std::abs(a * d - b * c)); }

Contour Transform::operator()(const Contour& contour) const {
    Contour moved;
    moved.reserve(contour.size());
    for (Point p : contour) moved.push_back((*this)(p));
    return moved;
}

Shape Transform::operator()(const Shape& shape) const {
    Shape moved;
    for (const Contour& contour : shape.areas) moved.areas.push_back((*this)(contour));
    // Strokes thicken with the drawing, so a caller wanting a fixed line width on the canvas
    // divides it by the scale first, as draw_mouse does.
    const float k = size_factor();
    for (const Capsule& capsule : shape.strokes)
        moved.strokes.push_back(
            {(*this)(capsule.from), (*this)(capsule.to), k * capsule.from_radius, k * capsule.to_radius});
    return moved;
}

}  // namespace pictures
