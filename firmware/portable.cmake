# Firmware modules compiled for the host: the same sources as in the board image, with the
# firmware's headers, so tests and tools run the very code the kiosk runs. Each portable module
# describes its host library in a native.cmake beside its sources.
set(FIRMWARE_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(module sintesisVoz BSP boot)
  if(EXISTS ${FIRMWARE_DIR}/${module}/native.cmake)
    include(${FIRMWARE_DIR}/${module}/native.cmake)
  endif()
endforeach()
