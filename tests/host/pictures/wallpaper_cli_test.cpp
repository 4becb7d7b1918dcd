// `wallpaper` as a content author uses it: pictures made here as PNG and JPEG go in, the
// kiosk's BMP comes out, read back through the board's format.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bmp4_file.hpp"
#include "png_codec.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A picture to feed in: `channels` bytes per pixel, rows from the top.
struct Raster {
    int width, height, channels;
    Bytes pixels;
};

Raster make_raster(int width, int height, int channels,
                   const std::function<std::vector<std::uint8_t>(int, int)>& pixel) {
    Raster raster{width, height, channels, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (std::uint8_t byte : pixel(x, y)) raster.pixels.push_back(byte);
    return raster;
}

Bytes png_of(const Raster& raster) {
    return wallpaper::encode_png(raster.width, raster.height, raster.channels, raster.pixels);
}

// An EXIF segment (APP1) that holds only the orientation tag, in little-endian TIFF form.
std::vector<std::uint8_t> exif_orientation_segment(std::uint16_t orientation) {
    return {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42,
            0,    8,    0,   0,   0,  // TIFF header, IFD0 at 8
            1,    0,                  // one entry
            0x12, 0x01, 3,   0,   1, 0, 0,   0,   static_cast<std::uint8_t>(orientation),
            0,    0,    0,        // 0x0112 SHORT
            0,    0,    0,   0};  // no next IFD
}

Bytes jpeg_of(const Raster& raster, int quality = 95, std::optional<std::uint16_t> orientation = std::nullopt) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &memory, &size);
    jpeg.image_width = static_cast<JDIMENSION>(raster.width);
    jpeg.image_height = static_cast<JDIMENSION>(raster.height);
    jpeg.input_components = raster.channels;
    jpeg.in_color_space = raster.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    if (orientation) {
        const std::vector<std::uint8_t> exif = exif_orientation_segment(*orientation);
        jpeg_write_marker(&jpeg, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(raster.pixels.data()) +
                       std::size_t{jpeg.next_scanline} * raster.width * raster.channels;
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    Bytes file(memory, memory + size);
    std::free(memory);
    return file;
}

struct Outcome {
    int status;
    std::string out, err;
};

std::string quoted(const std::string& arg) {
    std::string text = "'";
    for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

class Wallpaper : public testing::Test {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = fs::temp_directory_path() / ("wallpaper_test_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(const std::string& name) const { return folder_ / name; }

    Outcome run(const std::vector<std::string>& args) const {
        std::string command = quoted(WALLPAPER_PROGRAM);
        for (const std::string& arg : args) command += " " + quoted(arg);
        command += " >" + quoted(file("stdout").string()) + " 2>" + quoted(file("stderr").string());
        const int status = std::system(command.c_str());
        const Bytes out = contents(file("stdout")), err = contents(file("stderr"));
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
                std::string(err.begin(), err.end())};
    }

    // Converts `input` (already written) and reads the result as the board would.
    bmp4::Picture converted(const fs::path& input) const {
        const fs::path output = file("out.bmp");
        const Outcome outcome = run({input.string(), output.string()});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        std::string problem;
        const auto picture = bmp4::decode(contents(output), problem);
        if (!picture) ADD_FAILURE() << problem;
        return picture.value_or(bmp4::Picture{});
    }

private:
    fs::path folder_;
};

// The mean level of a column, over all rows.
double column_mean(const bmp4::Picture& picture, int x) {
    double sum = 0;
    for (int y = 0; y < bmp4::height; ++y) sum += picture.at(x, y);
    return sum / bmp4::height;
}

// Rounding each pixel to the nearest level would miss by up to half a level over whole runs of
// columns; error diffusion keeps the mean of every few columns close to the grey they stand for.
TEST_F(Wallpaper, GradientKeepsItsMeanGreyAcrossTheScreen) {
    const auto ramp_value = [](int x) { return static_cast<std::uint8_t>(std::lround(x * 255.0 / 319)); };
    const Raster ramp = make_raster(320, 240, 1, [&](int x, int) { return std::vector<std::uint8_t>{ramp_value(x)}; });
    struct Case {
        const char* name;
        Bytes file;
        double tolerance;  // in levels; JPEG adds its own small error
    };
    constexpr int window = 4;  // columns; neighbouring columns share out each other's error
    for (const Case& format : {Case{"ramp.png", png_of(ramp), 0.06}, Case{"ramp.jpg", jpeg_of(ramp), 0.1}}) {
        write(file(format.name), format.file);
        const bmp4::Picture picture = converted(file(format.name));
        double worst = 0, total = 0;
        for (int x0 = 0; x0 < bmp4::width; x0 += window) {
            double error = 0;
            for (int x = x0; x < x0 + window; ++x) error += (column_mean(picture, x) - ramp_value(x) / 17.0) / window;
            worst = std::max(worst, std::abs(error));
            total += error * window / bmp4::width;
        }
        EXPECT_LT(worst, format.tolerance) << format.name;
        EXPECT_LT(std::abs(total), 0.02) << format.name << ": the mean grey of the whole picture";
    }
}

TEST_F(Wallpaper, SharpEdgeStaysSharpWhenEnlarged) {
    // Half black, half white at half the screen's size: every screen pixel comes from one source
    // pixel, so no grey may appear between the two halves.
    write(file("edge.png"), png_of(make_raster(160, 120, 1, [](int x, int) {
              return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x < 80 ? 0 : 255)};
          })));
    const bmp4::Picture picture = converted(file("edge.png"));
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x)
            ASSERT_EQ(picture.at(x, y), x < 160 ? bmp4::black : bmp4::white) << x << ", " << y;
}

