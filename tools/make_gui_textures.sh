#!/bin/sh
# Makes the GUI textures the menus and the HUD name (DATA/Textures/GUI) with ImageMagick.
# Run after make_levels (the wallpaper uses its dusk sky); the files are committed, so this is
# needed only to change them. Usage: make_gui_textures.sh DATA
set -e
usage() {
  echo "usage: $0 DATA"
  echo "Writes the menus' and the HUD's textures into DATA/Textures/GUI (DATA must hold the"
  echo "sky make_levels writes)."
}
case "$1" in
-h | --help)
  usage
  exit 0
  ;;
-*)
  echo "$0: unknown option $1" >&2
  usage >&2
  exit 2
  ;;
esac
if [ $# -ne 1 ]; then
  usage >&2
  exit 2
fi
data=$1
out=$data/Textures/GUI
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
mkdir -p "$out"

# Writes raw RGBA (ImageMagick's rgba:-) of the given size as an uncompressed 32-bit TGA with
# the top-left origin flagged, so every reader agrees on which row is the top.
totga() {
  python3 -c '
import sys
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rgba = sys.stdin.buffer.read()
assert len(rgba) == w * h * 4, (len(rgba), w, h)
head = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8, 32, 0x28])
bgra = bytearray(rgba)
bgra[0::4], bgra[2::4] = rgba[2::4], rgba[0::4]
open(path, "wb").write(head + bytes(bgra))
' "$1" "$2" "$3"
}

# Buttons: a rounded plate, normal and lit.
button() {
  convert -size 256x64 xc:none -fill "$1" -stroke "$2" -strokewidth 3 \
    -draw "roundrectangle 2,2 253,61 14,14" \
    \( -size 256x64 gradient:'rgba(255,255,255,0.35)-rgba(255,255,255,0)' \) \
    -compose atop -composite -depth 8 rgba:- | totga 256 64 "$out/$3"
}
button 'rgba(20,40,90,0.85)' 'rgb(120,170,255)' Button.tga
button 'rgba(40,90,180,0.95)' 'rgb(220,240,255)' ButtonActive.tga

# Windows: a translucent plate with a title band along the top edge.
window() {
  convert -size "$1" xc:none -fill 'rgba(8,16,40,0.82)' -stroke 'rgb(110,160,240)' \
    -strokewidth 4 -draw "roundrectangle 3,3 $2 18,18" \
    -fill 'rgba(60,110,200,0.55)' -stroke none -draw "rectangle 8,8 $3" \
    -depth 8 rgba:- | totga $5 "$out/$4"
}
window 512x512 508,508 503,56 Window.tga "512 512"
window 512x128 508,124 503,30 WindowSmall.tga "512 128"

# Logo: ".T.A.R.N." in a geometric face with a hot gradient, a dark rim and a soft glow.
logo=/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf
[ -f "$logo" ] || logo="$font"
tmp=$(mktemp -d)
convert -size 512x128 xc:none -font "$logo" -pointsize 104 -gravity center -fill white \
  -annotate +0+4 '.T.A.R.N.' "$tmp/mask.png"
convert -size 512x128 gradient:'rgb(255,248,170)-rgb(255,110,10)' -alpha set "$tmp/mask.png" \
  -compose DstIn -composite "$tmp/fill.png"
convert "$tmp/mask.png" -channel A -morphology Dilate Disk:3 +channel -fill 'rgb(90,20,0)' \
  -colorize 100 "$tmp/rim.png"
convert "$tmp/mask.png" -channel A -blur 0x8 -evaluate multiply 0.9 +channel \
  -fill 'rgb(255,140,40)' -colorize 100 "$tmp/glow.png"
convert "$tmp/glow.png" "$tmp/rim.png" -compose Over -composite "$tmp/fill.png" -compose Over \
  -composite "$tmp/logo.png"
convert "$tmp/logo.png" -depth 8 rgba:- | totga 512 128 "$out/Logo.tga"

