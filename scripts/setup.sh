#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and
# this machine lacks. Run as root; does nothing when everything is there.
#   scripts/setup.sh            native build, tests and their tool oracles
#   scripts/setup.sh windows    also the 32-bit Windows cross compiler
#   scripts/setup.sh wine       also Wine, Xvfb and the screenshot tools
#   scripts/setup.sh bench      also what bench/run needs besides the test
#                               oracles: GNU time and gnuplot
set -euo pipefail

want=(build-essential cmake ninja-build libgtest-dev libgmock-dev
      dosfstools mtools parted fdisk rsync fuse-emulator-utils pkg-config libspectrum-dev
      libfuse3-dev fuse3)  # retrodisk mount and its tests
want+=(clang libclang-rt-14-dev llvm)  # scripts/sanitize.sh: sanitizers, libFuzzer, symbolizer
need_i386=0
for part in "$@"; do
  case "$part" in
    windows) want+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686) ;;
    # wine64 and the 64-bit cross compiler serve machines whose kernel
    # cannot run 32-bit programs: the Wine test then runs a 64-bit build.
    wine) want+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64 fonts-wine
                 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 xvfb xauth imagemagick); need_i386=1 ;;
    bench) want+=(time gnuplot-nox) ;;
    *) echo "setup.sh: unknown part '$part' (windows, wine, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "setup.sh: these packages are missing; run as root to install them: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if [[ $need_i386 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get -o DPkg::Lock::Timeout=300 update -qq
apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
