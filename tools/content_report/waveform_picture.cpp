#include "waveform_picture.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "bank_layout.hpp"

namespace content_report {
namespace {

constexpr int margin = 8;
constexpr int text_height = 16;
constexpr int wave_top = margin + text_height + 4;
constexpr int wave_height = 100;
constexpr int labels_top = wave_top + wave_height + 4;
constexpr std::uint8_t boundary_grey = 215, axis_grey = 160, wave_grey = 40;

int x_of_frame(std::size_t frame) {
    return margin + static_cast<int>(frame * waveform_pixels_per_second / syllables::sample_rate);
}

struct Label {
    std::string name;
    int x, row;
};

// Each name centred under its unit, on the first row where it clears the names before it;
// units are shorter than most names, so a few rows take them all.
std::vector<Label> place_labels(const NarrationFigures& figures, int& rows) {
    constexpr int most_rows = 4, gap = 4;
    std::vector<int> row_end(most_rows, 0);
    std::vector<Label> labels;
    rows = 1;
    for (const SpokenUnit& unit : figures.units) {
        const std::string name(syllables::units[unit.unit].name);
        const int middle = (x_of_frame(unit.first_frame) + x_of_frame(unit.first_frame + unit.frames)) / 2;
        const int x = std::max(0, middle - GreyRaster::text_width(name) / 2);
        int row = 0;
        while (row < most_rows && row_end[row] > x) ++row;
        if (row == most_rows)
            row = static_cast<int>(std::min_element(row_end.begin(), row_end.end()) - row_end.begin());
        row_end[row] = x + GreyRaster::text_width(name) + gap;
        rows = std::max(rows, row + 1);
        labels.push_back({name, x, row});
    }
    return labels;
}

}  // namespace

GreyRaster waveform_picture(const NarrationFigures& figures) {
    int rows = 1;
    const std::vector<Label> labels = place_labels(figures, rows);
    const int width = std::max(x_of_frame(figures.frames()), 320) + margin;
    GreyRaster picture(width, labels_top + rows * text_height + margin);

    for (const SpokenUnit& unit : figures.units)
        picture.fill(x_of_frame(unit.first_frame), wave_top, 1, wave_height, boundary_grey);
    picture.fill(x_of_frame(figures.frames()), wave_top, 1, wave_height, boundary_grey);
    const int middle = wave_top + wave_height / 2;
    picture.fill(margin, middle, x_of_frame(figures.frames()) - margin, 1, axis_grey);

    // Each column shows the loudest the sound gets in its stretch, up and down.
    for (int x = margin; x < x_of_frame(figures.frames()); ++x) {
        const std::size_t first =
            static_cast<std::size_t>(x - margin) * syllables::sample_rate / waveform_pixels_per_second;
        const std::size_t end = std::min(figures.frames(), static_cast<std::size_t>(x - margin + 1) *
                                                               syllables::sample_rate / waveform_pixels_per_second);
        int low = 0, high = 0;
        for (std::size_t frame = first; frame < end; ++frame) {
            const int mono = (figures.samples[2 * frame] + figures.samples[2 * frame + 1]) / 2;
            low = std::min(low, mono);
            high = std::max(high, mono);
        }
        const int top = middle - high * (wave_height / 2) / 32768, bottom = middle - low * (wave_height / 2) / 32768;
        if (bottom > top) picture.fill(x, top, 1, bottom - top + 1, wave_grey);
    }

    for (int second = 0; x_of_frame(second * syllables::sample_rate) <= x_of_frame(figures.frames()); ++second) {
        const int x = x_of_frame(second * syllables::sample_rate);
        picture.fill(x, wave_top - 4, 1, 4, black);
        picture.text(x + 2, margin, std::to_string(second) + " s");
    }
    for (const Label& label : labels) picture.text(label.x, labels_top + label.row * text_height, label.name);
    return picture;
}

}  // namespace content_report
