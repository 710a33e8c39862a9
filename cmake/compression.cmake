# zlib and libzstd for compressed images: the interface target
# retrodisk_compression, which the engine links. Natively the system's
# libraries (pkg-config: zlib1g-dev, libzstd-dev); for Windows the static
# ones, so that the .exe imports nothing but system DLLs: zlib from the
# cross compiler's root (libz-mingw-w64-dev), libzstd from
# build/deps/TRIPLE, which scripts/build_windows_deps.sh builds.
add_library(retrodisk_compression INTERFACE)
if(WIN32)
  set(RETRODISK_WINDOWS_DEPS ${CMAKE_SOURCE_DIR}/build/deps/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32
      CACHE PATH "Static libraries built for this Windows target (scripts/build_windows_deps.sh)")
  # The deps folder first; then the cross compiler's root (or, building on
  # Windows itself, the system's folders).
  foreach(pass deps root)
    if(pass STREQUAL deps)
      set(where PATHS ${RETRODISK_WINDOWS_DEPS}/include ${RETRODISK_WINDOWS_DEPS}/lib
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    elseif(CMAKE_CROSSCOMPILING)
      set(where ONLY_CMAKE_FIND_ROOT_PATH)
    else()
      set(where)
    endif()
    find_path(RETRODISK_ZLIB_INCLUDE zlib.h ${where})
    find_library(RETRODISK_ZLIB_STATIC NAMES libz.a ${where})
    find_path(RETRODISK_ZSTD_INCLUDE zstd.h ${where})
    find_library(RETRODISK_ZSTD_STATIC NAMES libzstd.a ${where})
  endforeach()
  foreach(found RETRODISK_ZLIB_INCLUDE RETRODISK_ZLIB_STATIC RETRODISK_ZSTD_INCLUDE RETRODISK_ZSTD_STATIC)
    if(NOT ${found})
      message(FATAL_ERROR "The static zlib or libzstd for Windows is missing (${found}): run scripts/setup.sh "
                          "windows as root, then scripts/build_windows_deps.sh "
                          "${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32, or set RETRODISK_WINDOWS_DEPS.")
    endif()
  endforeach()
  target_include_directories(retrodisk_compression SYSTEM INTERFACE ${RETRODISK_ZLIB_INCLUDE} ${RETRODISK_ZSTD_INCLUDE})
  target_link_libraries(retrodisk_compression INTERFACE ${RETRODISK_ZSTD_STATIC} ${RETRODISK_ZLIB_STATIC})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RETRODISK_ZLIB REQUIRED IMPORTED_TARGET zlib)
  pkg_check_modules(RETRODISK_ZSTD REQUIRED IMPORTED_TARGET libzstd)
  target_link_libraries(retrodisk_compression INTERFACE PkgConfig::RETRODISK_ZLIB PkgConfig::RETRODISK_ZSTD)
endif()
# libzstd's compression workers are threads.
find_package(Threads REQUIRED)
target_link_libraries(retrodisk_compression INTERFACE Threads::Threads)
