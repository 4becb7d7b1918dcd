// A family of round yellow electric mice of our own: father, mother with a bow, and three
// little ones, in front of a sunburst. Yellow comes out as a light grey, the red cheeks as a mid
// grey and the ear tips as black, all held together by bold outlines.
// clang-format off
#include <algorithm>
#include <cmath>
#include <vector>

#include "default_pictures.hpp"
#include "paints.hpp"
#include "shapes.hpp"

namespace pictures {

namespace {

constexpr float yellow = level(13);
constexpr float cheek_red = level(6);
constexpr float ink = level(0.5f);
constexpr float outline_width = 2.2f;

struct Look {
    Point feet;          // where the mouse stands, on the screen
    float size = 1;      // 1: about 140 pixels from the feet to the ear tips
    bool mirrored = false;
    bool bow = false;
    bool waving = false;
    bool open_mouth = false;
    float ears = 1;      // length of the ears
};

void draw_background(Canvas& canvas) {
    const Point centre{160, 110};
    canvas.fill(rectangle({0, 0}, {320, 240}), radial(centre, 220, level(14), level(9)));
    // Sun rays: every other wedge a shade darker.
    Shape rays;
    for (int k = 0; k < 18; ++k) {
        const float a0 = 6.2832f * k / 18, a1 = 6.2832f * (k + 0.5f) / 18;
        rays += Contour{centre, {centre.x + 400 * std::cos(a0), centre.y + 400 * std::sin(a0)},
                        {centre.x + 400 * std::cos(a1), centre.y + 400 * std::sin(a1)}};
    }
    canvas.fill(rays, radial(centre, 200, level(13), level(7.5f)), 0.6f);
    // The grass they stand on.
    const Contour meadow = smooth_closed({{-40, 250}, {-30, 200}, {80, 192}, {200, 198}, {300, 190}, {360, 200}, {360, 250}});
    canvas.fill(outline(meadow, 1.5f), level(4));
    canvas.fill(meadow, linear({0, 192}, level(8), {0, 240}, level(5)));
}

// A lightning bolt as a band along a zigzag, `widths` across at each corner: the tails.
Contour zigzag_band(const std::vector<Point>& corners, const std::vector<float>& widths) {
    std::vector<Point> left, right;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point ahead = corners[std::min(k + 1, corners.size() - 1)] - corners[k == 0 ? 0 : k - 1];
        const float length = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y);
        const Point across = (widths[k] / 2 / length) * Point{-ahead.y, ahead.x};
        left.push_back(corners[k] + across);
        right.push_back(corners[k] - across);
    }
    Contour band(left.begin(), left.end());
    band.insert(band.end(), right.rbegin(), right.rend());
    return band;
}