# Wallpaper: the game's world at dusk (the first level's sky, from make_levels), a coast, the
# ship with its engine burning and a few raiders, and the logo.
sky=$data/Textures/Sky/Dusk.jpg
convert "$sky" -crop 512x128+0+0 +repage -resize 1024x560! \
  \( -size 1024x208 gradient:'rgb(40,60,72)-rgb(10,18,26)' \) -append \
  -fill 'rgb(24,38,22)' -draw "polygon 0,560 0,520 90,505 200,470 330,488 470,455 600,478 \
    720,440 860,470 1024,450 1024,560" \
  -fill 'rgb(60,52,40)' -draw "polygon 0,560 0,548 1024,544 1024,560" \
  -fill 'rgba(255,190,120,0.25)' -draw "rectangle 0,560 1024,566" \
  -stroke none \
  -fill 'rgba(255,150,40,0.35)' -draw "ellipse 300,402 70,10 0,360" \
  -fill 'rgba(255,220,120,0.9)' -draw "ellipse 330,402 26,5 0,360" \
  -fill 'rgb(236,236,240)' -draw "polygon 340,402 380,392 430,388 520,398 560,402 520,406 \
    430,414 380,410" \
  -fill 'rgb(200,30,30)' -draw "polygon 400,394 450,362 470,362 452,396" \
  -fill 'rgb(200,30,30)' -draw "polygon 400,410 440,432 458,432 448,408" \
  -fill 'rgb(225,225,232)' -draw "polygon 378,392 368,370 380,370 400,392" \
  -fill 'rgb(20,50,110)' -draw "ellipse 470,394 22,5 0,360" \
  -fill 'rgb(40,44,52)' -draw "polygon 760,300 800,292 830,300 800,306" \
  -fill 'rgb(40,44,52)' -draw "polygon 800,296 812,280 822,280 816,297" \
  -fill 'rgb(255,40,20)' -draw "circle 762,300 765,300" \
  -fill 'rgb(40,44,52)' -draw "polygon 850,350 890,342 920,350 890,356" \
  -fill 'rgb(255,40,20)' -draw "circle 852,350 855,350" \
  -fill 'rgba(255,60,140,0.9)' -draw "rectangle 700,318 740,320" \
  -fill 'rgba(120,255,255,0.9)' -draw "rectangle 590,401 650,403" \
  "$tmp/logo.png" -gravity north -geometry 900x225+0+40 -compose Over -composite \
  -quality 90 "$out/Wallpaper.jpg"
rm -rf "$tmp"

# Health bar: the border (drawn first, under the fill) and the fill.
convert -size 256x32 xc:'rgba(0,0,0,0.6)' -fill none -stroke 'rgb(200,200,200)' -strokewidth 3 \
  -draw "rectangle 1,1 254,30" -depth 8 rgba:- | totga 256 32 "$out/HealthBarBorder.tga"
convert -size 32x256 gradient:'rgb(60,230,60)-rgb(230,40,30)' -rotate 90 -alpha set \
  -channel A -evaluate set 85% +channel -depth 8 rgba:- | totga 256 32 "$out/HealthBar.tga"

convert -size 64x64 xc:none -fill 'rgb(40,40,40)' -stroke 'rgb(200,200,200)' -strokewidth 2 \
  -draw "circle 30,36 30,14" -stroke 'rgb(255,180,0)' -strokewidth 3 -draw "line 40,16 52,6" \
  -depth 8 rgba:- | totga 64 64 "$out/TBomb.tga"

# The boss warning: two frames of an animated multi-texture. It is drawn over the middle of the
# screen, where the fight is, so only a sign at its top edge: the rest stays clear.
warning() {
  convert -size 256x256 xc:none -fill "$1" -stroke 'rgb(255,230,0)' -strokewidth 5 \
    -draw "polygon 128,8 176,88 80,88" -font "$font" -pointsize 56 -gravity north \
    -fill 'rgb(255,230,0)' -stroke none -annotate +0+28 '!' \
    -depth 8 rgba:- | totga 256 256 "$out/$2"
}
warning 'rgba(200,0,0,0.85)' BossWarning.tga
warning 'rgba(90,0,0,0.45)' BossWarningDim.tga
cat > "$out/Boss.vtx" <<'VTX'
[Global]
BlendMode=0
ZWrite=1
AlphaTest=0
UseAnimation=1

[Stage0]
Enabled=1
Texture=Textures\GUI\BossWarning.tga
BlendMode=1
TextureCoor=0

[Animation0]
Texture=Textures\GUI\BossWarning.tga
TimeToShow=300

[Animation1]
Texture=Textures\GUI\BossWarningDim.tga
TimeToShow=300
VTX
sed -i 's/$/\r/' "$out/Boss.vtx"

convert -size 32x256 gradient:'rgb(255,80,40)-rgb(140,0,0)' -rotate 90 -quality 90 "$out/BossBar.jpg"
convert -size 256x16 xc:'rgb(20,20,20)' -fill none -stroke 'rgb(180,180,180)' -strokewidth 2 \
  -draw "rectangle 1,1 254,14" -type TrueColor -quality 90 "$out/BossBarBorder.jpg"
