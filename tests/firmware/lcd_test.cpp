// The display driver on the real image: the controller's set-up, the frame buffer's packing,
// pixels, lines and boxes with their clipping, wallpapers and their checks, and a test
// pattern whose screenshot must match the picture worked out here, pixel for pixel.
#include "display_fixture.hpp"
#include "front/files/panel_png.hpp"

#include <cstdio>
#include <functional>

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

using LcdTest = DisplayTest;

// Calls the firmware's lcd functions on the emulated board and compares the frame buffer, the
// panel's picture or both with a screen worked out in the test. The buffer keeps two pixels to a
// byte in rows of 160 bytes; in_buffer gives its levels, while the panel shows them only after
// lcd_on. Drawing tests describe the wanted ink as rectangles and text in an ExpectedScreen, and
// the list of differences must be empty. Wallpaper tests build a BMP with make_bitmap, place it in
// a picture slot and run the copy under a watchpoint behind that slot. Buffers are filled with a
// telltale value first, so that a byte the firmware failed to write shows up.
TEST_F(LcdTest, InitProgramsTheScanOfTheBufferAndOnOffOnlySwitchIt) {
    struct Register {
        std::uint32_t address, value;
    };
    // The start and end addresses are worked out from where the buffer lies, and the registers
    // hold them halved. LCDCON1 is expected with bit 0 clear, as the display is still off; lcd_on
    // turns 0x1C020 into 0x1C021 and lcd_off turns it back.
    const Register registers[] = {
        {PCOND, 0xAAAA},
        {PUPD, 0xFF},
        {DITHMODE, 0x12210},
        {DP1_2, 0xA5A5},
        {DP4_7, 0xBA5DA65},
        {DP3_5, 0xA5A5F},
        {DP2_3, 0xD6B},
        {DP5_7, 0xEB7B5ED},
        {DP3_4, 0x7DBE},
        {DP4_5, 0x7EBDF},
        {DP6_7, 0x7FDFBFE},
        {REDLUT, 0},
        {GREENLUT, 0},
        {BLUELUT, 0},
        {LCDCON2, 0x13CEF},
        {LCDCON3, 0},
        {LCDSADDR1, (2u << 27) | (buffer >> 1)},  // MODESEL 2: 16 greys
        {LCDSADDR2, 0x20000000 | (((buffer + kBufferBytes) & 0x3FFFFF) >> 1)},
        {LCDSADDR3, 0x50},
        {LCDCON1, 0x1C020},
    };
    for (const Register& r : registers) EXPECT_EQ(peek32(r.address), r.value) << std::hex << "register 0x" << r.address;
    EXPECT_EQ(buffer % 4, 0u) << "the buffer is word-aligned";
    EXPECT_TRUE(peek32(CLKCON) & (1u << 6)) << "the LCD block's clock is on";
    EXPECT_EQ(call("lcd_status"), 0u);

    // A pattern other than blank shows whether lcd_init or lcd_on clears the buffer: the high half
    // of 0x5A must still read as 5 at pixel (0, 0).
    fill_buffer(0x5A);
    call("lcd_init");
    call("lcd_on");
    EXPECT_EQ(call("lcd_status"), 1u);
    EXPECT_EQ(peek32(LCDCON1), 0x1C021u);
    EXPECT_EQ(board->panel().levels, in_buffer()) << "the panel shows the buffer";
    EXPECT_EQ(at(in_buffer(), 0, 0), 5) << "neither init nor on touches the buffer";
    call("lcd_off");
    EXPECT_EQ(call("lcd_status"), 0u);
    EXPECT_EQ(peek32(LCDCON1), 0x1C020u);
    EXPECT_EQ(board->panel(), emu::Picture{}) << "a display switched off is blank";
    // The streamed text is evaluated only on failure, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(board->diagnostics.warnings().empty()) << board->diagnostics.warnings().front();
}

