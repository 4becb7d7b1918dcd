# The processor engine, Unicorn 2.1 or later: Debian's package where it is that new, else the
# build scripts/bootstrap makes once from Debian's source package (scripts/unicorn/build),
# which is looked for first.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/unicorn/build --prefix
                OUTPUT_VARIABLE KIOSK_UNICORN_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
if(EXISTS ${KIOSK_UNICORN_PREFIX}/.complete)
  list(PREPEND CMAKE_PREFIX_PATH ${KIOSK_UNICORN_PREFIX})
endif()
# The library is looked up anew at every configure: a build folder configured against another
# engine (Debian 12's 2.0.1 in /usr/lib) would otherwise keep linking that one with 2.1's headers.
unset(pkgcfg_lib_UNICORN_unicorn CACHE)
pkg_check_modules(UNICORN IMPORTED_TARGET unicorn>=2.1)
if(NOT UNICORN_FOUND)
  message(FATAL_ERROR "The emulator needs Unicorn 2.1 or later: run scripts/bootstrap, which builds it "
                      "once into ${KIOSK_UNICORN_PREFIX} where Debian's libunicorn-dev is older")
endif()
message(STATUS "Processor engine: Unicorn ${UNICORN_VERSION} (${UNICORN_LINK_LIBRARIES})")
