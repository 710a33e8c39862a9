#!/bin/sh
# The end-to-end test of the windowed program under Wine, headless.
#
#   tests/wine/run_e2e.sh [BUILD_DIR]      (default: build/h-win)
#
# Builds the Windows program and the driver if needed, starts the program on
# a Wine virtual desktop in a private X server, drives it with wine-driver.exe
# (start-up state, "Open Image file", a RAW to HDF conversion, a cancelled
# "Write to sel'd", a tool dialog, a conversion stopped by a right click),
# saves a screenshot, closes it with Esc and checks the
# files it wrote. Ends with "N passed, M failed"; exits non-zero when a check
# failed or the program did not run.
#
# On a machine whose kernel cannot run 32-bit programs, it says so and tests
# a 64-bit build of the same sources instead (in BUILD_DIR64), when the 64-bit
# cross compiler and wine64 are there.
set -u

wine_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$wine_root/scripts/wine_session.sh"

say() { printf '%s\n' "$*"; }
die() { say "run_e2e: $*" >&2; exit 1; }

for tool in cmake ninja Xvfb import mkfs.fat cmp; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/setup.sh wine installs it)"
done

wine_pick "${1:-$wine_root/build/h-win}" || die "no Wine that can run the program"
wine_build_programs || die "building the Windows program failed"
build=$wine_build
[ -f "$build/help/help.htm" ] || die "the help page was not copied beside the program"

e2e=$build/e2e
work=$e2e/run
rm -rf "$work"
mkdir -p "$work"

gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
    wine_end
}
trap cleanup EXIT INT TERM

wine_prefix

# The source: 1 MiB whose sector 0 is a FAT16 boot sector (media byte 0xF8).
mkfs.fat -C -F 16 -s 1 -M 0xF8 "$work/fat16.img" 4096 >/dev/null || die "mkfs.fat failed"
head -c 1048576 "$work/fat16.img" >"$work/source.img"
cp "$work/source.img" "$work/source.orig"
# A large sparse image whose conversion runs long enough to be stopped.
cp "$work/source.img" "$work/large.img"
truncate -s 256M "$work/large.img"
# The conversions' save dialog may insist on an existing file.
: >"$work/output.hdf"
: >"$work/large.hdf"

wine_display "$work" || die "no X server"

# The program runs in the folder that holds help/, as a user would start it.
cd "$build" || die "no $build"
"$wine_loader" retrodisk-gui.exe >"$work/gui.log" 2>&1 &
gui_pid=$!

passed=0
failed=0
check() {  # check CONDITION-EXIT-CODE TEXT
    if [ "$1" -eq 0 ]; then passed=$((passed + 1)); say "ok     $2"; else failed=$((failed + 1)); say "FAILED $2"; fi
}
drive() {  # drive ARGS...: runs the driver, adds its tally
    "$wine_loader" wine-driver.exe "$@" >"$work/driver.log" 2>&1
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

drive check "$(wine_path "$work/source.img")" "$(wine_path "$work/output.hdf")" \
    "$(wine_path "$work/large.img")" "$(wine_path "$work/large.hdf")"

# Each tool dialog's cases, one e2e_*.sh each, sourced while the program is
# up: they use $work, $build, drive, check, say and wine_path.
for case_script in "$wine_root"/tests/wine/e2e_*.sh; do
    [ -f "$case_script" ] || continue
    say "== $(basename "$case_script")"
    . "$case_script"
done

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

# The console program of the same build, on the same files.
if [ -f retrodisk.exe ]; then
    version=$("$wine_loader" retrodisk.exe --version 2>>"$work/cli.log" | tr -d '\r' | sed -n 2p)
    case "$version" in
        'zlib '[0-9]*', zstd '[0-9]*) check 0 "retrodisk.exe runs with its static zlib and libzstd ($version)" ;;
        *) check 1 "retrodisk.exe runs with its static zlib and libzstd (got: $version)" ;;
    esac
    info=$("$wine_loader" retrodisk.exe info "$(wine_path "$work/output.hdf")" --json 2>"$work/cli.log" | tr -d '\r')
    case "$info" in
        *'"format":"hdf"'*'"recognition":"FAT16 part."'*'"sector_count":2048'*) check 0 "retrodisk.exe info reads the HDF file (its boot sector behind the header)" ;;
        *) check 1 "retrodisk.exe info reads the HDF file (got: $info)" ;;
    esac
    "$wine_loader" retrodisk.exe convert "$(wine_path "$work/output.hdf")" "$(wine_path "$work/back.img")" \
        >"$work/cli.out" 2>>"$work/cli.log"
    cli_rc=$?
    check "$cli_rc" "retrodisk.exe convert exits 0 (got $cli_rc)"
    cmp -s "$work/source.img" "$work/back.img"
    check $? "retrodisk.exe converts the HDF file back to the source"
    "$wine_loader" retrodisk.exe write "$(wine_path "$work/output.hdf")" 'drive:9' --yes >/dev/null 2>>"$work/cli.log"
    cli_rc=$?
    [ "$cli_rc" -eq 1 ]
    check $? "retrodisk.exe refuses a drive that is not there (exit $cli_rc)"
else
    check 1 "retrodisk.exe was built beside the program"
fi

say "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