TEST_F(LcdTest, PixelsArePackedTwoToAByteEvenColumnHigh) {
    fill_buffer(0xA7);
    call("lcd_clear");
    // An assertion that stops the test, since a failed clear could otherwise report 38400 bytes
    // one by one.
    for (std::uint32_t i = 0; i < kBufferBytes; ++i) ASSERT_EQ(bytes()[i], 0) << "byte " << i << " after lcd_clear";
    EXPECT_EQ(call("lcd_getpixel", {319, 239}), WHITE);

    // WHITE is 0 and BLACK is 15, so the even column gives 0xF0 and its odd neighbour completes
    // 0xFF.
    call("lcd_putpixel", {0, 0, BLACK});
    EXPECT_EQ(bytes()[0], 0xF0);
    call("lcd_putpixel", {1, 0, BLACK});
    EXPECT_EQ(bytes()[0], 0xFF);
    call("lcd_putpixel", {319, 239, BLACK});
    EXPECT_EQ(bytes()[kBufferBytes - 1], 0x0F);
    EXPECT_EQ(bytes()[kBufferBytes - 2], 0x00);

    call("lcd_putpixel", {100, 50, LIGHTGRAY});
    call("lcd_putpixel", {101, 50, DARKGRAY});
    EXPECT_EQ(call("lcd_getpixel", {100, 50}), LIGHTGRAY);
    EXPECT_EQ(call("lcd_getpixel", {101, 50}), DARKGRAY);
    // Pixel (x, y) lies in byte y * 160 + x / 2, here 8050 for both columns 100 and 101. LIGHTGRAY
    // is 5 in the high half, DARKGRAY is 0xA in the low half.
    EXPECT_EQ(bytes()[50 * 160 + 50], 0x5A);
    // White is 0, so this works only if the old half-byte is cleared before the new one is put in;
    // combining with OR alone would leave DARKGRAY there.
    call("lcd_putpixel", {101, 50, WHITE});
    EXPECT_EQ(call("lcd_getpixel", {100, 50}), LIGHTGRAY) << "the other pixel of the byte stays";

    call("lcd_on");
    emu::Picture panel = board->panel();
    EXPECT_EQ(panel.level(0, 0), BLACK);
    EXPECT_EQ(panel.level(319, 239), BLACK);
    EXPECT_EQ(panel.level(100, 50), LIGHTGRAY);
    // Column 318 shares its byte with the black pixel at 319 and must not have been touched.
    EXPECT_EQ(panel.level(318, 239), WHITE);
}

// One case per call on a cleared screen; the rectangles are what it must ink, nothing else.
struct DrawCase {
    const char* what;
    const char* operation;
    // In the firmware's parameter order: x0, x1, y for a horizontal line, y0, y1, x for a vertical
    // one, x0, y0, x1, y1 for a box, then colour and width for all three. The rectangles below
    // always go x0, y0, x1, y1.
    std::vector<std::uint32_t> args;
    std::vector<std::array<int, 5>> rects;  // x0, y0, x1, y1, colour
};

