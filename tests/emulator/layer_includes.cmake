# The emulator's layers as its #include lines show them: a source may include its own layer and
# the layers below (core < soc < board < front), and only the front ends may use SDL2, libpng,
# libsndfile, JSON or file streams; only the core knows Unicorn. Inside the front its rooms are
# layered the same way: files < host < debugger < instruments < control < app (the file formats
# know no front end; the application knows them all). The link structure in
# emulator/CMakeLists.txt states the same; this catches an include that reaches up without a
# link, which compiles because every layer shares one include root.
#   cmake -DEMULATOR_DIR=<repo>/emulator -P layer_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(layers core soc board front)
set(allowed_core core)
set(allowed_soc core soc firmware_map.hpp)
# The board does the boot program's duties on a direct start, with the boot program's values.
set(allowed_board core soc board firmware_map.hpp boot_memory.h)
# The front ends may use the firmware's portable checks and its speech engine, built for the
# host (the bank's units, the units a text says), and the boot program's reading of a flash
# image (whether an image is the one a flash image holds).
set(allowed_front core soc board front firmware_map.hpp boot_memory.h bmp_check.h wav_locate.h
  bank_layout.hpp spoken_units.hpp crc32.h flash_image.h)
set(rooms files host debugger instruments control app)
set(allowed_files files)
set(allowed_host files host)
set(allowed_debugger files host debugger)
set(allowed_instruments files host debugger instruments)
set(allowed_control files host debugger instruments control)
set(allowed_app ${rooms})
set(front_only_headers "SDL" "png.h" "sndfile.h" "nlohmann/" "fstream" "filesystem")
set(core_only_headers "unicorn/")

set(problems "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${EMULATOR_DIR}/${layer}/*.cpp ${EMULATOR_DIR}/${layer}/*.hpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH name ${EMULATOR_DIR} ${source})
    set(room "")
    if(name MATCHES "^front/([a-z_]+)/")
      set(room ${CMAKE_MATCH_1})
      if(NOT room IN_LIST rooms)
        list(APPEND problems "${name}: the front has no room named ${room} (${rooms})")
      endif()
    elseif(layer STREQUAL "front")
      list(APPEND problems "${name}: every front source lives in one of its rooms (${rooms})")
    endif()
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
      string(REGEX REPLACE "[ \t]*//.*$" "" target "${target}")
      if(target MATCHES "^\"([^\"]+)\"")
        set(path ${CMAKE_MATCH_1})
        if(path MATCHES "^([a-z_]+)/")
          set(folder ${CMAKE_MATCH_1})
        elseif(path MATCHES "^[^/]+$" AND EXISTS ${EMULATOR_DIR}/${layer}/${path})
          set(folder ${layer})  # beside the source
        else()
          set(folder ${path})
        endif()
        if(NOT folder IN_LIST allowed_${layer})
          list(APPEND problems "${name}: #include \"${path}\" reaches above the ${layer} layer")
        elseif(room AND path MATCHES "^front/([a-z_]+)/" AND NOT CMAKE_MATCH_1 IN_LIST allowed_${room})
          list(APPEND problems "${name}: #include \"${path}\" reaches above the front's ${room} room")
        endif()
      elseif(target MATCHES "^<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        foreach(owner front core)
          if(NOT layer STREQUAL owner)
            foreach(prefix IN LISTS ${owner}_only_headers)
              string(FIND "${header}" "${prefix}" at)
              if(at EQUAL 0)
                list(APPEND problems "${name}: <${header}> belongs to the ${owner} layer only")
              endif()
            endforeach()
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes that break the emulator's layers:\n  ${text}")
endif()
message(STATUS "every emulator source includes only its own layer and those below")
