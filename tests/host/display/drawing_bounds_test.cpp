// Every drawing operation with the coordinates, widths and colours at and past the screen's
// edges and the 16-bit limits, and wallpapers whose headers point anywhere: the sanitizers
// stop the test at the first access outside the frame buffer or a picture's 64 KB.
#include "lcd.h"
#include "lcd_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint16 kEdges[] = {0, 1, 238, 239, 240, 318, 319, 320, 32767, 65534, 65535};
constexpr uint16 kWidths[] = {0, 1, 2, 121, 240, 65535};
constexpr uint8 kColours[] = {BLACK, 0x1F, 0xFF};

TEST(DrawingBounds, LinesAndBoxesStayInTheBuffer) {
    for (uint16 a : kEdges)
        for (uint16 b : kEdges)
            for (uint16 w : kWidths) {
                lcd_draw_hline(a, b, a, kColours[w % 3], w);
                lcd_draw_vline(a, b, b, kColours[w % 3], w);
                lcd_draw_box(a, a, b, b, kColours[w % 3], w);
                lcd_draw_box(a, b, b, a, kColours[w % 3], w);
            }
    for (uint16 x : kEdges)
        for (uint16 y : kEdges)
            for (uint8 c : kColours) {
                lcd_putpixel(x, y, c);
                EXPECT_LE(lcd_getpixel(x, y), 15);
            }
}

TEST(DrawingBounds, TextStaysInTheBuffer) {
    std::string long_text(9000, 'W');
    for (uint16 x : kEdges)
        for (uint16 y : kEdges) {
            lcd_putchar(x, y, 0xFF, 'A');
            lcd_putchar_x2(x, y, BLACK, static_cast<char>(0xF1));
            lcd_puts(x, y, BLACK,
                     "Espa\xF1"
                     "a");
            lcd_puts_x2(x, y, 0x1F, long_text.c_str());
            lcd_putint(x, y, BLACK, -2147483647 - 1);
            lcd_putint_x2(x, y, BLACK, 2147483647);
            lcd_puthex(x, y, BLACK, 0xFFFFFFFF);
            lcd_puthex_x2(x, y, BLACK, 0);
        }
}

// Each picture is a heap block of exactly its 64 KB slot, so a read past the slot is caught.
TEST(DrawingBounds, WallpapersAreReadOnlyInsideTheirSlot) {
    const std::uint32_t offsets[] = {
        0, 54, 118, 0x10000 - LCD_BUFFER_SIZE, 0x10000 - LCD_BUFFER_SIZE + 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
    for (std::uint32_t offset : offsets) {
        std::vector<std::uint8_t> slot(0x10000, 0x5A);
        std::uint8_t header[] = {'B', 'M',  0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0,
                                 0,   0x40, 1, 0, 0, 240, 0, 0, 0, 1, 0, 4, 0, 0, 0,  0, 0};
        std::memcpy(slot.data(), header, sizeof header);
        std::memcpy(slot.data() + 10, &offset, 4);
        lcd_putWallpaper(slot.data());
        bool shown = offset <= 0x10000 - LCD_BUFFER_SIZE;
        EXPECT_EQ(lcd_buffer[0], shown ? 0xA5 : (DARKGRAY << 4 | DARKGRAY)) << "offset " << offset;
    }
}

}  // namespace