TEST_F(LcdTest, LinesAndBoxesInkExactlyTheirPixels) {
    // An empty list of rectangles means that the call must leave the screen blank. Thickness grows
    // down for horizontal lines, right for vertical ones and inwards for boxes, so a box four
    // columns wide is full after two rings. The 65535 cases also guard the arithmetic: 238 + 65535
    // does not fit in 16 bits, and a wrapped sum would put the end in the wrong place.
    const DrawCase cases[] = {
        {"reversed line", "lcd_draw_hline", {10, 5, 7, BLACK, 1}, {}},
        {"three rows thick", "lcd_draw_hline", {0, 319, 0, BLACK, 3}, {{0, 0, 319, 2, BLACK}}},
        {"width 0", "lcd_draw_hline", {5, 9, 100, BLACK, 0}, {}},
        {"vertical, thickens right", "lcd_draw_vline", {20, 30, 7, LIGHTGRAY, 2}, {{7, 20, 8, 30, LIGHTGRAY}}},
        {"vertical width 0", "lcd_draw_vline", {20, 30, 7, BLACK, 0}, {}},
        {"two outer rings",
         "lcd_draw_box",
         {0, 0, 319, 239, BLACK, 2},
         {{0, 0, 319, 1, BLACK}, {0, 238, 319, 239, BLACK}, {0, 0, 1, 239, BLACK}, {318, 0, 319, 239, BLACK}}},
        {"box width 0", "lcd_draw_box", {10, 10, 20, 20, BLACK, 0}, {}},
        {"rings past the centre draw nothing more", "lcd_draw_box", {0, 0, 1, 1, BLACK, 3}, {{0, 0, 1, 1, BLACK}}},
        {"thin tall box fills", "lcd_draw_box", {100, 50, 103, 200, DARKGRAY, 5}, {{100, 50, 103, 200, DARKGRAY}}},
        {"colour masked to 4 bits", "lcd_draw_hline", {0, 3, 5, 0x1A, 1}, {{0, 5, 3, 5, DARKGRAY}}},
        // Off the screen: the visible part is drawn, nothing wraps to another row or edge.
        {"line off the right and bottom",
         "lcd_draw_hline",
         {300, 65535, 238, BLACK, 65535},
         {{300, 238, 319, 239, BLACK}}},
        {"vline off the bottom and right",
         "lcd_draw_vline",
         {230, 65535, 318, BLACK, 65535},
         {{318, 230, 319, 239, BLACK}}},
        {"box off the screen",
         "lcd_draw_box",
         {310, 230, 65535, 65535, BLACK, 2},
         {{310, 230, 319, 231, BLACK}, {310, 230, 311, 239, BLACK}}},
        {"pixel off the screen", "lcd_putpixel", {320, 0, BLACK}, {}},
        {"pixel below the screen", "lcd_putpixel", {0, 240, BLACK}, {}},
    };
    // Copies of the 128 bytes on either side of the buffer, in that order, taken before and after
    // all the cases, reveal a stray write that the screen comparison cannot see.
    std::vector<std::uint8_t> before(256), after(256);
    std::memcpy(before.data(), board->cpu.host_pointer(buffer - 128, 128), 128);
    std::memcpy(before.data() + 128, board->cpu.host_pointer(buffer + kBufferBytes, 128), 128);
    for (const DrawCase& c : cases) {
        // Each expected screen starts blank, so the buffer must too.
        call("lcd_clear");
        call_args(c.operation, c.args);
        ExpectedScreen want;
        for (const auto& r : c.rects) want.rect(r[0], r[1], r[2], r[3], r[4]);
        EXPECT_EQ(differences(in_buffer(), want.levels), "") << c.what;
    }
    std::memcpy(after.data(), board->cpu.host_pointer(buffer - 128, 128), 128);
    std::memcpy(after.data() + 128, board->cpu.host_pointer(buffer + kBufferBytes, 128), 128);
    EXPECT_EQ(before, after) << "nothing around the frame buffer changed";
}

// A 4-bit bottom-up BMP as the converter writes it, with a field to spoil per case.
struct Bitmap {
    // 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes: 54 + 64 = 118.
    std::uint32_t offset = 118;
    char signature = 'M';
    std::uint32_t header = 40, width = 320, height = 240, compression = 0;
    std::uint16_t bits = 4;
};

// The value changes with both row and column, so a shifted, repeated or flipped row does not
// match. Row 1, byte 2 gives 7 + 2 = 9. The very first byte is 0x0F so that one pair holds both a
// black and a white pixel.
constexpr std::uint8_t source_byte(std::uint32_t row, std::uint32_t x) {  // row 0 = the bottom one
    return row == 0 && x == 0 ? 0x0F : static_cast<std::uint8_t>(row * 7 + x);
}

