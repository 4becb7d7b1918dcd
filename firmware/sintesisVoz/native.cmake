# The speech engine for the host, from the very sources of the board image, for the unit tests,
# the fuzzer and `say`. The audio driver's iis_playwawFile is left to whoever links it.
file(GLOB SINTESIS_SOURCES CONFIGURE_DEPENDS ${FIRMWARE_DIR}/sintesisVoz/*.cpp)
add_library(sintesis_native STATIC ${SINTESIS_SOURCES})
target_include_directories(sintesis_native PUBLIC ${FIRMWARE_DIR}/BSP/include ${FIRMWARE_DIR}/sintesisVoz)
target_compile_features(sintesis_native PUBLIC cxx_std_20)
target_compile_options(sintesis_native PRIVATE -fno-exceptions -fno-rtti)
