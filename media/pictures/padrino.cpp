// A poster for a gangster film of our own: a man in a hat and a dark suit hanging from a
// puppeteer's control bar, lit from one side out of the dark, the title in white below.
// clang-format off
#include <algorithm>
#include <vector>

#include "default_pictures.hpp"
#include "lettering.hpp"
#include "paints.hpp"
#include "shapes.hpp"

namespace pictures {

namespace {

constexpr float middle = 160;

void draw_backdrop(Canvas& canvas) {
    canvas.fill(rectangle({0, 0}, {320, 240}), radial({middle, 118}, 150, level(5), level(0)));
    canvas.fill(outline(rectangle({5, 5}, {315, 235}), 1), level(8));
}

// The wooden cross a puppeteer holds, seen from the front.
void draw_control_bar(Canvas& canvas) {
    const auto bar = [&](Point a, Point b, float width) {
        canvas.fill(stroke({a, b}, width + 2), level(0));
        canvas.fill(stroke({a, b}, width), linear({0, a.y - width}, level(14), {0, a.y + width}, level(8)));
    };
    bar({104, 24}, {216, 24}, 7);
    bar({136, 42}, {184, 42}, 5);
    canvas.fill(stroke({{middle, 10}, {middle, 50}}, 9), level(0));
    canvas.fill(stroke({{middle, 10}, {middle, 50}}, 7), linear({156, 0}, level(14), {164, 0}, level(8)));
    for (const Point peg : {Point{106, 24}, Point{214, 24}, Point{138, 42}, Point{182, 42}, Point{middle, 48}})
        canvas.fill(circle(peg, 1.8f), level(4));
}

// Strings from the bar to the figure; drawn before it, so they end where they meet him.
void draw_strings(Canvas& canvas) {
    const std::vector<std::pair<Point, Point>> strings{{{106, 24}, {96, 150}},  {{214, 24}, {224, 150}},
                                                       {{138, 42}, {82, 200}},  {{182, 42}, {238, 200}},
                                                       {{middle, 48}, {middle, 66}}};
    for (const auto& [from, to] : strings) canvas.fill(stroke({from, to}, 0.8f), level(13), 0.9f);
}

void draw_figure(Canvas& canvas) {
    canvas.fill(stroke({{151, 118}, {153, 134}, {167, 134}, {169, 118}}, 6), level(1));  // the neck, under the collar
    // The suit, fading into the dark at the bottom of the poster.
    const Contour suit = smooth_closed({{64, 250}, {70, 196}, {82, 166}, {104, 150}, {132, 138}, {146, 131},
                                        {middle, 137}, {174, 131}, {188, 138}, {216, 150}, {238, 166}, {250, 196},
                                        {256, 250}});
    canvas.fill(outline(suit, 1.6f), level(4));
    canvas.fill(suit, linear({0, 140}, level(2), {0, 200}, level(0)));
    // Light from the left catches the left shoulder and sleeve.
    canvas.fill(tapered_stroke(smooth_open({{71, 200}, {78, 174}, {96, 155}, {130, 139}}), 1, 2.6f), level(9), 0.8f);
    canvas.fill(stroke(smooth_open({{100, 186}, {103, 166}, {110, 154}}), 1), level(4), 0.8f);  // the sleeve's seam
    canvas.fill(stroke(smooth_open({{220, 186}, {217, 166}, {210, 154}}), 1), level(3), 0.8f);

    // Shirt, bow tie, lapels and the rose in the buttonhole.
    const Contour shirt{{146, 130}, {174, 130}, {middle, 178}};
    canvas.fill(shirt, linear({0, 130}, level(15), {0, 178}, level(9)));
    canvas.fill(Contour{{middle, 142}, {147, 135}, {147, 149}}, level(0));
    canvas.fill(Contour{{middle, 142}, {173, 135}, {173, 149}}, level(0));
    canvas.fill(circle({middle, 142}, 2.4f), level(1));
    for (const std::vector<Point>& lapel : {std::vector<Point>{{146, 130}, {130, 150}, {140, 156}, {middle, 184}},
                                            std::vector<Point>{{174, 130}, {190, 150}, {180, 156}, {middle, 184}}})
        canvas.fill(stroke(lapel, 1.2f), level(6));
    canvas.fill(circle({124, 156}, 4.2f), level(1));
    canvas.fill(circle({124, 156}, 3.4f), radial({123, 155}, 4, level(14), level(9)));
    canvas.fill(stroke(smooth_open({{122.4f, 155}, {124.5f, 154.2f}, {125.4f, 156.6f}, {123.2f, 157.8f}}), 0.6f),
                level(5));

    // Face: in the shadow of the brim above, lit from the left below it.
    const Contour face = smooth_closed({{144, 90}, {176, 90}, {177, 104}, {172, 117}, {163, 125}, {157, 125}, {148, 117}, {143, 104}});
    const Paint side_light = linear({146, 0}, level(11), {176, 0}, level(1.5f));
    const Paint brim_shadow = [&](Point p) {
        const float lit = std::clamp((p.y - 95) / 10, 0.0f, 1.0f);
        return level(0.5f) + lit * (side_light(p) - level(0.5f));
    };
    canvas.fill(face, brim_shadow);
    canvas.fill(stroke(smooth_open({{159, 101}, {156, 110}, {160, 112}}), 1.0f), level(3), 0.8f);  // nose
    canvas.fill(stroke(smooth_open({{153, 117.5f}, {160, 116.8f}, {166, 118}}), 1.1f), level(2));  // mouth
    canvas.fill(stroke(smooth_open({{149, 112}, {151, 118}, {155, 122}}), 0.8f), level(6), 0.7f);  // the cheek's fold
    for (const Point eye : {Point{152, 99}, Point{167, 99}}) canvas.fill(ellipse(eye, 1.8f, 0.7f), level(5), 0.7f);

    // Hat: a fedora with a pinched crown and a band, tipped a little to the right.
    const Transform tip = Transform::rotate(4, {middle, 88});
    canvas.fill(tip(ellipse({middle, 90}, 40, 7.5f)), level(7));
    canvas.fill(tip(ellipse({middle, 89}, 38.5f, 6.5f)), linear({0, 84}, level(4), {0, 96}, level(1)));
    const Contour crown = smooth_closed({{135, 89}, {137, 76}, {145, 67}, {middle, 71}, {175, 67}, {183, 76}, {185, 89}});
    canvas.fill(tip(outline(crown, 1.6f)), level(7));
    canvas.fill(tip(crown), linear({138, 0}, level(5.5f), {184, 0}, level(1)));
    // The band follows the crown's sides: the crown clipped between two heights.
    const Contour band = smooth_closed({{135.3f, 88.6f}, {135.8f, 84}, {middle, 84.6f}, {184.2f, 84}, {184.7f, 88.6f}, {middle, 89.4f}});
    canvas.fill(tip(band), level(0.5f));
    canvas.fill(tip(stroke(smooth_open({{136, 84}, {middle, 84.6f}, {184, 84}}), 0.8f)), level(7), 0.7f);
    canvas.fill(tip(stroke(smooth_open({{150, 69}, {155, 74}, {middle, 79}}), 1.2f)), level(0), 0.8f);  // the pinch
}

void draw_title(Canvas& canvas) {
    const LetteringStyle title{22, 3.4f, 0.28f};
    const std::string_view name = "EL PADRINO";
    const float width = lettering_width(name, title);
    canvas.fill(stroke({{middle - width / 2, 196}, {middle + width / 2, 196}}, 1), level(10));
    canvas.fill(lettering(name, {middle - width / 2, 201}, title), level(15));
    const LetteringStyle tagline{6, 1.1f, 0.3f};
    const std::string_view motto = "LA FAMILIA ES LO PRIMERO";
    canvas.fill(lettering(motto, {middle - lettering_width(motto, tagline) / 2, 227}, tagline), level(11));
}

}  // namespace

Canvas draw_padrino() {
    Canvas canvas(level(0));
    draw_backdrop(canvas);
    draw_strings(canvas);
    draw_figure(canvas);
    draw_control_bar(canvas);
    draw_title(canvas);
    return canvas;
}

}  // namespace pictures
// clang-format on
