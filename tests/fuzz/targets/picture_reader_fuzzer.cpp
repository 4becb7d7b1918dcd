// The wallpaper copy on arbitrary pictures in a 64 KB slot: nothing read outside the slot or
// written outside the frame buffer, and the screen is either the picture, bottom row first and
// complemented, or the no-picture screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_check.h"
#include "lcd.h"
#include "lcd_frame.h"

namespace {

constexpr std::size_t kSlot = 0x10000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture reader: %s\n", what);
    std::abort();
}

const std::vector<std::uint8_t>& no_picture_screen() {
    static const std::vector<std::uint8_t> screen = [] {
        std::vector<std::uint8_t> empty(kSlot, 0);
        lcd_putWallpaper(empty.data());
        return std::vector<std::uint8_t>(lcd_buffer, lcd_buffer + LCD_BUFFER_SIZE);
    }();
    return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t>& no_picture = no_picture_screen();
    // Exactly the slot on the heap; past the input it holds a pattern, as memory holds
    // whatever was there.
    std::vector<std::uint8_t> slot(kSlot, 0xA5);
    std::memcpy(slot.data(), data, size < kSlot ? size : kSlot);
    std::memset(lcd_buffer, 0x3C, LCD_BUFFER_SIZE);
    lcd_putWallpaper(slot.data());

    if (!bmp_is_panel_picture(slot.data())) {
        if (std::memcmp(lcd_buffer, no_picture.data(), LCD_BUFFER_SIZE) != 0)
            fail("a picture the panel cannot show did not leave the no-picture screen");
        return 0;
    }
    const std::uint32_t offset = bmp_pixel_offset(slot.data());
    if (offset + LCD_BUFFER_SIZE > kSlot) fail("accepted pixel data that runs past the slot");
    for (std::size_t y = 0; y < LCD_HEIGHT; ++y)
        for (std::size_t x = 0; x < LCD_ROW_BYTES; ++x)
            if (lcd_buffer[y * LCD_ROW_BYTES + x] !=
                static_cast<std::uint8_t>(~slot[offset + (LCD_HEIGHT - 1 - y) * LCD_ROW_BYTES + x]))
                fail("the screen is not the picture's rows, bottom first, complemented");
    return 0;
}
