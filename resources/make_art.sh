#!/bin/sh
# Draws the picture-button bitmaps and the program icon with ImageMagick.
# The generated files are committed; run this again only to change the art:
#   sh resources/make_art.sh
# Each picture carries its own label. Sizes are in pixels, chosen so that the
# pictures fit between their neighbours in the main window (a bitmap static
# takes the size of its picture).
set -eu
cd "$(dirname "$0")"
out=bitmaps
mkdir -p "$out"
font=DejaVu-Sans-Bold

# face WIDTH HEIGHT TOP BOTTOM PRESSED: a bevelled button face as MIFF on stdout.
face() {
    w=$1 h=$2 top=$3 bottom=$4 pressed=$5
    if [ "$pressed" = 1 ]; then light='#404040' dark='#f0f0f0'; else light='#ffffff' dark='#404040'; fi
    convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
        -fill none -stroke "$light" -draw "line 0,0 $((w - 1)),0" -draw "line 0,0 0,$((h - 1))" \
        -stroke "$dark" -draw "line 0,$((h - 1)) $((w - 1)),$((h - 1))" \
        -draw "line $((w - 1)),0 $((w - 1)),$((h - 1))" miff:-
}

# button FILE WIDTH HEIGHT POINTS LABEL [pressed]
button() {
    file=$1 w=$2 h=$3 points=$4 label=$5 pressed=${6:-0}
    if [ "$pressed" = 1 ]; then
        top='#7d8ca3' bottom='#a9b6c8' shift='+1+1' ink='#10203a'
    else
        top='#eef2f8' bottom='#b4c2d6' shift='+0+0' ink='#10203a'
    fi
    face "$w" "$h" "$top" "$bottom" "$pressed" |
        convert - -font "$font" -pointsize "$points" -fill "$ink" -gravity center \
            -annotate "$shift" "$label" -type TrueColor "BMP3:$out/$file"
}

# refresh FILE PRESSED: two arrows chasing each other round a circle.
refresh() {
    file=$1 pressed=$2
    w=60 h=16
    if [ "$pressed" = 1 ]; then top='#7d8ca3' bottom='#a9b6c8' d=1; else top='#eef2f8' bottom='#b4c2d6' d=0; fi
    cx=$((w / 2 + d)) cy=$((h / 2 + d))
    face "$w" "$h" "$top" "$bottom" "$pressed" |
        convert - -fill none -stroke '#1a5c1a' -strokewidth 2 \
            -draw "arc $((cx - 6)),$((cy - 6)) $((cx + 6)),$((cy + 6)) 200,340" \
            -draw "arc $((cx - 6)),$((cy - 6)) $((cx + 6)),$((cy + 6)) 20,160" \
            -strokewidth 1 -fill '#1a5c1a' \
            -draw "polygon $((cx + 3)),$((cy - 8)) $((cx + 8)),$((cy - 3)) $((cx + 2)),$((cy - 2))" \
            -draw "polygon $((cx - 3)),$((cy + 8)) $((cx - 8)),$((cy + 3)) $((cx - 2)),$((cy + 2))" \
            -type TrueColor "BMP3:$out/$file"
}

button 1.bmp 111 29 11 "Read from sel'd"
button 2.bmp 111 29 11 "Read from sel'd" 1
button 3.bmp 97 26 11 "File transfer"
button 4.bmp 97 26 11 "File transfer" 1
button 5.bmp 111 29 11 "Write to sel'd"
button 6.bmp 111 29 11 "Write to sel'd" 1
button 7.bmp 72 26 11 "Quit"
button 8.bmp 50 15 8 "Homesite"
refresh 9.bmp 0
refresh 10.bmp 1
button 11.bmp 104 26 11 "Open Image file"
button 12.bmp 104 26 11 "Open Image file" 1
button 13.bmp 80 15 9 "Help"
button 14.bmp 75 26 10 "Create img."
button 15.bmp 38 26 10 "Init"
button 16.bmp 78 24 11 "Size CHS"
button 17.bmp 54 24 11 "LBA"

# The GemDos browser's buttons: 60 by 21 dialog units in its Fixedsys font,
# so that each fits between its neighbours and the texts below it.
button 18.bmp 120 40 14 "Open Dir"
button 19.bmp 120 40 14 "Dir Up"
button 20.bmp 120 40 14 "Extract"
button 21.bmp 120 40 14 "Dest Dir"
button 22.bmp 120 40 14 "Add files"
button 23.bmp 120 40 14 "New folder"
# close: a red round button with a white cross.
convert -size 44x44 xc:'#d9d9d9' \
    -fill '#b01818' -stroke '#5a0808' -strokewidth 2 -draw "circle 22,22 22,3" \
    -stroke white -strokewidth 5 -draw "line 14,14 30,30" -draw "line 30,14 14,30" \
    -type TrueColor "BMP3:$out/24.bmp"

# The icon: a hard disk with a floppy-blue label, at 16, 32 and 48 pixels.
convert -size 48x48 xc:none \
    -fill '#5a6b82' -stroke '#1e2a3a' -strokewidth 2 -draw "roundrectangle 4,10 43,39 5,5" \
    -fill '#c9d3e0' -stroke none -draw "roundrectangle 8,14 39,28 3,3" \
    -fill '#2a63b8' -draw "circle 24,21 24,16" \
    -fill '#e6edf5' -draw "circle 24,21 24,19" \
    -fill '#7fe07f' -draw "rectangle 33,32 38,35" \
    -fill '#e6edf5' -draw "rectangle 9,32 26,34" \
    -define icon:auto-resize=48,32,16 icon.ico
