# Sourced by run_e2e.sh while the program is up: the Vardel browser's ZX
# Spectrum buttons. "PC > Var." takes a .tap and a .z80 into a Vardel image
# through the real dialog, "Save sel." writes them back, and the files are
# compared with what went in (the snapshot through snapconv's .sna form).

zx=$work/zx
mkdir -p "$zx"

# One byte to stdout.
zx_byte() { printf "\\$(printf '%03o' "$(($1 & 255))")"; }
zx_word() { zx_byte "$1"; zx_byte "$(($1 >> 8))"; }
# A tape block: FLAG then the body bytes; length, flag, body, XOR checksum.
zx_block() {
    flag=$1; shift
    zx_word $(($# + 2)); zx_byte "$flag"
    sum=$flag
    for b in "$@"; do zx_byte "$b"; sum=$((sum ^ b)); done
    zx_byte "$sum"
}

# The disk: 37 cylinders of 8 x 32 sectors, Vardels A..9 one cylinder each
# from cylinder 1, with 5 CAT sectors and 256 units of 512 bytes.
head -c $((9472 * 512)) /dev/zero >"$zx/vardel.img"
letters=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
{
    k=0
    while [ $k -lt 36 ]; do
        letter=$(printf '%d' "'$(printf '%s' "$letters" | cut -c $((k + 1)))")
        zx_byte "$letter"; zx_word $((k + 1)); zx_byte 5; zx_word 256; zx_word 0; zx_word 0; zx_word 0
        k=$((k + 1))
    done
} >"$zx/table.bin"
dd if="$zx/table.bin" of="$zx/vardel.img" conv=notrunc status=none
k=0
while [ $k -lt 36 ]; do
    letter=$(printf '%d' "'$(printf '%s' "$letters" | cut -c $((k + 1)))")
    { zx_word 5; zx_word 256; zx_byte 5; zx_byte "$letter"; zx_word $((k + 1)); zx_byte 5; } >"$zx/cat.bin"
    dd if="$zx/cat.bin" of="$zx/vardel.img" bs=512 seek=$(((k + 1) * 256)) conv=notrunc status=none
    k=$((k + 1))
done

# game.tap: the BASIC program "Manic" (12 bytes) with its header.
{
    zx_block 0 0 77 97 110 105 99 32 32 32 32 32 12 0 10 0 12 0
    zx_block 255 0 10 5 0 239 34 34 175 13 128 1 2
} >"$zx/game.tap"
cp "$zx/game.tap" "$zx/game.tap.orig"

# jet.z80: snapconv's version 3 of a .sna whose stack holds PC 0x8000 at 0xFEFE.
{
    zx_byte 63                                          # I
    zx_word 4660; zx_word 22136; zx_word 39612          # HL' DE' BC'
    zx_word 4386                                        # AF'
    zx_word 13398; zx_word 30874; zx_word 48350         # HL DE BC
    zx_word 9320; zx_word 4951                          # IY IX
    zx_byte 4; zx_byte 85                               # interrupts, R
    zx_word 13330                                       # AF
    zx_word 65278                                       # SP
    zx_byte 1; zx_byte 7                                # IM, border
    head -c $((0xBEFE)) "$work/fat16.img"
    zx_word 32768
    head -c $((49152 - 0xBEFE - 2)) /dev/zero
} >"$zx/jet.sna"
if snapconv "$zx/jet.sna" "$zx/jet.z80" >/dev/null 2>&1; then
    check 0 "snapconv made the version 3 snapshot jet.z80"
else
    check 1 "snapconv made the version 3 snapshot jet.z80"
fi

drive zx "$(wine_path "$zx/vardel.img")" "$(wine_path "$zx/game.tap")" "$(wine_path "$zx/jet.z80")"

# "Save sel." wrote into the folder of the last file dialog: Manic.tap, jet.z80.
cmp -s "$zx/game.tap.orig" "$zx/Manic.tap"
check $? "the exported Manic.tap equals the imported game.tap"
if snapconv "$zx/jet.z80" "$zx/back.sna" >/dev/null 2>&1; then
    # Only R (byte 20) and the register frame with its marker (the 24 bytes
    # below the PC at 0xFEFE, file offsets 27+0xBEE6 ..) may differ.
    bad=$(cmp -l "$zx/jet.sna" "$zx/back.sna" 2>/dev/null |
          awk -v lo=$((27 + 0xBEE6 + 1)) -v hi=$((27 + 0xBEFE)) '$1 != 21 && ($1 < lo || $1 > hi)' | head -n 3)
    [ -z "$bad" ] && [ "$(wc -c <"$zx/back.sna")" -eq 49179 ]
    check $? "the exported jet.z80 holds the registers and memory that went in${bad:+ (differs: $bad)}"
else
    check 1 "snapconv reads the exported jet.z80"
fi