// Writes headers, palette and pixel data from the fields, spoiled or not. The result is never
// longer than a slot, and where the pixel data would not fit, the 0xEE filler stays in its place.
std::vector<std::uint8_t> make_bitmap(const Bitmap& b) {
    // Summed in 64 bits because one case uses an offset of 0xFFFFFFF0, whose end would wrap to
    // 38384 in 32 bits. The lower bound of 54 keeps room for the headers whatever the offset.
    std::uint64_t end = std::uint64_t{std::max<std::uint32_t>(b.offset, 54)} + kBufferBytes;
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(end, emu::kPictureSlots.slot_bytes),
                                    0xEE);  // no more than the slot
    // BMP fields are little-endian and several sit at unaligned offsets, such as 2 and 10, so they
    // are written byte by byte.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = static_cast<std::uint8_t>(b.signature);
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, b.offset);
    put32(14, b.header);
    put32(18, b.width);
    put32(22, b.height);
    bytes[26] = 1;
    bytes[28] = static_cast<std::uint8_t>(b.bits);
    bytes[29] = static_cast<std::uint8_t>(b.bits >> 8);
    put32(30, b.compression);
    // The second condition keeps the palette out of the pixel data when the offset is small. Entry
    // i gets the grey i * 17, from 0 for black to 255 for white.
    for (std::uint32_t i = 0; i < 16 && 54 + 4 * i + 3 < b.offset; ++i)  // the black-to-white ramp
        for (int c = 0; c < 3; ++c) bytes[54 + 4 * i + c] = static_cast<std::uint8_t>(i * 17);
    // Skipped when the data would run past the slot; the firmware has to refuse such a picture
    // from its header.
    if (end <= bytes.size())
        for (std::uint32_t row = 0; row < 240; ++row)
            for (std::uint32_t x = 0; x < 160; ++x) bytes[b.offset + row * 160 + x] = source_byte(row, x);
    return bytes;
}

class WallpaperTest : public DisplayTest {
protected:
    // The picture at `address`; reads past its 64 KB are caught by a watchpoint.
    void put_wallpaper(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        // Limited to one slot, so the copy into board memory does not spill into the area watched
        // for reads.
        std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(bytes.size()), emu::kPictureSlots.slot_bytes);
        std::memcpy(board->cpu.host_pointer(address, n), bytes.data(), n);
        read_past_slot = false;
        // Starts at the first byte after the 64 KB and is as long as a whole frame. It is counted
        // from `address`, so it moves along when the picture sits at an odd one.
        emu::Cpu::Watchpoint past{address + emu::kPictureSlots.slot_bytes, kBufferBytes, true, false};
        board->cpu.add_watchpoint(past);
        board->cpu.debugger.connect([this](emu::Cpu::DebugStop s) {
            if (s == emu::Cpu::DebugStop::Watchpoint) read_past_slot = true;
        });
        call("lcd_putWallpaper", {address});
        // The listener and the watchpoint last for one call only, so repeated calls in a test do
        // not pile them up.
        board->cpu.debugger.disconnect();
        board->cpu.remove_watchpoint(past);
        EXPECT_FALSE(read_past_slot) << "the copy read past the picture's 64 KB";
    }
    bool read_past_slot = false;
};

constexpr std::uint32_t kSlot = emu::kPictureSlots.slot(1);

