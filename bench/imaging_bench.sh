#!/bin/sh
# Imaging speed side by side with the tools people use today.
#
# Makes one image of random data (1 GiB by default), warms it into the page
# cache, then times each contender a few times on it and prints the best run
# and its ratio to dd bs=128k:
#   retrodisk read --format raw      the RAW read/copy
#   dd bs=128k                       the yardstick
#   dd bs=128k conv=fsync            the same, flushed to disk at the end as
#                                    the command line flushes its target
#   cp                               the plain copy
#   retrodisk read --format hdf256   the HDF 256 read (even bytes only)
#   retrodisk convert --format raw   the RAW to HDF conversion
#
# Usage: bench/imaging_bench.sh [--size MIB] [--runs N] [--dir DIR] [--retrodisk PATH]
# Without --retrodisk, the native command line is built in build/bench.
set -eu

size_mib=1024
runs=3
work=""
retrodisk=""
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size_mib=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --dir) work=$2; shift 2 ;;
        --retrodisk) retrodisk=$2; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$retrodisk" ]; then
    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRETRODISK_TESTS=OFF >/dev/null
    ninja -C "$root/build/bench" -j2 retrodisk >/dev/null
    retrodisk="$root/build/bench/retrodisk"
fi
[ -x "$retrodisk" ] || { echo "no retrodisk at $retrodisk" >&2; exit 1; }

if [ -z "$work" ]; then work=$(mktemp -d); cleanup_dir=$work; else cleanup_dir=""; mkdir -p "$work"; fi
trap '[ -n "$cleanup_dir" ] && rm -rf "$cleanup_dir"' EXIT INT TERM
src="$work/source.img"
out="$work/out"

echo "making a ${size_mib} MiB image of random data in $work" >&2
dd if=/dev/urandom of="$src" bs=1M count="$size_mib" status=none
cat "$src" >/dev/null  # warm the page cache

now() { date +%s.%N; }

# best NAME COMMAND...: runs the command $runs times, removing the output
# before each run; prints the best wall time in seconds.
best() {
    name=$1; shift
    best_time=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        rm -f "$out"
        sync  # start each run with no writeback of the last one pending
        t0=$(now)
        "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; return 1; }
        t1=$(now)
        best_time=$(awk -v a="$t0" -v b="$t1" -v best="$best_time" \
            'BEGIN { t = b - a; if (best == "" || t < best + 0) print t; else print best }')
        i=$((i + 1))
    done
    rm -f "$out"
    echo "$best_time"
}

t_dd=$(best dd dd if="$src" of="$out" bs=128k)
t_dd_sync=$(best "dd fsync" dd if="$src" of="$out" bs=128k conv=fsync)
t_cp=$(best cp cp "$src" "$out")
t_raw=$(best "read raw" "$retrodisk" read "$src" "$out" --format raw)
t_half=$(best "read hdf256" "$retrodisk" read "$src" "$out" --format hdf256)
t_conv=$(best "convert" "$retrodisk" convert "$src" "$out" --format raw)

report() {
    awk -v name="$1" -v t="$2" -v dd="$t_dd" -v mib="$size_mib" \
        'BEGIN { printf "%-32s %8.3f s %9.1f MiB/s %6.2f x dd\n", name, t, mib / t, t / dd }'
}
echo "best of $runs runs on ${size_mib} MiB (lower time is better; x dd is time / dd's time)"
report "dd bs=128k" "$t_dd"
report "dd bs=128k conv=fsync" "$t_dd_sync"
report "cp" "$t_cp"
report "retrodisk read --format raw" "$t_raw"
report "retrodisk read --format hdf256" "$t_half"
report "retrodisk convert (RAW to HDF)" "$t_conv"
