// A police detective of the seventies against the setting sun over the city, his long-barrelled
// revolver held out at arm's length. He is a silhouette with a rim of light; the gun is steel.
// clang-format off
#include <vector>

#include "default_pictures.hpp"
#include "paints.hpp"
#include "shapes.hpp"

namespace pictures {

namespace {

constexpr Point sun{204, 96};
constexpr float shadow = level(0.5f);

void draw_sky(Canvas& canvas) {
    canvas.fill(rectangle({0, 0}, {320, 240}), linear({0, 0}, level(5), {0, 180}, level(13)));
    canvas.fill(circle(sun, 120), radial(sun, 120, level(15), level(10)), 0.55f);
    canvas.fill(circle(sun, 50), radial(sun, 50, level(15), level(14)));
    // Thin bands of cloud across the sun.
    for (const auto& [y, x0, x1] : std::vector<std::tuple<float, float, float>>{
             {70, 120, 280}, {82, 60, 210}, {128, 150, 320}, {40, 0, 130}, {52, 210, 320}}) {
        canvas.fill(stroke(smooth_open({{x0, y + 2}, {(x0 + x1) / 2, y}, {x1, y + 1}}), 3.2f), level(9), 0.6f);
    }
}

void draw_city(Canvas& canvas) {
    canvas.fill(smooth_closed({{-30, 260}, {-20, 168}, {60, 154}, {140, 170}, {220, 158}, {300, 150}, {350, 164}, {350, 260}}),
                level(8));
    // A suspension bridge's tower on the right, its cables falling away behind the man.
    const float deck = 186;
    for (const float leg : {278.0f, 298.0f}) canvas.fill(tapered_stroke({{leg, deck + 14}, {leg, 84}}, 5, 3.6f), level(4));
    for (const float y : {90.0f, 118.0f, 150.0f}) canvas.fill(rectangle({278, y}, {298, y + 4}), level(4));
    for (const float leg : {278.0f, 298.0f}) {
        canvas.fill(stroke(smooth_open({{leg, 86}, {leg - 40, 140}, {leg - 90, 176}, {leg - 140, deck - 2}}), 1.3f), level(4));
        canvas.fill(stroke(smooth_open({{leg, 86}, {leg + 20, 124}, {leg + 44, 160}}), 1.3f), level(4));
    }
    for (float x = 150; x < 320; x += 9) {
        const float t = (288 - x) / 140;
        const float cable = x < 278 ? 86 + (deck - 88) * (1 - (1 - t) * (1 - t)) : 86 + (x - 298) * 1.8f;
        if (x < 276 || x > 300) canvas.fill(stroke({{x, cable}, {x, deck}}, 0.6f), level(5));
    }
    canvas.fill(rectangle({140, deck}, {330, deck + 4}), level(4));
    // Blocks of offices with a few windows lit.
    Shape blocks, windows;
    float x = -4;
    for (unsigned n = 0; x < 330; ++n) {
        const float width = 14 + 18 * chance(n, 1), top = 170 + 36 * chance(n, 2) - (n % 5 == 2 ? 34 : 0);
        blocks += rectangle({x, top}, {x + width, 250});
        for (float wy = top + 4; wy < 236; wy += 6)
            for (float wx = x + 3; wx + 2 < x + width - 2; wx += 5)
                if (chance(static_cast<unsigned>(wx * 131 + wy * 7), 3) < 0.22f) windows += rectangle({wx, wy}, {wx + 2, wy + 3});
        x += width + 1;
    }
    canvas.fill(blocks, linear({0, 140}, level(4), {0, 240}, level(2)));
    canvas.fill(windows, level(12));
}

// The steel revolver, pointing left, its grip in the hand at about (100, 122).
void draw_revolver(Canvas& canvas) {
    const Shape barrel = Shape(rectangle({22, 105}, {84, 111.5f})) + Shape(rounded_rectangle({38, 110}, {84, 116}, 2.5f));
    const Contour frame = smooth_closed({{80, 103}, {104, 101}, {110, 106}, {106, 118}, {92, 121}, {80, 118}});
    const Contour cylinder = rounded_rectangle({82, 102}, {100, 119}, 3);
    const Contour hammer = smooth_closed({{104, 102}, {110, 96}, {113, 98}, {110, 105}});
    const Shape guard = outline(ellipse({94, 124}, 6, 5), 2.2f);
    const Contour grip = smooth_closed({{100, 114}, {112, 112}, {118, 138}, {108, 142}, {100, 126}});
    const Shape sight = Shape(Contour{{23, 105}, {26, 100}, {30, 105}});

    const Shape all = barrel + Shape(frame) + Shape(cylinder) + Shape(hammer) + guard + Shape(grip) + sight;
    canvas.fill(outline(frame, 2.4f) + outline(cylinder, 2.4f) + outline(grip, 2.4f) + guard + sight +
                    stroke({{22, 104}, {84, 104}}, 2.4f) + stroke({{22, 112.5f}, {38, 112.5f}}, 2.4f) +
                    stroke({{38, 117}, {84, 117}}, 2.4f) + stroke({{22, 104}, {22, 112.5f}}, 2.4f),
                level(0));
    canvas.fill(all, linear({0, 100}, level(12), {0, 119}, level(4)));
    canvas.fill(stroke({{24, 106.2f}, {82, 106.2f}}, 1), level(15), 0.8f);  // the shine along the barrel
    for (const float y : {106.5f, 110.5f, 114.5f}) canvas.fill(stroke({{85, y}, {97, y}}, 1), level(3));  // flutes
    canvas.fill(Shape(grip), linear({100, 0}, level(4), {118, 0}, level(1)));
    for (int k = 0; k < 5; ++k) canvas.fill(circle({106 + 1.4f * k, 122 + 3.5f * k}, 0.8f), level(6));  // checkering
    canvas.fill(stroke({{92, 119}, {95, 125}}, 1.6f), level(2));  // trigger
}

void draw_detective(Canvas& canvas) {
    // Head in profile, looking along the barrel, with the full hair and sideburns of the time.
    const Contour head = smooth_closed({{190, 49}, {184, 57}, {182, 65}, {182.5f, 69}, {177.5f, 76}, {172.5f, 80},
                                        {178.5f, 81.5f}, {179.5f, 84}, {178.5f, 86.5f}, {180, 89}, {179.5f, 93}, {183, 97.5f},
                                        {194, 99}, {203, 95}, {207, 84}, {216, 77}, {219, 64}, {212, 51}, {201, 46}});
    const Contour body = smooth_closed({{190, 96}, {191, 106}, {182, 110}, {176, 120}, {170, 150}, {164, 250},
                                        {268, 250}, {264, 172}, {260, 130}, {252, 115}, {234, 107}, {215, 103},
                                        {212, 92}});
    const Contour sleeve = smooth_closed({{198, 110}, {150, 110.5f}, {106, 112}, {106, 126}, {150, 126}, {186, 136}});
    const Contour hand = smooth_closed({{104, 109}, {112, 108}, {117, 114}, {117, 126}, {111, 132}, {101, 130},
                                        {97, 122}, {99, 113}});

    const Shape figure = Shape(head) + Shape(body) + Shape(sleeve);
    // Rim light: the sun behind him shows round his edges.
    canvas.fill(outline(head, 2.6f) + outline(body, 2.6f) + outline(sleeve, 2.6f), level(10), 0.85f);
    canvas.fill(figure, shadow);

    // What the light finds inside the silhouette: the coat's lapel and seams, shirt and tie.
    canvas.fill(Contour{{186, 106}, {196, 107}, {186, 140}, {180, 122}}, level(6));
    canvas.fill(stroke({{189, 108}, {184, 136}}, 2.2f), level(1));
    canvas.fill(stroke(smooth_open({{197, 107}, {192, 128}, {188, 150}, {186, 176}}), 1.2f), level(4));
    canvas.fill(stroke(smooth_open({{246, 118}, {240, 150}, {244, 200}}), 1), level(3));
    canvas.fill(stroke(smooth_open({{140, 112}, {156, 119}, {174, 121}}), 1), level(3));  // folds of the sleeve
    canvas.fill(stroke(smooth_open({{184, 68}, {188, 69.5f}, {191, 69}}), 1), level(5), 0.8f);  // the brow in the light
    canvas.fill(stroke(smooth_open({{184, 87.5f}, {187, 88}}), 0.8f), level(5), 0.8f);  // the lips
    draw_revolver(canvas);
    canvas.fill(outline(hand, 2.2f), level(8), 0.8f);
    canvas.fill(hand, shadow);
    canvas.fill(stroke({{103, 112}, {94, 109.5f}}, 4), shadow);  // the thumb on the frame
    for (const float y : {118.0f, 123.0f, 128.0f}) canvas.fill(stroke({{100, y}, {106, y + 0.6f}}, 0.7f), level(4));  // fingers
}

}  // namespace

Canvas draw_harry() {
    Canvas canvas(level(12));
    draw_sky(canvas);
    draw_city(canvas);
    draw_detective(canvas);
    return canvas;
}

}  // namespace pictures
// clang-format on
