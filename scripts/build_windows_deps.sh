#!/usr/bin/env bash
# Builds the one library the Windows programs link statically that Debian
# ships no Windows build of: libzstd, multithreaded, from Debian's own source
# package (scripts/setup.sh windows lets apt find it), for one mingw-w64
# target, into build/deps/TRIPLE/{include,lib}. Only its lib/ is built, with
# the posix cross compiler. Does nothing when the library is there already.
# (zlib for Windows is Debian's libz-mingw-w64-dev.)
#   scripts/build_windows_deps.sh i686-w64-mingw32|x86_64-w64-mingw32
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "build_windows_deps.sh: $*" >&2; }

triple=${1:-}
case $triple in
  i686-w64-mingw32 | x86_64-w64-mingw32) ;;
  *) say "usage: scripts/build_windows_deps.sh i686-w64-mingw32|x86_64-w64-mingw32"; exit 2 ;;
esac
deps=$PWD/build/deps
out=$deps/$triple
[[ -f $out/lib/libzstd.a && -f $out/include/zstd.h ]] && exit 0
if ! command -v "$triple-gcc-posix" >/dev/null; then
  say "$triple-gcc-posix is missing (scripts/setup.sh windows installs it)"
  exit 1
fi

# The source, fetched once for both targets: the newest version apt knows
# that its mirror delivers.
source=$deps/libzstd-source
if [[ ! -f $source/lib/Makefile ]]; then
  versions=$(apt-cache showsrc libzstd 2>/dev/null | sed -n 's/^Version: //p' | sort -urV)
  if [[ -z $versions ]]; then
    say "apt knows no source package of libzstd (run scripts/setup.sh windows as root)"
    exit 1
  fi
  fetch=$deps/fetch
  rm -rf "$fetch" "$source"
  mkdir -p "$fetch"
  fetched=
  for version in $versions; do
    if (cd "$fetch" && apt-get source -qq "libzstd=$version" >"$fetch.log" 2>&1); then
      fetched=$version
      break
    fi
    rm -rf "${fetch:?}"/*
  done
  if [[ -z $fetched ]]; then
    cat "$fetch.log" >&2
    say "apt could not fetch the source of libzstd ($(echo $versions))"
    exit 1
  fi
  mv "$fetch"/libzstd-*/ "$source"
  rm -rf "$fetch" "$fetch.log"
  say "libzstd source $fetched"
fi

# A copy of lib/ per target, so that the two targets never share an output;
# the result moves into place only when it is whole.
work=$deps/$triple.work
rm -rf "$work"
mkdir -p "$work"
cp -a "$source/lib" "$work/lib"
cc=$triple-gcc-posix
command -v ccache >/dev/null && cc="ccache $cc"
# No dictionary builder and no pre-1.0 frame formats: compressed images
# need neither.
if ! make -C "$work/lib" -j "${JOBS:-2}" libzstd.a-mt CC="$cc" AR="$triple-ar" \
     ZSTD_LIB_DICTBUILDER=0 ZSTD_LEGACY_SUPPORT=0 >"$work/make.log" 2>&1; then
  tail -30 "$work/make.log" >&2
  say "building libzstd for $triple failed (log: $work/make.log)"
  exit 1
fi
mkdir -p "$work/out/lib" "$work/out/include"
cp "$work/lib/libzstd.a" "$work/out/lib/"
cp "$work/lib/zstd.h" "$work/lib/zstd_errors.h" "$work/out/include/"
rm -rf "$out"
mv "$work/out" "$out"
rm -rf "$work"
say "libzstd built for $triple in $out"
