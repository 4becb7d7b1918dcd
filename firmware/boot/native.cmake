# The boot program's reading of the flash image for the host, from the very sources the board
# runs (the CRC-32, the LZ4 block decoder, the table check and the unpacking): the flash
# packer checks what it writes with it, the tests round-trip every piece of the real images
# with it, and the fuzzers feed it hostile input.
add_library(boot_native STATIC
  ${FIRMWARE_DIR}/boot/crc32.cpp ${FIRMWARE_DIR}/boot/lz4_block.cpp ${FIRMWARE_DIR}/boot/flash_image.cpp)
target_include_directories(boot_native PUBLIC ${FIRMWARE_DIR}/boot ${FIRMWARE_DIR}/BSP/include)
target_compile_features(boot_native PUBLIC cxx_std_20)
target_compile_options(boot_native PRIVATE -fno-exceptions -fno-rtti)
