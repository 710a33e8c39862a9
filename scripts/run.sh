#!/bin/sh
# Builds the Windows program and starts it under Wine. On a fresh Debian 12
# machine, run as root: it first installs what is missing from Debian's
# packages (Wine with its 32-bit part, the cross compiler, CMake, Ninja, Xvfb).
#
# Without a display it says so, starts the program on a private X server
# with a Wine virtual desktop, waits for the main window, saves a screenshot,
# prints where, and ends everything.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" wine

wine_root=$root
. "$root/scripts/wine_session.sh"
wine_pick "$root/build/windows"
wine_build_programs

if [ -z "${DISPLAY:-}" ]; then
    echo "There is no DISPLAY: starting the program on a virtual screen and saving a screenshot instead."
    exec "$root/scripts/screenshot.sh" "$wine_build/screenshot.png"
fi

wine_prefix
cd "$wine_build"
echo "Starting $wine_build/retrodisk-gui.exe under Wine."
exec "$wine_loader" retrodisk-gui.exe