TEST_F(WallpaperTest, RowsAreCopiedBottomUpAndComplemented) {
    struct Case {
        const char* what;
        std::uint32_t address;
        Bitmap bitmap;
    };
    Bitmap far_offset, last_offset;
    far_offset.offset = 200;                                            // palette, then a gap the copy must skip
    // 65536 - 38400 = 27136, so the data fills bytes 27136 to 65535.
    last_offset.offset = emu::kPictureSlots.slot_bytes - kBufferBytes;  // the pixel data ends at the slot's last byte
    const Case cases[] = {
        {"pixel data at 118", kSlot, Bitmap{}},
        {"pixel data at 200", kSlot, far_offset},
        {"pixel data up to the end of the slot", kSlot, last_offset},
        {"picture at an odd address", kSlot + 1, Bitmap{}},
    };
    call("lcd_on");
    for (const Case& c : cases) {
        // Neither the picture nor an earlier case should account for the bytes checked next, so
        // the old content is overwritten.
        fill_buffer(0x33);
        put_wallpaper(c.address, make_bitmap(c.bitmap));
        // Buffer row 0 comes from file row 239, and each byte is inverted because the file's
        // palette runs from black at 0 while the panel has white at 0. Buffer byte 0 is thus the
        // inverse of (239 * 7) & 0xFF = 0x89, which is 0x76.
        for (int yDst = 0; yDst < 240; ++yDst)
            for (int x = 0; x < 160; ++x)
                ASSERT_EQ(bytes()[yDst * 160 + x], static_cast<std::uint8_t>(~source_byte(239 - yDst, x)))
                    << c.what << ": buffer byte " << yDst * 160 + x;
        emu::Picture panel = board->panel();
        EXPECT_EQ(panel.level(0, 239), BLACK) << c.what << ": the first pixel-data byte 0x0F is the bottom-left pair";
        EXPECT_EQ(panel.level(1, 239), WHITE) << c.what;
    }
}

// What the visitor sees when a picture is missing or in the wrong format: a frame with a
// cross, in DARKGRAY on white.
void expect_no_picture_screen(const Levels& screen, const std::string& what) {
    auto level = [&](int x, int y) { return screen[static_cast<std::size_t>(y * kWidth + x)]; };
    // Any third level would mean that remains of the old buffer or of the rejected picture are
    // showing.
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_TRUE(screen[i] == WHITE || screen[i] == DARKGRAY) << what << ": pixel " << i;
    // The frame is four pixels thick; each side is probed at its middle, across the full
    // thickness.
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(level(160, d), DARKGRAY) << what << ": frame";
        EXPECT_EQ(level(d, 120), DARKGRAY) << what;
        EXPECT_EQ(level(160, 239 - d), DARKGRAY) << what;
        EXPECT_EQ(level(319 - d, 120), DARKGRAY) << what;
    }
    // The centre and two points on each diagonal: y = 3x / 4 passes through (80, 60) and (240,
    // 180), y = 240 - 3x / 4 through (80, 180) and (240, 60).
    for (auto [x, y] : {std::pair{160, 120}, {80, 60}, {240, 180}, {80, 180}, {240, 60}})
        EXPECT_EQ(level(x, y), DARKGRAY) << what << ": the cross at " << x << ", " << y;
    // These points lie between the arms of the cross and inside the frame, so a filled screen
    // fails.
    for (auto [x, y] : {std::pair{160, 60}, {160, 180}, {40, 120}, {280, 120}})
        EXPECT_EQ(level(x, y), WHITE) << what << ": paper at " << x << ", " << y;
}

