# The display's drawing for the host: the frame buffer, pixels, lines, boxes, wallpapers, text
# and the font, from the very sources of the board image (lcd.cpp, which programs the
# controller's registers, stays on the board). For native tests of what lands in lcd_buffer.
add_library(display_native STATIC
  ${FIRMWARE_DIR}/BSP/src/lcd_draw.cpp ${FIRMWARE_DIR}/BSP/src/lcd_text.cpp ${FIRMWARE_DIR}/BSP/src/font8x16.cpp)
target_include_directories(display_native PUBLIC ${FIRMWARE_DIR}/BSP/include ${FIRMWARE_DIR}/BSP/src)
target_compile_features(display_native PUBLIC cxx_std_20)
target_compile_options(display_native PRIVATE -fno-exceptions -fno-rtti -Wall -Wextra)