TEST_F(Wallpaper, ColoursBecomeTheirLuma) {
    // Bands of pure red, green and blue: luma 0.299, 0.587 and 0.114 of white.
    write(file("bands.png"), png_of(make_raster(320, 240, 3, [](int x, int) {
              return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x < 106 ? 255 : 0),
                                               static_cast<std::uint8_t>(x >= 106 && x < 213 ? 255 : 0),
                                               static_cast<std::uint8_t>(x >= 213 ? 255 : 0)};
          })));
    const bmp4::Picture picture = converted(file("bands.png"));
    const auto band_mean = [&](int from, int to) {
        double sum = 0;
        for (int x = from; x < to; ++x) sum += column_mean(picture, x);
        return sum / (to - from);
    };
    EXPECT_NEAR(band_mean(4, 102), 0.299 * 15, 0.1) << "red";
    EXPECT_NEAR(band_mean(110, 209), 0.587 * 15, 0.1) << "green";
    EXPECT_NEAR(band_mean(217, 316), 0.114 * 15, 0.1) << "blue";
}

TEST_F(Wallpaper, TransparentPartsLieOnWhite) {
    write(file("half.png"), png_of(make_raster(320, 240, 4, [](int x, int) {
              return std::vector<std::uint8_t>{0, 0, 0, static_cast<std::uint8_t>(x < 160 ? 0 : 255)};
          })));
    const bmp4::Picture picture = converted(file("half.png"));
    EXPECT_EQ(picture.at(10, 100), bmp4::white);
    EXPECT_EQ(picture.at(300, 100), bmp4::black);
}

struct Fit {
    int width, height;
    int x, y, shown_width, shown_height;  // where the picture must land
};

void PrintTo(const Fit& fit, std::ostream* out) { *out << fit.width << " x " << fit.height; }

class WallpaperFit : public Wallpaper, public testing::WithParamInterface<Fit> {};