TEST_F(WallpaperTest, APictureThePanelCannotShowGivesTheNoPictureScreen) {
    struct Case {
        const char* what;
        Bitmap bitmap;
    };
    std::vector<Case> cases;
    // Each case starts from a valid Bitmap and changes one field, so a rejection can be put down
    // to that field alone.
    auto spoiled = [&](const char* what, auto change) {
        Bitmap b;
        change(b);
        cases.push_back({what, b});
    };
    spoiled("not a BMP", [](Bitmap& b) { b.signature = 'A'; });
    spoiled("old 12-byte header", [](Bitmap& b) { b.header = 12; });
    spoiled("321 wide", [](Bitmap& b) { b.width = 321; });
    // A negative height is how BMP marks rows stored from the top; as an unsigned field it reads
    // 0xFFFFFF10.
    spoiled("top-down rows", [](Bitmap& b) { b.height = static_cast<std::uint32_t>(-240); });
    spoiled("8 bits per pixel", [](Bitmap& b) { b.bits = 8; });
    spoiled("run-length coded", [](Bitmap& b) { b.compression = 2; });
    // The offset 27137 puts the end at 65537, one byte more than a slot holds. It is the
    // counterpart of the last offset that the copy test accepts.
    spoiled("pixel data one byte past the slot",
            [](Bitmap& b) { b.offset = emu::kPictureSlots.slot_bytes - kBufferBytes + 1; });
    // Adding the 38400 bytes of pixels in 32 bits gives 38384, which looks as if it fitted, so the
    // bound has to be checked without that wrap.
    spoiled("offset that wraps 32 bits", [](Bitmap& b) { b.offset = 0xFFFFFFF0; });
    call("lcd_on");
    for (const Case& c : cases) {
        // 0xFF is black, which the no-picture screen does not use, so each pixel it fails to
        // repaint is caught.
        fill_buffer(0xFF);
        put_wallpaper(kSlot, make_bitmap(c.bitmap));
        expect_no_picture_screen(board->panel().levels, c.what);
    }
    fill_buffer(0xFF);
    // Called directly, since put_wallpaper would first copy a picture to the address.
    call("lcd_putWallpaper", {0});
    expect_no_picture_screen(in_buffer(), "a null picture");
}

// The default pictures the build makes, where it has made them, as the kiosk shows them.
TEST_F(WallpaperTest, TheDefaultPicturesShowAsDrawn) {
    // The board is started anew for this test, so the set-up calls and lcd_on have to be made
    // again before anything is shown.
    start(true);
    call("sys_init");
    call("lcd_init");
    call("lcd_on");
    for (std::uint32_t n = 0; n < emu::kPictureSlots.count; ++n) {
        const std::uint32_t slot = emu::kPictureSlots.slot(n);
        const std::uint8_t* bmp = board->cpu.host_pointer(slot, emu::kPictureSlots.slot_bytes);
        // Slots without a BMP are passed over, so the test also succeeds when no picture has been
        // built.
        if (bmp[0] != 'B') continue;  // no picture loaded there
        call("lcd_putWallpaper", {slot});
        // The pixel offset is read little-endian from bytes 10 to 13. The top byte is widened to
        // unsigned first, as shifting it by 24 as an int could reach the sign bit.
        std::uint32_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | static_cast<std::uint32_t>(bmp[13]) << 24;
        emu::Picture panel = board->panel();
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // Rows run from the bottom up: the panel's top-left pixel is in the byte at offset
                // + 239 * 160 = offset + 38240, in its high half.
                std::uint8_t byte = bmp[offset + (239 - y) * 160 + x / 2];
                std::uint8_t value = x % 2 == 0 ? byte >> 4 : byte & 0xF;
                // The file counts from black at 0, the panel from white at 0, so the levels are
                // mirrored: 0 becomes 15 and 5 becomes 10.
                ASSERT_EQ(panel.level(x, y), 15 - value)
                    << std::hex << "picture at 0x" << slot << std::dec << ", pixel " << x << ", " << y;
            }
    }
}

