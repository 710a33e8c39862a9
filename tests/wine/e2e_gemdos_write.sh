# Sourced by run_e2e.sh while the program is up: "Add files" and "New
# folder" of the GemDos browser on an Atari image made by parted and
# mkfs.fat -A; mtools and fsck.fat then read what the dialog wrote.
gw_src=$work/gemdos-write-src
mkdir -p "$gw_src"
head -c 5000 /dev/urandom >"$gw_src/game.prg"
printf 'hi' >"$gw_src/read me.txt"
printf 'abc' >"$gw_src/LONGFILENAME.BIN"
TZ=UTC touch -d '2024-02-20 09:06:28' "$gw_src/game.prg" "$gw_src/read me.txt" "$gw_src/LONGFILENAME.BIN"
truncate -s 40M "$work/atari-write.img"
parted -s "$work/atari-write.img" mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1
mkfs.fat -A -F 16 -S 1024 -s 2 --offset=1024 "$work/atari-write.img" 32768 >/dev/null 2>&1
check $? "an Atari image for adding, made by parted and mkfs.fat -A"
gw_at="$work/atari-write.img@@1048576"

drive gemdos-write "$(wine_path "$work/atari-write.img")" "$(wine_path "$gw_src/game.prg")" \
    "$(wine_path "$gw_src/read me.txt")" "$(wine_path "$gw_src/LONGFILENAME.BIN")" NEWDIR

gw_list=$(TZ=UTC MTOOLS_SKIP_CHECK=1 mdir -i "$gw_at" :: 2>&1)
case "$gw_list" in
    *'GAME     PRG      5000 2024-02-20   9:06'*'READ_ME  TXT         2 2024-02-20   9:06'*'LONGFILE BIN         3 2024-02-20   9:06'*'NEWDIR       <DIR>'*)
        check 0 "mtools lists GAME.PRG, READ_ME.TXT and LONGFILE.BIN with their own times, and NEWDIR" ;;
    *) check 1 "mtools lists what the dialog added (got: $gw_list)" ;;
esac
TZ=UTC MTOOLS_SKIP_CHECK=1 mcopy -n -i "$gw_at" ::GAME.PRG "$gw_src/game.back" 2>/dev/null
cmp -s "$gw_src/game.prg" "$gw_src/game.back"
check $? "mtools reads GAME.PRG back byte for byte"
gw_dir=$(MTOOLS_SKIP_CHECK=1 mdir -a -i "$gw_at" ::NEWDIR 2>&1)
case "$gw_dir" in
    *1980-00-00*) check 1 "the entries of NEWDIR carry a date (got: $gw_dir)" ;;
    *'.            <DIR>'*'..           <DIR>'*' 2 files '*) check 0 "NEWDIR holds only \".\" and \"..\", both dated, to mtools" ;;
    *) check 1 "NEWDIR is an empty folder to mtools (got: $gw_dir)" ;;
esac
dd if="$work/atari-write.img" of="$work/atari-write-part.img" bs=512 skip=2048 count=65536 status=none
gw_fsck=$(fsck.fat -n "$work/atari-write-part.img" 2>&1 | grep -v -e '^fsck.fat ' -e 'stored in boot sector is not valid' \
    -e 'Auto-removing label' -e '^Leaving filesystem unchanged' -e ' files, ' -e '^$')
[ -z "$gw_fsck" ]
check $? "fsck.fat finds nothing to repair ($gw_fsck)"
