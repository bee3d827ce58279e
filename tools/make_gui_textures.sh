#!/bin/sh
# Makes the GUI textures the menus and the HUD name (data/Textures/GUI) with ImageMagick.
# Run from the repository root; the files are committed, so this is needed only to change them.
set -e
out=data/Textures/GUI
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

convert -size 512x128 xc:none -font "$font" -pointsize 96 -gravity center \
  -fill 'rgb(255,200,60)' -stroke 'rgb(120,40,0)' -strokewidth 3 -annotate 0 '.T.A.R.N.' \
  -depth 8 rgba:- | totga 512 128 "$out/Logo.tga"

convert -size 1024x768 gradient:'rgb(4,6,24)-rgb(30,40,90)' \
  -fill white -draw "point 100,80 point 300,200 point 700,120 point 900,400 point 500,600" \
  -font "$font" -pointsize 120 -gravity center -fill 'rgba(255,200,60,0.9)' -annotate 0 '.T.A.R.N.' \
  -quality 90 "$out/Wallpaper.jpg"

# Health bar: the border (drawn first, under the fill) and the fill.
convert -size 256x32 xc:'rgba(0,0,0,0.6)' -fill none -stroke 'rgb(200,200,200)' -strokewidth 3 \
  -draw "rectangle 1,1 254,30" -depth 8 rgba:- | totga 256 32 "$out/HealthBarBorder.tga"
convert -size 32x256 gradient:'rgb(60,230,60)-rgb(230,40,30)' -rotate 90 -alpha set \
  -channel A -evaluate set 85% +channel -depth 8 rgba:- | totga 256 32 "$out/HealthBar.tga"

convert -size 64x64 xc:none -fill 'rgb(40,40,40)' -stroke 'rgb(200,200,200)' -strokewidth 2 \
  -draw "circle 30,36 30,14" -stroke 'rgb(255,180,0)' -strokewidth 3 -draw "line 40,16 52,6" \
  -depth 8 rgba:- | totga 64 64 "$out/TBomb.tga"

# The boss warning: two frames of an animated multi-texture.
warning() {
  convert -size 256x256 xc:none -fill "$1" -stroke 'rgb(255,230,0)' -strokewidth 8 \
    -draw "polygon 128,16 244,232 12,232" -font "$font" -pointsize 150 -gravity center \
    -fill 'rgb(255,230,0)' -stroke none -annotate +0+30 '!' \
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
