# Shell functions for running the Windows program under Wine, sourced by
# tests/wine/run_e2e.sh, scripts/screenshot.sh and scripts/run.sh.
#
#   wine_pick BUILD_DIR   chooses 32-bit Wine, or a 64-bit build when this
#                         kernel cannot run 32-bit programs; sets wine_arch,
#                         wine_loader, wine_build, wine_triple
#   wine_build_programs   builds the static libraries it needs, then
#                         configures and builds retrodisk-gui and wine-driver
#   wine_prefix           a quiet prefix kept in the build folder, with fonts,
#                         no crash dialog and one virtual desktop "retrodisk"
#   wine_display WORK     a private X server on a free display (sets DISPLAY)
#   wine_end              ends Wine and the X server (for a trap)
#   wine_path UNIX_PATH   the same path as Wine sees it (Z:\...)

# The caller sets wine_root to the repository's folder before sourcing.
: "${wine_root:?set wine_root before sourcing wine_session.sh}"
wine_xvfb_pid=

wine_say() { printf '%s\n' "$*" >&2; }

wine_pick() {
    case $1 in
        /*) wine_build=$1 ;;
        *) wine_build=$(pwd)/$1 ;;
    esac
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
        wine_arch=win32
        wine_loader=wine
        wine_toolchain="-DCMAKE_TOOLCHAIN_FILE=$wine_root/cmake/mingw-i686.cmake"
        wine_triple=i686-w64-mingw32
    elif [ -x /usr/lib/wine/wine64 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
        wine_say "This machine cannot run 32-bit programs; using a 64-bit build of the same sources."
        wine_arch=win64
        wine_loader=/usr/lib/wine/wine64
        export WINELOADER=/usr/lib/wine/wine64
        wine_build=${wine_build%/}64
        wine_triple=x86_64-w64-mingw32
        wine_toolchain="-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
            -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
            -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
            -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER"
    else
        wine_say "Wine cannot run 32-bit programs here: it needs wine32:i386 and a kernel with 32-bit support."
        return 1
    fi
}

wine_build_programs() {
    "$wine_root/scripts/build_windows_deps.sh" "$wine_triple" || return 1
    # A fresh clone has no build/ yet: the configure log goes beside the tree.
    mkdir -p "$wine_build"
    if [ ! -f "$wine_build/build.ninja" ]; then
        # shellcheck disable=SC2086
        cmake -S "$wine_root" -B "$wine_build" -G Ninja -DRETRODISK_WERROR=ON -DRETRODISK_TESTS=OFF \
            $wine_toolchain >"$wine_build.configure.log" 2>&1 ||
            { tail -20 "$wine_build.configure.log" >&2; return 1; }
    fi
    cmake --build "$wine_build" --target retrodisk-gui wine-driver retrodisk -j "${RETRODISK_JOBS:-2}" \
        >"$wine_build/wine-build.log" 2>&1 || { tail -30 "$wine_build/wine-build.log" >&2; return 1; }
}

wine_prefix() {
    export WINEPREFIX=$wine_build/wine-prefix WINEARCH=$wine_arch WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    [ -f "$WINEPREFIX/.retrodisk-ready" ] && return 0
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine_loader" wineboot --init >/dev/null 2>&1
    # Wine does not find Debian's fonts-wine by itself.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null ||
        wine_say "fonts-wine is not installed; dialogs use a fallback font."
    "$wine_loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    "$wine_loader" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d retrodisk /f >/dev/null 2>&1
    "$wine_loader" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v retrodisk /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.retrodisk-ready"
}

wine_display() {
    rm -f "$1/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
    wine_xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || { wine_say "Xvfb did not start."; return 1; }
    DISPLAY=:$(head -n 1 "$1/display")
    export DISPLAY
}

wine_end() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
    [ -n "$wine_xvfb_pid" ] && kill "$wine_xvfb_pid" 2>/dev/null
    wine_xvfb_pid=
}

wine_path() { printf 'Z:%s' "$1" | tr / '\\'; }
