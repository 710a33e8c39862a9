# The Vardel dialogs, sourced by run_e2e.sh while the program is up: dialog
# 201 initialises a blank RAW image of 8 x 32 x 64; the console program puts
# files of narrow and wide names into Vardel A; then dialog 155 lists its
# Vardels and that CAT. Afterwards the image holds the table and the CAT
# headers.
truncate -s $((8 * 32 * 64 * 512)) "$work/vardel.img"
drive vardel-init "$(wine_path "$work/vardel.img")"
vardel_src=$work/vardel-src
mkdir -p "$vardel_src"
printf 'hello' >"$vardel_src/a.txt"
head -c 3000 /dev/zero >"$vardel_src/aiiiil.bin"
head -c 40000 /dev/zero >"$vardel_src/aWWWMM.bin"
"$wine_loader" retrodisk.exe vardel put "$(wine_path "$work/vardel.img")" "$(wine_path "$vardel_src/a.txt")" \
    "$(wine_path "$vardel_src/aiiiil.bin")" "$(wine_path "$vardel_src/aWWWMM.bin")" >"$work/vardel-put.log" 2>&1
check $? "retrodisk.exe vardel put adds three files to Vardel A"
drive vardel-browse "$(wine_path "$work/vardel.img")"
byte_at() { od -An -tx1 -j "$1" -N 1 "$work/vardel.img" | tr -d ' '; }
[ "$(byte_at 0)$(byte_at 12)$(byte_at 24)" = "414243" ]
check $? "the image holds the Vardel table (A, B, C at 0, 12 and 24)"
[ "$(byte_at $((256 * 512 + 5)))" = "41" ] && [ "$(byte_at $((4 * 256 * 512 + 5)))" = "42" ]
check $? "the CAT headers of A and B carry their letters"