TEST_P(WallpaperFit, KeepsProportionsCentredOnWhite) {
    const Fit& fit = GetParam();
    write(file("black.png"),
          png_of(make_raster(fit.width, fit.height, 1, [](int, int) { return std::vector<std::uint8_t>{0}; })));
    const bmp4::Picture picture = converted(file("black.png"));
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x) {
            const bool inside = x >= fit.x && x < fit.x + fit.shown_width && y >= fit.y && y < fit.y + fit.shown_height;
            ASSERT_EQ(picture.at(x, y), inside ? bmp4::black : bmp4::white) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WallpaperFit,
                         testing::Values(Fit{640, 240, 0, 60, 320, 120},   // wide: bands above and below
                                         Fit{100, 300, 120, 0, 80, 240},   // tall: bands at the sides
                                         Fit{32, 24, 0, 0, 320, 240},      // small: enlarged to fill
                                         Fit{4000, 3000, 0, 0, 320, 240},  // a photo: shrunk to fill
                                         Fit{1000, 10, 0, 118, 320, 3},    // a strip: at least a few rows
                                         Fit{1, 1, 40, 0, 240, 240}),      // one pixel: a square
                         [](const testing::TestParamInfo<Fit>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(Wallpaper, TellsFormatsApartByContentNotName) {
    const Raster grey = make_raster(64, 48, 1, [](int, int) { return std::vector<std::uint8_t>{0}; });
    write(file("really_a_png.jpg"), png_of(grey));
    write(file("really_a_jpeg.png"), jpeg_of(grey));
    EXPECT_EQ(converted(file("really_a_png.jpg")).at(160, 120), bmp4::black);
    EXPECT_EQ(converted(file("really_a_jpeg.png")).at(160, 120), bmp4::black);
}

struct BadInput {
    const char* what;
    std::function<void(const fs::path& input)> make;  // writes the input, or leaves it missing
    int status;
    const char* message;  // part of the one-line message, besides the file's name
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.what; }

class WallpaperRefuses : public Wallpaper, public testing::WithParamInterface<BadInput> {};

const Raster small_grey = make_raster(
    40, 30, 1, [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 6 + y)}; });

Bytes with(Bytes file, std::size_t at, std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
}

std::size_t sof_height_at(const Bytes& jpeg) {
    for (std::size_t k = 2; k + 1 < jpeg.size(); ++k)
        if (jpeg[k] == 0xFF && jpeg[k + 1] == 0xC0) return k + 5;
    return 0;
}

TEST_P(WallpaperRefuses, WithOneLineNamingTheFile) {
    const fs::path input = file("picture.in"), output = file("out.bmp");
    GetParam().make(input);
    const Outcome outcome = run({input.string(), output.string()});
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(input.string()), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WallpaperRefuses,
    testing::Values(BadInput{"missing", [](const fs::path&) {}, 2, "cannot open"},
                    BadInput{"folder", [](const fs::path& in) { fs::create_directory(in); }, 2, "is a folder"},
                    BadInput{"empty", [](const fs::path& in) { write(in, {}); }, 2, "is empty"},
                    BadInput{"text",
                             [](const fs::path& in) {
                                 write(in, {'h', 'e', 'l', 'l', 'o', '\n'});
                             },
                             2, "neither a PNG nor a JPEG"},
                    BadInput{"kiosk_picture", [](const fs::path& in) { write(in, bmp4::encode(bmp4::Picture{})); }, 2,
                             "in the kiosk's format already"},
                    BadInput{"gif",
                             [](const fs::path& in) {
                                 write(in, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0});
                             },
                             2, "is a GIF picture"},
                    BadInput{"truncated_png",
                             [](const fs::path& in) {
                                 Bytes png = png_of(small_grey);
                                 png.resize(png.size() / 2);
                                 write(in, png);
                             },
                             2, "PNG data is damaged"},
                    BadInput{"truncated_jpeg",
                             [](const fs::path& in) {
                                 Bytes jpeg = jpeg_of(small_grey);
                                 jpeg.resize(jpeg.size() * 2 / 3);
                                 write(in, jpeg);
                             },
                             2, "JPEG data is damaged"},
                    BadInput{"png_without_pixels",
                             [](const fs::path& in) {
                                 write(in, with(png_of(small_grey), 16, {0, 0, 0, 0}));
                             },
                             2, "has no pixels (0 x 30)"},
                    BadInput{"jpeg_without_pixels",
                             [](const fs::path& in) {
                                 const Bytes jpeg = jpeg_of(small_grey);
                                 write(in, with(jpeg, sof_height_at(jpeg), {0, 0}));
                             },
                             2, "has no pixels (40 x 0)"},
                    BadInput{"png_too_large",
                             [](const fs::path& in) {
                                 write(in, with(png_of(small_grey), 16, {0, 0, 0x27, 0x11, 0, 0, 0x27, 0x11}));
                             },
                             2, "scale it down first"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.what); });

