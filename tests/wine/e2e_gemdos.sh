# Sourced by run_e2e.sh while the program is up: the GemDos browser opens an
# Atari image made by parted, mkfs.fat -A and mtools, walks into /AUTO and
# extracts it; the files must equal what went in, with their DOS times.
gemdos_src=$work/gemdos-src
gemdos_dest=$work/gemdos-dest
mkdir -p "$gemdos_src" "$gemdos_dest"
: >"$gemdos_dest/d"  # the name "Dest Dir" confirms in the chosen folder
printf '0123456789' >"$gemdos_src/GAME.PRG"
printf 'autorun' >"$gemdos_src/RUN.PRG"
TZ=UTC touch -d '2024-02-20 09:06:28' "$gemdos_src/GAME.PRG" "$gemdos_src/RUN.PRG"
mkfs.fat -A -F 16 -S 2048 -C "$work/gemdos-part.img" 8192 >/dev/null 2>&1
TZ=UTC MTOOLS_SKIP_CHECK=1 mmd -i "$work/gemdos-part.img" ::/AUTO ::/AUTO/GAMES.OLD
TZ=UTC MTOOLS_SKIP_CHECK=1 mcopy -m -i "$work/gemdos-part.img" "$gemdos_src/RUN.PRG" ::/AUTO/
TZ=UTC MTOOLS_SKIP_CHECK=1 mcopy -m -i "$work/gemdos-part.img" "$gemdos_src/GAME.PRG" ::/AUTO/GAMES.OLD/
truncate -s 16M "$work/atari.img"
parted -s "$work/atari.img" mklabel atari mkpart primary fat16 64s 8191s mkpart primary fat16 8192s 24575s \
    >/dev/null 2>&1
dd if="$work/gemdos-part.img" of="$work/atari.img" bs=512 seek=8192 conv=notrunc status=none
check $? "an Atari image made by parted, mkfs.fat -A and mtools"

drive gemdos-open "$(wine_path "$work/atari.img")"
mkdir -p "$build/e2e"
import -window root "$build/e2e/gemdos.png" 2>/dev/null
check $? "screenshot of dialog 301 saved to $build/e2e/gemdos.png"
drive gemdos-extract "$(wine_path "$gemdos_dest")"

cmp -s "$gemdos_src/GAME.PRG" "$gemdos_dest/GAMES.OLD/GAME.PRG"
check $? "GAMES.OLD/GAME.PRG came out whole"
cmp -s "$gemdos_src/RUN.PRG" "$gemdos_dest/RUN.PRG"
check $? "RUN.PRG came out whole"
gemdos_time=$(stat -c %Y "$gemdos_dest/GAMES.OLD/GAME.PRG" 2>/dev/null)
[ "$gemdos_time" = 1708419988 ]
check $? "GAME.PRG has its DOS time, 2024-02-20 09:06:28 UTC (has $gemdos_time)"

# The same disk with sector 0 wiped: dialog 301 says so, "Seek P" finds the
# FAT partition, "Write PT" writes a table for it and a click on
# "Partitions:" copies it into an image file.
cp "$work/atari.img" "$work/atari-wiped.img"
dd if=/dev/zero of="$work/atari-wiped.img" bs=512 count=1 conv=notrunc status=none
rm -f "$work/pt-backup.img" "$work/part.img"
drive gemdos-seek "$(wine_path "$work/atari-wiped.img")" "$(wine_path "$work/pt-backup.img")" \
    "$(wine_path "$work/part.img")"
[ "$(wc -c <"$work/pt-backup.img")" -eq 512 ] && cmp -s -n 512 "$work/pt-backup.img" /dev/zero
check $? "Write PT kept the wiped sector 0 in its backup file"
[ "$(dd if="$work/atari-wiped.img" bs=1 skip=$((0x1C7)) count=3 status=none)" = "GEM" ]
check $? "sector 0 now lists a GEM partition"
cmp -s "$work/part.img" "$work/gemdos-part.img"
check $? "the partition copy equals the partition mkfs.fat made"
