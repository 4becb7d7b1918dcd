#include "front/control/screen_text.hpp"

#include "board/board.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace emu {
namespace {

constexpr int W = Picture::kWidth, H = Picture::kHeight;

// Ink (any level but white) of every pixel, row by row.
std::vector<std::uint8_t> ink_of(const Picture& picture) {
    std::vector<std::uint8_t> ink(picture.levels.size());
    for (std::size_t i = 0; i < ink.size(); ++i) ink[i] = picture.levels[i] != 0;
    return ink;
}

bool fits(TextPlace p, int cells) {
    return p.x >= 0 && p.y >= 0 && p.x + cells * ScreenFont::kWidth * p.scale <= W &&
           p.y + ScreenFont::kHeight * p.scale <= H;
}

// A glyph at one size as the pixels it inks and those it leaves white, as offsets from its
// cell's top-left pixel on the screen.
struct GlyphPixels {
    std::vector<int> ink, paper;
    template <typename Rows>
    GlyphPixels(const Rows& rows, int scale) {
        for (int r = 0; r < ScreenFont::kHeight * scale; ++r)
            for (int c = 0; c < ScreenFont::kWidth * scale; ++c)
                (rows[static_cast<std::size_t>(r / scale)] & (0x80 >> (c / scale)) ? ink : paper).push_back(r * W + c);
    }
    // Ink is looked at first: on white or on a picture most places fail at their first pixel.
    bool at(const std::vector<std::uint8_t>& screen_ink, int x, int y) const {
        const std::uint8_t* cell = &screen_ink[static_cast<std::size_t>(y * W + x)];
        for (int offset : ink)
            if (!cell[offset]) return false;
        for (int offset : paper)
            if (cell[offset]) return false;
        return true;
    }
};

// Ink counts over rectangles in constant time, to skip blank cells when reading a whole screen.
class InkSums {
public:
    explicit InkSums(const std::vector<std::uint8_t>& ink) : sums_((W + 1) * (H + 1)) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                at(x + 1, y + 1) = ink[static_cast<std::size_t>(y * W + x)] + at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
    unsigned count(int x, int y, int w, int h) const {
        return at(x + w, y + h) - at(x, y + h) - at(x + w, y) + at(x, y);
    }

private:
    unsigned& at(int x, int y) { return sums_[static_cast<std::size_t>(y * (W + 1) + x)]; }
    unsigned at(int x, int y) const { return sums_[static_cast<std::size_t>(y * (W + 1) + x)]; }
    std::vector<unsigned> sums_;
};

}  // namespace

ScreenFont::ScreenFont(std::span<const std::uint8_t, kBytes> glyphs) {
    std::copy(glyphs.begin(), glyphs.end(), glyphs_.begin());
    for (unsigned code = 0; code < 256; ++code) {
        Rows rows = glyph(static_cast<unsigned char>(code));
        if (std::any_of(rows.begin(), rows.end(), [](std::uint8_t b) { return b != 0; }))
            codes_[rows] = static_cast<char>(code);  // a later code wins: ñ over Ñ
    }
}

ScreenFont ScreenFont::of(const Board& board) {
    // From the image itself, not from SDRAM: booting from its flash, the board holds the font
    // only once the boot program has unpacked the image, and a reader made at power-on must
    // read the screen the kiosk draws later.
    const auto bytes = board.image() ? board.image()->contents(board.symbol("font"), kBytes) : std::nullopt;
    if (!bytes) throw std::runtime_error("the image holds no font the screen's text can be read with");
    return ScreenFont(std::span<const std::uint8_t, kBytes>(bytes->data(), kBytes));
}

ScreenFont::Rows ScreenFont::glyph(unsigned char code) const {
    Rows rows;
    std::memcpy(rows.data(), &glyphs_[code * kHeight], kHeight);
    return rows;
}

char ScreenFont::read_cell(const std::vector<std::uint8_t>& ink, TextPlace cell) const {
    if (!fits(cell, 1)) return kUnreadableCell;
    // Each font pixel is a block of scale x scale pixels, all ink or all paper.
    const int s = cell.scale;
    Rows rows{};
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            int inked = 0;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx)
                    inked += ink[static_cast<std::size_t>((cell.y + r * s + dy) * W + cell.x + c * s + dx)];
            if (inked == s * s)
                rows[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(rows[static_cast<std::size_t>(r)] | 0x80 >> c);
            else if (inked != 0) return kUnreadableCell;
        }
    if (rows == Rows{}) return ' ';
    auto found = codes_.find(rows);
    return found == codes_.end() ? kUnreadableCell : found->second;
}

std::string ScreenFont::read(const Picture& picture, TextPlace place, int count) const {
    const std::vector<std::uint8_t> ink = ink_of(picture);
    std::string text;
    for (int i = 0; i < count; ++i)
        text.push_back(read_cell(ink, {place.x + i * kWidth * place.scale, place.y, place.scale}));
    return text;
}