// A camera's photo, stored as the sensor saw it, comes out the way up its EXIF orientation
// says. The photo is wide with a black top-left quarter; the screen quarter that turns out
// darkest is where that corner went.
TEST_F(Wallpaper, TurnsAPhotoUprightAsItsExifOrientationSays) {
    const Raster photo = make_raster(200, 100, 3, [](int x, int y) {
        const std::uint8_t level = x < 100 && y < 50 ? 0 : 255;
        return std::vector<std::uint8_t>{level, level, level};
    });
    struct Case {
        std::uint16_t orientation;
        const char* corner;  // where the black quarter shows: "top-left", ...
        bool tall;           // the upright picture stands on its short side
    };
    const Case cases[] = {
        {1, "top-left", false}, {2, "top-right", false}, {3, "bottom-right", false}, {4, "bottom-left", false},
        {5, "top-left", true},  {6, "top-right", true},  {7, "bottom-right", true},  {8, "bottom-left", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        write(file("photo.jpg"), jpeg_of(photo, 95, c.orientation));
        const bmp4::Picture shown = converted(file("photo.jpg"));
        const std::string names[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};
        double darkest = 1e9;
        std::string corner;
        for (int q = 0; q < 4; ++q) {
            double sum = 0;
            for (int y = (q / 2) * 120; y < (q / 2 + 1) * 120; ++y)
                for (int x = (q % 2) * 160; x < (q % 2 + 1) * 160; ++x) sum += shown.at(x, y);
            if (sum < darkest) {
                darkest = sum;
                corner = names[q];
            }
        }
        EXPECT_EQ(corner, c.corner);
        // The black quarter is as wide as it is tall again when the picture lies, half as wide standing.
        int left = 320, right = -1, top = 240, bottom = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (shown.at(x, y) == bmp4::black) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_EQ(right - left < bottom - top, c.tall) << right - left + 1 << " x " << bottom - top + 1;
    }
}

TEST_F(Wallpaper, WritesOnlyAFileNamedBmp) {
    write(file("fine.png"), png_of(small_grey));
    for (const char* name : {"out.png", "out.jpg", "out"}) {
        const Outcome outcome = run({file("fine.png").string(), file(name).string()});
        EXPECT_EQ(outcome.status, 2) << name;
        EXPECT_NE(outcome.err.find("name the file to write with .bmp"), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(file(name))) << name;
    }
    EXPECT_EQ(run({file("fine.png").string(), file("OUT.BMP").string()}).status, 0);
}

TEST_F(Wallpaper, SaysWhenTheOutputCannotBeWritten) {
    write(file("fine.png"), png_of(small_grey));
    const fs::path output = file("no/such/folder/out.bmp");
    const Outcome outcome = run({file("fine.png").string(), output.string()});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("check that the folder exists"), std::string::npos) << outcome.err;
}

TEST_F(Wallpaper, RefusesToWriteOverItsInput) {
    write(file("photo.png"), png_of(small_grey));
    const Outcome outcome = run({file("photo.png").string(), file("photo.png").string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("is the picture itself"), std::string::npos) << outcome.err;
    EXPECT_EQ(contents(file("photo.png")), png_of(small_grey));
}

TEST_F(Wallpaper, ExplainsItsUse) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: wallpaper IN OUT.bmp"), std::string::npos);
    const Outcome wrong = run({"only_one_argument.png"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("wallpaper IN OUT.bmp"), std::string::npos) << wrong.err;
}

}  // namespace
