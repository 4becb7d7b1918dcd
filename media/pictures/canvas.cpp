#include "canvas.hpp"

#include <algorithm>
#include <cmath>

#include "bmp4_file.hpp"

namespace pictures {

namespace {

constexpr int S = Canvas::supersampling;
constexpr int samples_wide = bmp4::width * S;
constexpr int samples_high = bmp4::height * S;

Point centre_of(int sx, int sy) { return {(sx + 0.5f) / S, (sy + 0.5f) / S}; }

// The samples a shape may touch, as a half-open box of sample indices clipped to the canvas.
struct Box {
    int x0 = samples_wide, y0 = samples_high, x1 = 0, y1 = 0;
    void include(Point p, float margin) {
        x0 = std::min(x0, static_cast<int>(std::floor((p.x - margin) * S)));
        y0 = std::min(y0, static_cast<int>(std::floor((p.y - margin) * S)));
        x1 = std::max(x1, static_cast<int>(std::ceil((p.x + margin) * S)) + 1);
        y1 = std::max(y1, static_cast<int>(std::ceil((p.y + margin) * S)) + 1);
    }
    void clip() {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, samples_wide), y1 = std::min(y1, samples_high);
    }
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

class Mask {
public:
    explicit Mask(Box box)
        : box_(box), inside_(static_cast<std::size_t>(std::max(0, box.x1 - box.x0)) * std::max(0, box.y1 - box.y0)) {}
    void set(int sx, int sy) { inside_[index(sx, sy)] = 1; }
    bool at(int sx, int sy) const { return inside_[index(sx, sy)] != 0; }

private:
    std::size_t index(int sx, int sy) const {
        return static_cast<std::size_t>(sy - box_.y0) * (box_.x1 - box_.x0) + (sx - box_.x0);
    }
    Box box_;
    std::vector<char> inside_;
};

void mark_contour(const Contour& contour, Box within, Mask& mask) {
    Box box;
    for (Point p : contour) box.include(p, 0);
    box.x0 = std::max(box.x0, within.x0), box.y0 = std::max(box.y0, within.y0);
    box.x1 = std::min(box.x1, within.x1), box.y1 = std::min(box.y1, within.y1);
    struct Crossing {
        float x;
        int direction;
    };
    std::vector<Crossing> crossings;
    for (int sy = box.y0; sy < box.y1; ++sy) {
        const float y = (sy + 0.5f) / S;
        crossings.clear();
        for (std::size_t k = 0; k < contour.size(); ++k) {
            const Point a = contour[k], b = contour[(k + 1) % contour.size()];
            if ((a.y <= y) == (b.y <= y)) continue;
            crossings.push_back({a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x), a.y < b.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](Crossing l, Crossing r) { return l.x < r.x; });
        int winding = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].direction;
            if (winding == 0) continue;
            // Samples whose centres lie in [left, right).
            const int first = std::max(box.x0, static_cast<int>(std::ceil(crossings[k].x * S - 0.5f)));
            const int end = std::min(box.x1, static_cast<int>(std::ceil(crossings[k + 1].x * S - 0.5f)));
            for (int sx = first; sx < end; ++sx) mask.set(sx, sy);
        }
    }
}

void mark_capsule(const Capsule& capsule, Box within, Mask& mask) {
    Box box;
    box.include(capsule.from, capsule.from_radius);
    box.include(capsule.to, capsule.to_radius);
    box.x0 = std::max(box.x0, within.x0), box.y0 = std::max(box.y0, within.y0);
    box.x1 = std::min(box.x1, within.x1), box.y1 = std::min(box.y1, within.y1);
    const Point along = capsule.to - capsule.from;
    const float length_squared = along.x * along.x + along.y * along.y;
    for (int sy = box.y0; sy < box.y1; ++sy)
        for (int sx = box.x0; sx < box.x1; ++sx) {
            const Point p = centre_of(sx, sy);
            const Point from_start = p - capsule.from;
            const float t =
                length_squared > 0
                    ? std::clamp((from_start.x * along.x + from_start.y * along.y) / length_squared, 0.0f, 1.0f)
                    : 0.0f;
            const Point off = p - lerp(capsule.from, capsule.to, t);
            const float radius = capsule.from_radius + t * (capsule.to_radius - capsule.from_radius);
            if (off.x * off.x + off.y * off.y <= radius * radius) mask.set(sx, sy);
        }
}

}  // namespace

Shape& Shape::operator+=(const Shape& other) {
    areas.insert(areas.end(), other.areas.begin(), other.areas.end());
    strokes.insert(strokes.end(), other.strokes.begin(), other.strokes.end());
    return *this;
}

Shape operator+(Shape a, const Shape& b) { return a += b; }

Canvas::Canvas(float background) : samples_(static_cast<std::size_t>(samples_wide) * samples_high, background) {}

void Canvas::fill(const Shape& shape, const Paint& paint, float opacity) {
    Box box;
    for (const Contour& contour : shape.areas)
        for (Point p : contour) box.include(p, 0);
    for (const Capsule& capsule : shape.strokes) {
        box.include(capsule.from, capsule.from_radius);
        box.include(capsule.to, capsule.to_radius);
    }
    box.clip();
    if (box.empty()) return;
    Mask mask(box);
    for (const Contour& contour : shape.areas)
        if (contour.size() >= 3) mark_contour(contour, box, mask);
    for (const Capsule& capsule : shape.strokes) mark_capsule(capsule, box, mask);
    for (int sy = box.y0; sy < box.y1; ++sy)
        for (int sx = box.x0; sx < box.x1; ++sx)
            if (mask.at(sx, sy)) {
                float& sample = samples_[static_cast<std::size_t>(sy) * samples_wide + sx];
                sample += opacity * (paint(centre_of(sx, sy)) - sample);
            }
}

void Canvas::fill(const Shape& shape, float grey, float opacity) {
    fill(
        shape, [grey](Point) { return grey; }, opacity);
}

void Canvas::repaint(const std::function<float(Point, float)>& grey_at) {
    for (int sy = 0; sy < samples_high; ++sy)
        for (int sx = 0; sx < samples_wide; ++sx) {
            float& sample = samples_[static_cast<std::size_t>(sy) * samples_wide + sx];
            sample = grey_at(centre_of(sx, sy), sample);
        }
}

std::vector<float> Canvas::downsampled() const {
    std::vector<float> screen(std::size_t{bmp4::width} * bmp4::height);
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x) {
            float sum = 0;
            for (int dy = 0; dy < S; ++dy)
                for (int dx = 0; dx < S; ++dx)
                    sum += samples_[static_cast<std::size_t>(y * S + dy) * samples_wide + x * S + dx];
            screen[static_cast<std::size_t>(y) * bmp4::width + x] = sum / (S * S);
        }
    return screen;
}

}  // namespace pictures