bool ScreenFont::shows(const Picture& picture, TextPlace place, std::string_view latin1) const {
    if (!fits(place, static_cast<int>(latin1.size()))) return false;
    const std::vector<std::uint8_t> ink = ink_of(picture);
    for (std::size_t i = 0; i < latin1.size(); ++i)
        if (!GlyphPixels(glyph(static_cast<unsigned char>(latin1[i])), place.scale)
                 .at(ink, place.x + static_cast<int>(i) * kWidth * place.scale, place.y))
            return false;
    return true;
}

std::vector<TextPlace> ScreenFont::find(const Picture& picture, std::string_view latin1, int scale) const {
    std::vector<TextPlace> places;
    if (latin1.empty()) return places;
    const std::vector<std::uint8_t> ink = ink_of(picture);
    std::vector<GlyphPixels> cells;
    for (char c : latin1) cells.emplace_back(glyph(static_cast<unsigned char>(c)), scale);
    const int step = kWidth * scale;
    for (int y = 0; y + kHeight * scale <= H; ++y)
        for (int x = 0; x + static_cast<int>(cells.size()) * step <= W; ++x) {
            bool all = true;
            for (std::size_t i = 0; i < cells.size() && all; ++i)
                all = cells[i].at(ink, x + static_cast<int>(i) * step, y);
            if (all) places.push_back({x, y, scale});
        }
    return places;
}

std::vector<TextRun> ScreenFont::read_screen(const Picture& picture) const {
    const std::vector<std::uint8_t> ink = ink_of(picture);
    const InkSums sums(ink);
    std::vector<std::uint8_t> covered(ink.size());
    struct Cell {
        TextPlace place;
        char code;
    };
    std::vector<Cell> cells;
    for (int scale : {2, 1}) {
        const int w = kWidth * scale, h = kHeight * scale;
        for (int y = 0; y + h <= H; ++y)
            for (int x = 0; x + w <= W; ++x) {
                if (covered[static_cast<std::size_t>(y * W + x)] || sums.count(x, y, w, h) == 0) continue;
                const char code = read_cell(ink, {x, y, scale});
                if (code == kUnreadableCell) continue;
                cells.push_back({{x, y, scale}, code});
                // The ink of a cell found belongs to it: no other cell is read inside it.
                for (int dy = -h + 1; dy < h; ++dy)
                    for (int dx = -w + 1; dx < w; ++dx)
                        if (y + dy >= 0 && y + dy < H && x + dx >= 0 && x + dx < W)
                            covered[static_cast<std::size_t>((y + dy) * W + x + dx)] = 1;
            }
    }
    // Cells of one size on one row make a run while at most three blank cells part them.
    std::vector<TextRun> runs;
    for (const Cell& cell : cells) {
        const int w = kWidth * cell.place.scale, h = kHeight * cell.place.scale;
        auto run = std::find_if(runs.begin(), runs.end(), [&](const TextRun& r) {
            const int end = r.place.x + static_cast<int>(r.text.size()) * w;
            if (r.place.y != cell.place.y || r.place.scale != cell.place.scale || cell.place.x < end ||
                (cell.place.x - end) % w != 0 || (cell.place.x - end) / w > 3)
                return false;
            for (int x = end; x < cell.place.x; x += w)
                if (sums.count(x, cell.place.y, w, h) != 0) return false;
            return true;
        });
        if (run == runs.end()) {
            runs.push_back({cell.place, std::string(1, cell.code)});
            continue;
        }
        const int end = run->place.x + static_cast<int>(run->text.size()) * w;
        run->text.append(static_cast<std::size_t>((cell.place.x - end) / w), ' ');
        run->text.push_back(cell.code);
    }
    std::sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
        return std::pair(a.place.y, a.place.x) < std::pair(b.place.y, b.place.x);
    });
    return runs;
}

std::string screen_text_utf8(std::string_view latin1) {
    std::string out;
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == kUnreadableCell) out += "\u2592";
        else if (byte < 0x80) out.push_back(c);
        else {
            out.push_back(static_cast<char>(0xC0 | byte >> 6));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

std::string describe_place(TextPlace place) {
    return std::to_string(place.x) + "," + std::to_string(place.y) + (place.scale == 2 ? " double" : "");
}

std::string describe_screen(const std::vector<TextRun>& runs, const std::string& indent) {
    if (runs.empty()) return indent + "(no text)";
    std::string out;
    for (const TextRun& run : runs)
        out +=
            (out.empty() ? "" : "\n") + indent + describe_place(run.place) + " \"" + screen_text_utf8(run.text) + "\"";
    return out;
}

}  // namespace emu
