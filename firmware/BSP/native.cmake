# The display's drawing for the host: the frame buffer, pixels, lines, boxes, wallpapers, text
# and the font, from the very sources of the board image (lcd.cpp, which programs the
# controller's registers, stays on the board). For native tests of what lands in lcd_buffer.
add_library(display_native STATIC
  ${FIRMWARE_DIR}/BSP/src/lcd_draw.cpp ${FIRMWARE_DIR}/BSP/src/lcd_text.cpp ${FIRMWARE_DIR}/BSP/src/font8x16.cpp
  ${FIRMWARE_DIR}/BSP/src/bmp_check.cpp)
target_include_directories(display_native PUBLIC ${FIRMWARE_DIR}/BSP/include ${FIRMWARE_DIR}/BSP/src)
target_compile_features(display_native PUBLIC cxx_std_20)
target_compile_options(display_native PRIVATE -fno-exceptions -fno-rtti)

# What the audio and serial drivers take from memory and from the line, apart from their
# registers: the recording locator of iis_playwawFile and the numbers of uart0_getint and
# uart0_gethex. For the fuzzers and native tests.
add_library(bsp_parsing_native STATIC ${FIRMWARE_DIR}/BSP/src/wav_locate.cpp ${FIRMWARE_DIR}/BSP/src/line_number.cpp)
target_include_directories(bsp_parsing_native PUBLIC ${FIRMWARE_DIR}/BSP/include ${FIRMWARE_DIR}/BSP/src)
target_compile_features(bsp_parsing_native PUBLIC cxx_std_20)
target_compile_options(bsp_parsing_native PRIVATE -fno-exceptions -fno-rtti)