// Lines, boxes, text at both sizes and numbers, drawn through the firmware; the panel's
// picture must be the one worked out here, and is saved for a person to look at.
TEST_F(LcdTest, TestPatternScreenshotMatchesPixelForPixel) {
    call("lcd_clear");
    call("lcd_on");
    call_args("lcd_draw_box", {0, 0, 319, 239, BLACK, 2});
    call_args("lcd_draw_hline", {8, 311, 42, DARKGRAY, 2});
    call_args("lcd_draw_vline", {140, 230, 200, LIGHTGRAY, 3});
    call_args("lcd_draw_box", {210, 140, 310, 214, BLACK, 3});
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the letter a would become part of \xF1.
    call("lcd_puts_x2", {8, 6, BLACK,
                         scratch_string("Espa\xF1"
                                        "a 2024")});
    call("lcd_puts", {8, 50, BLACK, scratch_string("The quick brown fox jumps over")});
    call("lcd_puts", {8, 66, DARKGRAY, scratch_string("the lazy dog: {[(g,j,p,q,y)]} !?")});
    call("lcd_puts", {8, 82, BLACK, scratch_string("ABCDEFGHIJKLMNOPQRSTUVWXYZ \xD1")});
    call("lcd_puts", {8, 98, LIGHTGRAY, scratch_string("0123456789 #$%&*+-/<=>@\\^_`|~")});
    // The smallest int, written as a difference because 2147483648 does not fit an int. It has no
    // positive counterpart, so a conversion that simply negates the number would overflow.
    call("lcd_putint", {8, 118, BLACK, static_cast<std::uint32_t>(-2147483647 - 1)});
    call("lcd_puthex", {112, 118, BLACK, 0x1A2B});
    call("lcd_putint_x2", {8, 140, BLACK, 2147483647});
    call("lcd_puthex_x2", {8, 176, DARKGRAY, 0xFFFFFFFF});
    call("lcd_putchar_x2", {220, 150, BLACK, 'A'});
    call("lcd_putchar_x2", {240, 150, BLACK, 0xF1});
    call("lcd_puts", {252, 224, BLACK, scratch_string("12:34:56")});

    ExpectedScreen& want = expected;
    // Ring i lies i pixels inside the given corners on all sides; for the box of width 3 at (210,
    // 140) the innermost ring starts at (212, 142).
    auto box = [&](int x0, int y0, int x1, int y1, int c, int width) {
        for (int i = 0; i < width; ++i) {
            want.rect(x0 + i, y0 + i, x1 - i, y0 + i, c);
            want.rect(x0 + i, y1 - i, x1 - i, y1 - i, c);
            want.rect(x0 + i, y0 + i, x0 + i, y1 - i, c);
            want.rect(x1 - i, y0 + i, x1 - i, y1 - i, c);
        }
    };
    box(0, 0, 319, 239, BLACK, 2);
    want.rect(8, 42, 311, 43, DARKGRAY);
    // The call gave rows first and then the column; width 3 from column 200 covers columns 200 to
    // 202.
    want.rect(200, 140, 202, 230, LIGHTGRAY);
    box(210, 140, 310, 214, BLACK, 3);
    want.text(8, 6, BLACK,
              "Espa\xF1"
              "a 2024",
              2);
    want.text(8, 50, BLACK, "The quick brown fox jumps over");
    want.text(8, 66, DARKGRAY, "the lazy dog: {[(g,j,p,q,y)]} !?");
    // The capital 0xD1 sent to the firmware is expected to appear with the glyph of the small
    // 0xF1.
    want.text(8, 82, BLACK, "ABCDEFGHIJKLMNOPQRSTUVWXYZ \xF1");
    want.text(8, 98, LIGHTGRAY, "0123456789 #$%&*+-/<=>@\\^_`|~");
    want.text(8, 118, BLACK, "-2147483648");
    // Hexadecimal comes out in lower case, with neither prefix nor leading zeros.
    want.text(112, 118, BLACK, "1a2b");
    want.text(8, 140, BLACK, "2147483647", 2);
    want.text(8, 176, DARKGRAY, "ffffffff", 2);
    want.text(220, 150, BLACK, "A", 2);
    want.text(240, 150, BLACK, "\xF1", 2);
    want.text(252, 224, BLACK, "12:34:56");

    emu::Picture panel = board->panel();
    // Saved ahead of the comparison, so the picture is there to look at when that fails.
    emu::save_png(panel, "display_test_pattern.png");
    std::printf("test pattern saved as display_test_pattern.png in the test's folder\n");
    EXPECT_EQ(differences(panel.levels, want.levels), "");
}

}  // namespace
