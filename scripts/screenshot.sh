#!/bin/sh
# Saves a picture of the main window, taken under Wine on a private X server.
#   scripts/screenshot.sh [OUTPUT]      (default: docs/screenshot.png)
# Builds the Windows program first when needed (in build/windows).
set -u

wine_root=$(cd "$(dirname "$0")/.." && pwd)
. "$wine_root/scripts/wine_session.sh"

out=${1:-$wine_root/docs/screenshot.png}
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
die() { printf 'screenshot: %s\n' "$*" >&2; exit 1; }

for tool in cmake ninja Xvfb import; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/setup.sh wine installs it)"
done
wine_pick "${RETRODISK_WINDOWS_BUILD:-$wine_root/build/windows}" || die "no Wine that can run the program"
wine_build_programs || die "building the Windows program failed"
wine_prefix

work=$(mktemp -d)
gui_pid=
cleanup() {
    [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
    wine_end
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
wine_display "$work" || die "no X server"

cd "$wine_build" || die "no $wine_build"
"$wine_loader" retrodisk-gui.exe >"$work/gui.log" 2>&1 &
gui_pid=$!

geometry=$("$wine_loader" wine-driver.exe wait 2>"$work/driver.err" | tr -d '\r' | sed -n 's/^window //p')
[ -n "$geometry" ] || { cat "$work/driver.err" "$work/gui.log" >&2; die "the main window did not appear"; }
# shellcheck disable=SC2086
set -- $geometry
mkdir -p "$(dirname "$out")"
import -window root -crop "${3}x${4}+${1}+${2}" +repage "$out" || die "import failed"

"$wine_loader" wine-driver.exe close >/dev/null 2>&1
wait "$gui_pid" 2>/dev/null
gui_pid=
printf 'Screenshot of the main window: %s\n' "$out"
