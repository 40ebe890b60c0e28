#!/usr/bin/env bash
# Screenshots of the desktop application with real photos, for looking at it:
#   scripts/screenshots.sh [OUTPUT_DIR]   (default: build/screens)
# Runs offscreen with a scratch application-data folder whose logo store
# holds one custom logo, so the logo dialog has an entry to show, and scratch
# settings (the language chosen in the screenshots is not kept).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/build/screens}")"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
store="$XDG_DATA_HOME/Lumora"
mkdir -p "$store/config/images"
cp "$root/assets/camera/logo/sony-logo-1100-194.png" "$store/config/images/Mine_1.png"
printf '[{"id":1,"assetPath":"config/images/Mine_1.png","width":0,"height":0,"label":"My logo","value":"Mine","isCustom":true}]' \
  > "$store/config/logo_data.json"
photos="$root/../shared/fixtures/photos"
# A HEIF photo with a GPS position (Rome), made from a camera JPEG. Framed on
# their own: a camera photo without exposure values (Kodak ProBack: maker,
# model and date only) and the Kodak EasyShare M5370 with its long names.
vips copy "$photos/Apple iPhone 4.jpg" "$scratch/IMG_0001.heic"
cd "$scratch"
QT_QPA_PLATFORM=offscreen "$root/build/bin/lumora-screens" "$out" \
  "$photos/Nikon D5000.jpg" "$photos/Canon EOS 1000D.jpg" "$photos/Apple iPhone 4.jpg" "$scratch/IMG_0001.heic" \
  --alone "$photos/Kodak ProBack.jpg" "$photos/Kodak Easyshare M5370.jpg" > /dev/null
ls "$out"

# Every built-in layout on a landscape and a portrait camera photo, framed by
# lumora-batch, in one sheet: layouts.jpg.
layouts="$scratch/layouts"
mkdir -p "$layouts"
thumbs=()
while IFS=$'\t' read -r name key label; do
  QT_QPA_PLATFORM=offscreen "$root/build/bin/lumora-batch" --template "$name" --naming filename_no \
    -o "$layouts/$name" "$photos/Nikon D5000.jpg" "$photos/Canon EOS 7D.jpg" > /dev/null 2>&1
  for framed in "$layouts/$name"/*.jpg; do
    thumb="$layouts/$(printf '%03d' "${#thumbs[@]}").png"
    vips thumbnail "$framed" "$thumb" 400 --height 400
    vips gravity "$thumb" "$thumb.v" centre 420 420 --extend background --background '128 128 128'
    thumbs+=("$thumb.v")
  done
done < <(QT_QPA_PLATFORM=offscreen "$root/build/bin/lumora-batch" --list-templates)
vips arrayjoin "${thumbs[*]}" "$out/layouts.jpg" --across 6 --background 128
echo layouts.jpg