void draw_mouse(Canvas& canvas, const Look& look) {
    // Drawn on a grid with the feet at (0, 0), y up negative, then placed.
    Transform place = Transform::translate(look.feet) * Transform::scale(look.size);
    if (look.mirrored) place = place * Transform::mirror_x(0);

    const Contour tail = zigzag_band({{14, -22}, {40, -36}, {32, -52}, {62, -64}, {52, -84}, {90, -108}},
                                     {8, 9, 10, 12, 14, 22});
    const Contour body = ellipse({0, -34}, 30, 32);
    const Contour head = ellipse({0, -74}, 27, 25);
    const Contour feet[2] = {ellipse({-14, -2}, 11, 5), ellipse({14, -2}, 11, 5)};
    const float ear_length = 44 * look.ears;
    const auto ear = [&](float side) {
        const Point base{side * 12, -92}, tip{side * (12 + 0.48f * ear_length), -92 - ear_length};
        return std::pair{smooth_closed({{side * 3, -94}, {side * 12, -104 - 0.3f * ear_length},
                                        tip, {side * (20 + 0.2f * ear_length), -96}}),
                         std::pair{base, tip}};
    };
    const auto [left_ear, left_axis] = ear(-1);
    const auto [right_ear, right_axis] = ear(1);
    const Contour arms[2] = {ellipse({-24, -46}, 11, 5.5f, look.waving ? 0 : -50),
                             look.waving ? ellipse({30, -66}, 12, 5.5f, -70) : ellipse({24, -46}, 11, 5.5f, 50)};

    // Outlines of every part first, then the fills over them: where parts meet, the inner
    // lines vanish and one bold outline runs round the whole mouse.
    const float ink_width = 2 * outline_width / look.size;
    Shape ink_lines = outline(tail, ink_width) + outline(body, ink_width) + outline(head, ink_width) +
                      outline(left_ear, ink_width) + outline(right_ear, ink_width) + outline(feet[0], ink_width) +
                      outline(feet[1], ink_width);
    canvas.fill(place(ink_lines), ink);
    canvas.fill(place(Shape(tail)), yellow);
    canvas.fill(place(Shape(zigzag_band({{14, -22}, {40, -36}}, {8, 9}))), level(7));  // the brown root of the tail

    const Point light = place(Point{-12, -96});
    const Paint shine = radial(light, 90 * look.size, level(15), level(11.5f));
    for (const Contour& part : {body, feet[0], feet[1]}) canvas.fill(place(Shape(part)), shine);
    for (const Contour& arm : arms) {
        canvas.fill(place(outline(arm, ink_width * 0.8f)), ink);
        canvas.fill(place(Shape(arm)), shine);
    }
    for (const auto& [contour, axis] : {std::pair{left_ear, left_axis}, std::pair{right_ear, right_axis}}) {
        const Point base = place(axis.first), tip = place(axis.second);
        const Point along = tip - base;
        const float length_squared = along.x * along.x + along.y * along.y;
        canvas.fill(place(Shape(contour)), [&](Point p) {
            const Point off = p - base;
            return (off.x * along.x + off.y * along.y) / length_squared > 0.66f ? ink : shine(p);
        });
    }
    canvas.fill(place(Shape(head)), shine);

    // The face.
    for (float side : {-1.0f, 1.0f}) {
        canvas.fill(place(Shape(ellipse({side * 10, -78}, 4.6f, 5.6f))), ink);
        canvas.fill(place(Shape(circle({side * 10 - 1.6f, -80.2f}, 1.7f))), level(15));
        canvas.fill(place(Shape(circle({side * 19, -66}, 6.2f))), cheek_red);
        canvas.fill(place(Shape(circle({side * 19 - 1.6f, -67.6f}, 1.6f))), level(10), 0.7f);
    }
    canvas.fill(place(Shape(ellipse({0, -71}, 1.6f, 1.1f))), ink);
    if (look.open_mouth) {
        const Contour mouth = smooth_closed({{-6, -66}, {0, -65}, {6, -66}, {3, -59}, {-3, -59}});
        canvas.fill(place(Shape(mouth)), level(2));
        canvas.fill(place(Shape(ellipse({0, -60.6f}, 2.6f, 1.4f))), cheek_red);
    } else {
        canvas.fill(place(stroke(smooth_open({{-6, -66}, {-3, -64}, {0, -66}, {3, -64}, {6, -66}}), 1.2f)), ink);
    }

    if (look.bow) {
        const Point knot{-16, -100};
        const Contour loops[2] = {smooth_closed({knot, {-30, -112}, {-32, -98}}),
                                  smooth_closed({knot, {-4, -110}, {-2, -94}})};
        for (const Contour& loop : loops) {
            canvas.fill(place(outline(loop, ink_width * 0.8f)), ink);
            canvas.fill(place(Shape(loop)), level(15));
        }
        canvas.fill(place(Shape(circle(knot, 3.4f))), ink);
        canvas.fill(place(Shape(circle(knot, 2.4f))), level(12));
    }
}

void draw_sparks(Canvas& canvas) {
    for (const Point at : {Point{240, 22}, Point{290, 50}, Point{26, 34}, Point{66, 14}}) {
        const std::vector<Point> spark{{at.x - 4, at.y - 9}, {at.x + 3, at.y - 2}, {at.x - 3, at.y + 2}, {at.x + 4, at.y + 9}};
        canvas.fill(stroke(spark, 4.6f), ink);
        canvas.fill(stroke(spark, 2.2f), level(15));
    }
}

}  // namespace

Canvas draw_picachu() {
    Canvas canvas(level(12));
    draw_background(canvas);
    draw_sparks(canvas);
    draw_mouse(canvas, {.feet = {104, 206}, .size = 1.12f, .mirrored = true, .bow = true});
    draw_mouse(canvas, {.feet = {198, 208}, .size = 1.3f, .open_mouth = true});
    draw_mouse(canvas, {.feet = {40, 226}, .size = 0.55f, .mirrored = true, .waving = true, .open_mouth = true});
    draw_mouse(canvas, {.feet = {150, 230}, .size = 0.6f, .waving = true});
    draw_mouse(canvas, {.feet = {282, 230}, .size = 0.42f, .open_mouth = true, .ears = 0.7f});
    return canvas;
}

}  // namespace pictures
// clang-format on
