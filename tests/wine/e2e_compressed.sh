# Sourced by run_e2e.sh while the program is up: the window converts a RAW
# image into an HDF image compressed with zstd (by the name typed into the
# save dialog) and writes it back onto another image; zstd and cmp check
# both files.
cz_packed=$work/compressed.hdf.zst
rm -f "$cz_packed"
head -c 1048576 /dev/zero >"$work/compressed-device.img"
drive compressed "$(wine_path "$work/source.orig")" "$(wine_path "$cz_packed")" \
    "$(wine_path "$work/compressed-device.img")"
if command -v zstd >/dev/null 2>&1; then
    zstd -q -t "$cz_packed"
    check $? "zstd reads the .zst file the window made"
    [ "$(zstd -q -dc "$cz_packed" | head -c 6)" = "RS-IDE" ]
    check $? "the .zst file holds an HDF image"
fi
cmp -s "$work/source.orig" "$work/compressed-device.img"
check $? "the image written from the .zst file holds the source's bytes"
