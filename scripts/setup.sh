#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and
# this machine lacks. Run as root; does nothing when everything is there.
#   scripts/setup.sh            native build, tests and their tool oracles
#   scripts/setup.sh windows    also the 32-bit Windows cross compiler, the
#                               Windows zlib and the source of Debian's
#                               libzstd (scripts/build_windows_deps.sh builds it)
#   scripts/setup.sh wine       also Wine, Xvfb and the screenshot tools
#   scripts/setup.sh bench      also what bench/run needs besides the test
#                               oracles: GNU time and gnuplot
set -euo pipefail

want=(build-essential cmake ninja-build libgtest-dev libgmock-dev
      dosfstools mtools parted fdisk rsync fuse-emulator-utils pkg-config libspectrum-dev
      libfuse3-dev fuse3   # retrodisk mount and its tests
      zlib1g-dev libzstd-dev gzip zstd pigz)  # compressed images; the tools are test oracles
want+=(clang libclang-rt-14-dev llvm)  # scripts/sanitize.sh: sanitizers, libFuzzer, symbolizer
need_i386=0
need_sources=0  # libzstd for Windows is built from Debian's source package
windows_libs=(libz-mingw-w64-dev dpkg-dev)
for part in "$@"; do
  case "$part" in
    windows) want+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 "${windows_libs[@]}"); need_sources=1 ;;
    # wine64 and the 64-bit cross compiler serve machines whose kernel
    # cannot run 32-bit programs: the Wine test then runs a 64-bit build.
    wine) want+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64 fonts-wine
                 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 xvfb xauth imagemagick
                 "${windows_libs[@]}"); need_i386=1; need_sources=1 ;;
    bench) want+=(time gnuplot-nox) ;;
    *) echo "setup.sh: unknown part '$part' (windows, wine, bench)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
no_sources=0
if [[ $need_sources -eq 1 ]] && ! apt-cache showsrc libzstd >/dev/null 2>&1; then
  no_sources=1
fi
[[ ${#missing[@]} -eq 0 && $no_sources -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  [[ ${#missing[@]} -eq 0 ]] ||
    echo "setup.sh: these packages are missing; run as root to install them: ${missing[*]}" >&2
  [[ $no_sources -eq 0 ]] ||
    echo "setup.sh: apt finds no source package of libzstd; run as root to add Debian's source packages" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [[ $need_i386 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
sources_list=/etc/apt/sources.list.d/retrodisk-deb-src.sources
if [[ $no_sources -eq 1 && ! -e $sources_list ]]; then
  echo "Adding Debian's source packages to apt: $sources_list" >&2
  cat >"$sources_list" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
fi
apt-get -o DPkg::Lock::Timeout=300 update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}" >&2
  apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [[ $need_sources -eq 1 ]] && ! apt-cache showsrc libzstd >/dev/null 2>&1; then
  echo "setup.sh: apt still finds no source package of libzstd (see $sources_list)" >&2
  exit 1
fi
