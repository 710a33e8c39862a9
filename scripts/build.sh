#!/usr/bin/env bash
# Builds the native tree (engine, command line, tests) into build/linux and
# the 32-bit Windows programs into build/windows. Warnings are errors.
#   scripts/build.sh [linux|windows|all]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${JOBS:-$(nproc)}

if [[ $what == linux || $what == all ]]; then
  cmake -S . -B build/linux -G Ninja -DRETRODISK_WERROR=ON >/dev/null
  cmake --build build/linux -j "$jobs"
fi
if [[ $what == windows || $what == all ]]; then
  scripts/build_windows_deps.sh i686-w64-mingw32
  cmake -S . -B build/windows -G Ninja -DRETRODISK_WERROR=ON -DRETRODISK_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/windows -j "$jobs"
  # One static program each: nothing but the system's own DLLs.
  for exe in build/windows/*.exe; do
    bad=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' |
          grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|advapi32|msvcrt|shlwapi|uuid|ws2_32)\.dll$' || true)
    if [[ -n $bad ]]; then
      echo "build.sh: $exe imports non-system DLLs: $bad" >&2
      exit 1
    fi
  done
fi
