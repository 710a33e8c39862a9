#!/bin/sh
# The end-to-end test of the windowed program under Wine, headless.
#
#   tests/wine/run_e2e.sh [BUILD_DIR]      (default: build/h-win)
#
# Builds the Windows program and the driver if needed, starts the program on
# a Wine virtual desktop in a private X server, drives it with wine-driver.exe
# (start-up state, "Open Image file", a RAW to HDF conversion, a cancelled
# "Write to sel'd"), saves a screenshot, closes it with Esc and checks the
# files it wrote. Ends with "N passed, M failed"; exits non-zero when a check
# failed or the program did not run.
#
# On a machine whose kernel cannot run 32-bit programs, it says so and tests
# a 64-bit build of the same sources instead, when the 64-bit cross compiler
# and wine64 are there.
set -u

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/h-win}
jobs=${RETRODISK_JOBS:-2}

say() { printf '%s\n' "$*"; }
die() { say "run_e2e: $*" >&2; exit 1; }

for tool in cmake ninja Xvfb import mkfs.fat cmp; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (see scripts/run.sh for what to install)"
done

# Which Wine runs the programs: 32-bit needs a kernel that runs i386 code.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    arch=win32
    wine=wine
    toolchain="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-i686.cmake"
elif [ -x /usr/lib/wine/wine64 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    say "run_e2e: this machine cannot run 32-bit programs; testing a 64-bit build instead"
    arch=win64
    wine=/usr/lib/wine/wine64
    export WINELOADER=/usr/lib/wine/wine64
    [ $# -ge 1 ] || build=$root/build/h-win64
    toolchain="-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
        -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
        -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER"
else
    die "Wine cannot run 32-bit programs here (install wine32:i386 on a kernel with 32-bit support)"
fi

if [ ! -f "$build/build.ninja" ]; then
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build" -G Ninja -DRETRODISK_WERROR=ON -DRETRODISK_TESTS=OFF $toolchain >/dev/null ||
        die "configuring $build failed"
fi
cmake --build "$build" --target retrodisk-gui wine-driver -j "$jobs" >"$build/e2e-build.log" 2>&1 ||
    { tail -30 "$build/e2e-build.log" >&2; die "building the Windows program failed"; }
[ -f "$build/help/help.htm" ] || die "the help page was not copied beside the program"

e2e=$build/e2e
work=$e2e/run
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX=$e2e/prefix-$arch WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT INT TERM

# A prefix kept between runs: fonts, no crash dialog, one virtual desktop
# named "retrodisk" that the program and the driver share.
if [ ! -f "$WINEPREFIX/.retrodisk-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null ||
        say "run_e2e: fonts-wine is not installed; dialogs use a fallback font"
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d retrodisk /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v retrodisk /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.retrodisk-ready"
fi

# The source: 1 MiB whose sector 0 is a FAT16 boot sector (media byte 0xF8).
mkfs.fat -C -F 16 -s 1 -M 0xF8 "$work/fat16.img" 4096 >/dev/null || die "mkfs.fat failed"
head -c 1048576 "$work/fat16.img" >"$work/source.img"
cp "$work/source.img" "$work/source.orig"
# The conversion's save dialog may insist on an existing file.
: >"$work/output.hdf"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# A private X server on a free display.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || die "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The program runs in the folder that holds help/, as a user would start it.
cd "$build" || die "no $build"
"$wine" retrodisk-gui.exe >"$work/gui.log" 2>&1 &
gui_pid=$!

passed=0
failed=0
check() {  # check CONDITION-EXIT-CODE TEXT
    if [ "$1" -eq 0 ]; then passed=$((passed + 1)); say "ok     $2"; else failed=$((failed + 1)); say "FAILED $2"; fi
}
drive() {  # drive ARGS...: runs the driver, adds its tally
    "$wine" wine-driver.exe "$@" >"$work/driver.log" 2>&1
    tr -d '\r' <"$work/driver.log" | grep -v ' passed, .* failed$'
    summary=$(tr -d '\r' <"$work/driver.log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1)
    if [ -z "$summary" ]; then
        failed=$((failed + 1))
        say "FAILED wine-driver $1 printed no summary"
        return
    fi
    passed=$((passed + ${summary%% passed*}))
    rest=${summary#*passed, }
    failed=$((failed + ${rest%% failed}))
}

drive check "$(windows_path "$work/source.img")" "$(windows_path "$work/output.hdf")"

mkdir -p "$e2e"
import -window root "$e2e/screenshot.png" 2>/dev/null
check $? "screenshot saved to $e2e/screenshot.png"

drive close

# The program must have ended by itself, with exit code 0.
for _ in $(seq 1 200); do
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$gui_pid" 2>/dev/null; then
    check 1 "the program ended"
else
    wait "$gui_pid"
    gui_rc=$?
    gui_pid=
    check "$gui_rc" "the program ended with exit code 0 (got $gui_rc)"
fi

# The files: an HDF of the whole source, and the source untouched by the
# cancelled write.
size=$(wc -c <"$work/output.hdf")
[ "$size" -eq 1048704 ]
check $? "the HDF file holds 128 + 1048576 bytes (has $size)"
[ "$(head -c 6 "$work/output.hdf")" = "RS-IDE" ]
check $? "the HDF file starts with \"RS-IDE\""
cmp -s "$work/source.img" "$work/output.hdf" 0 128
check $? "the HDF data equal the source"
cmp -s "$work/source.img" "$work/source.orig"
check $? "the cancelled write left the source as it was"

say "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
