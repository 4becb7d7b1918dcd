// A broad leafy tree in blossom on a meadow under a summer sky.
// clang-format off
#include <cmath>
#include <vector>

#include "default_pictures.hpp"
#include "paints.hpp"
#include "shapes.hpp"

namespace pictures {

namespace {

struct Clump {
    Point centre;
    float radius;
};

void draw_sky(Canvas& canvas) {
    canvas.fill(rectangle({0, 0}, {320, 240}), linear({0, 0}, level(10), {0, 160}, level(14.6f)));
    const Point sun{266, 44};
    canvas.fill(circle(sun, 46), radial(sun, 46, level(15), level(13)), 0.5f);
    canvas.fill(circle(sun, 19), level(15));
    // Clouds: rows of puffs with a flat base.
    const auto cloud = [&](Point at, float size) {
        Shape puffs;
        const float offsets[][3] = {{-1.6f, 0.1f, 0.55f}, {-0.8f, -0.35f, 0.8f}, {0.2f, -0.55f, 1.0f},
                                    {1.1f, -0.2f, 0.75f}, {1.8f, 0.15f, 0.5f}};
        for (const auto& o : offsets) puffs += circle({at.x + o[0] * size, at.y + o[1] * size}, o[2] * size);
        puffs += rounded_rectangle({at.x - 2.1f * size, at.y - 0.2f * size}, {at.x + 2.3f * size, at.y + 0.6f * size},
                                   0.4f * size);
        canvas.fill(puffs, linear({0, at.y - size}, level(15), {0, at.y + 0.6f * size}, level(12.5f)));
    };
    cloud({62, 40}, 11);
    cloud({170, 22}, 8);
    cloud({300, 96}, 6);
    // Two swallows.
    for (const Point bird : {Point{210, 56}, Point{226, 66}}) {
        canvas.fill(stroke(smooth_open({{bird.x - 6, bird.y - 2}, {bird.x - 2, bird.y - 1}, {bird.x, bird.y + 1}}), 1.2f),
                    level(3));
        canvas.fill(stroke(smooth_open({{bird.x, bird.y + 1}, {bird.x + 2, bird.y - 1}, {bird.x + 6, bird.y - 3}}), 1.2f),
                    level(3));
    }
}

void draw_land(Canvas& canvas) {
    // Far hills, then a nearer ridge, then the meadow.
    canvas.fill(smooth_closed({{-40, 240}, {-20, 150}, {40, 136}, {110, 150}, {170, 138}, {250, 130}, {340, 146},
                               {360, 240}}),
                linear({0, 130}, level(10.5f), {0, 170}, level(11.5f)));
    canvas.fill(smooth_closed({{-40, 240}, {-10, 168}, {70, 156}, {140, 166}, {230, 154}, {300, 160}, {360, 170},
                               {360, 240}}),
                linear({0, 152}, level(9), {0, 185}, level(8)));
    canvas.fill(smooth_closed({{-40, 260}, {-30, 182}, {60, 176}, {160, 184}, {260, 174}, {360, 180}, {360, 260}}),
                linear({0, 176}, level(8), {0, 240}, level(4.5f)));
    // Grass: short blades, denser and darker towards the viewer.
    Shape blades;
    for (unsigned n = 0; n < 420; ++n) {
        const float y = 186 + 56 * std::sqrt(chance(n, 1));
        const float x = -4 + 328 * chance(n, 2);
        const float height = 2 + (y - 180) * 0.09f * (0.6f + chance(n, 3));
        const float lean = (chance(n, 4) - 0.5f) * height;
        blades += tapered_stroke({{x, y}, {x + lean * 0.4f, y - height * 0.6f}, {x + lean, y - height}}, 1.1f, 0.3f);
    }
    canvas.fill(blades, level(3), 0.7f);
    // Daisies in the grass.
    for (unsigned n = 0; n < 34; ++n) {
        const Point at{8 + 304 * chance(n, 5), 190 + 46 * chance(n, 6)};
        if (std::abs(at.x - 158) < 60 && at.y < 214) continue;  // not in the tree's shadow
        const float r = 1.1f + (at.y - 186) * 0.02f;
        canvas.fill(circle(at, r), level(15));
        canvas.fill(circle(at, r * 0.4f), level(9));
    }
}

void draw_trunk(Canvas& canvas) {
    // The shadow the crown throws at noon.
    canvas.fill(ellipse({160, 210}, 88, 11), level(2), 0.45f);

    const Contour trunk = smooth_closed({{128, 214}, {140, 204}, {146, 186}, {148, 160}, {146, 128}, {140, 104},
                                         {152, 112}, {160, 98}, {168, 112}, {180, 102}, {174, 128}, {172, 160},
                                         {174, 186}, {180, 204}, {194, 214}, {170, 210}, {160, 214}, {150, 210}});
    canvas.fill(outline(trunk, 2.4f), level(0));
    canvas.fill(trunk, linear({146, 0}, level(6), {176, 0}, level(2)));
    // Bark: a few long grooves.
    for (const auto& groove : std::vector<std::vector<Point>>{{{153, 200}, {155, 170}, {153, 140}, {156, 118}},
                                                                 {{165, 204}, {163, 176}, {166, 146}, {164, 124}},
                                                                 {{158, 188}, {159, 160}}}) {
        canvas.fill(tapered_stroke(smooth_open(groove), 1.2f, 0.4f), level(1), 0.8f);
    }
}

// The limbs that fork from the trunk into the crown, seen between the clumps.
void draw_limbs(Canvas& canvas) {
    const std::vector<std::vector<Point>> limbs{
        {{148, 120}, {128, 98}, {104, 88}, {84, 84}},  {{150, 112}, {140, 86}, {126, 64}},
        {{170, 114}, {190, 94}, {214, 86}, {236, 90}}, {{166, 108}, {174, 80}, {186, 58}},
        {{158, 104}, {158, 74}, {156, 48}},
    };
    for (const auto& limb : limbs) {
        const std::vector<Point> line = smooth_open(limb);
        canvas.fill(tapered_stroke(line, 10.5f, 4), level(0));
        canvas.fill(tapered_stroke(line, 7.5f, 2), linear({130, 0}, level(5), {190, 0}, level(2.5f)));
    }
}

// A clump of foliage: round bumps with sharp notches between them, the way leaves bunch.
Contour scalloped(Point centre, float radius, unsigned seed) {
    const int bumps = 7 + static_cast<int>(radius / 6);
    const float phase = 6.2832f * chance(0, seed);
    Contour contour;
    for (int k = 0; k < 160; ++k) {
        const float t = 6.2832f * k / 160;
        const float r = radius * (0.88f + 0.12f * std::abs(std::cos(bumps * t / 2 + phase)));
        contour.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
    }
    return contour;
}

void draw_clump(Canvas& canvas, const Clump& clump, float light, float dark, unsigned seed) {
    const Point c = clump.centre;
    const float r = clump.radius;
    // A shadow line along the lower right sets the clump off from the one behind it.
    canvas.fill(scalloped({c.x + 1.2f, c.y + 1.6f}, r, seed), level(std::max(0.0f, dark - 3)));
    canvas.fill(scalloped(c, r, seed), radial({c.x - 0.35f * r, c.y - 0.45f * r}, 1.45f * r, level(light), level(dark)));
    // Leaves: small ovals catching the light on the upper side of the clump.
    Shape lit, shaded;
    for (unsigned n = 0; n < static_cast<unsigned>(r * 1.6f); ++n) {
        const float angle = 6.2832f * chance(n, seed), distance = r * 0.8f * std::sqrt(chance(n, seed + 1));
        const Point at{c.x + distance * std::cos(angle), c.y + distance * std::sin(angle)};
        const Contour leaf = ellipse(at, 2.6f, 1.3f, 360 * chance(n, seed + 2));
        (at.y < c.y - 0.1f * r ? lit : shaded) += leaf;
    }
    canvas.fill(lit, level(std::min(15.0f, light + 1.5f)), 0.5f);
    canvas.fill(shaded, level(std::max(0.0f, dark - 1.5f)), 0.45f);
}

void draw_crown(Canvas& canvas) {
    const std::vector<Clump> back{{{92, 104}, 26},  {{228, 104}, 26}, {{110, 70}, 28}, {{210, 70}, 28},
                                  {{136, 44}, 28},  {{184, 44}, 28},  {{160, 30}, 24}, {{74, 126}, 17},
                                  {{246, 126}, 17}, {{160, 60}, 30}};
    const std::vector<Clump> middle{{{112, 108}, 25}, {{208, 108}, 25}, {{132, 78}, 26}, {{188, 78}, 26},
                                    {{96, 88}, 20},   {{224, 88}, 20},  {{160, 52}, 24}};
    const std::vector<Clump> front{{{160, 80}, 25}, {{124, 112}, 16}, {{196, 112}, 16}};
    std::vector<Clump> all = back;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), front.begin(), front.end());
    Shape silhouette;
    unsigned seed = 10;
    for (const Clump& clump : all) silhouette += scalloped(clump.centre, clump.radius + 1.8f, seed += 3);
    canvas.fill(silhouette, level(0));
    seed = 10;
    for (const Clump& clump : back) draw_clump(canvas, clump, 8.5f, 3, seed += 3);
    draw_limbs(canvas);
    for (const Clump& clump : middle) draw_clump(canvas, clump, 10.5f, 4.5f, seed += 3);
    for (const Clump& clump : front) draw_clump(canvas, clump, 12.5f, 6, seed += 3);
    // Blossom: pale five-petal flowers scattered over the crown.
    for (unsigned n = 0; n < 64; ++n) {
        const float angle = 6.2832f * chance(n, 90), distance = std::sqrt(chance(n, 91));
        const Point at{160 + 88 * distance * std::cos(angle), 80 + 52 * distance * std::sin(angle)};
        canvas.fill(star(at, 2.6f, 1.3f, 5), level(15));
        canvas.fill(circle(at, 0.8f), level(10));
    }
}

}  // namespace

Canvas draw_arbol() {
    Canvas canvas(level(15));
    draw_sky(canvas);
    draw_land(canvas);
    draw_trunk(canvas);
    draw_crown(canvas);
    return canvas;
}

}  // namespace pictures
// clang-format on
