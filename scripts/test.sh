#!/usr/bin/env bash
# Sets up, builds and runs every test: the main build's tests, the engine's
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short bounded run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

scripts/setup.sh

echo "== tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure --timeout 600)

echo "== the Debian package"
scripts/check-package.sh

echo "== engine tests under ASan + UBSan, and the fuzz targets"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DLUMORA_ENGINE_ONLY=ON -DLUMORA_SANITIZE=ON -DLUMORA_FUZZ=ON
cmake --build build-sanitize -j2
# libvips keeps its operation cache and type system until the process ends,
# which the leak checker would report; memory errors still stop the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest -j2 -L engine --output-on-failure --timeout 900)

FUZZ_SECONDS=${LUMORA_FUZZ_SECONDS:-20}
SEEDS="$ROOT/../shared/fixtures/photos"
for target in compress_image auto_rotate_image get_exif composite_images apply_blur_shadow render_framed_photo \
  convert_heif_to_jpeg engine_loaders lossless_frame camera_details; do
  corpus=$(mktemp -d)
  for seed in "Canon PowerShot S300.jpg" "Pentax Optio S4.jpg" "FujiFilm SP-2500.jpg" "Issue 508.jpg"; do
    [ -f "$SEEDS/$seed" ] && cp "$SEEDS/$seed" "$corpus/"
  done
  # Seeds that pick each of the images these two targets make themselves.
  for choice in 1 2 3 4 5 6 7 8 9 10 11; do printf "\\x00\\x$(printf %02x "$choice")" >"$corpus/made-$choice"; done
  # The lossless frame's libjpeg-made files: luma sampled 1x3 with a 16-bit
  # table holding a step of 8192; luma sampled 3x1 with an
  # over-full Huffman table; a byte inserted into a scan; each with a band.
  if [ "$target" = lossless_frame ]; then
    printf '\x00\x02\x00\x5f\x00\x5f\x00\x00\x00\x02\x00\x01\x00\x50\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x08\x00\x3f\x00\x00\x00\x00\x00\x18' >"$corpus/sampling-1x3-16bit-table"
    printf '\x00\x02\x00\x5f\x00\x5f\x00\x02\x00\x00\x00\x01\x00\x50\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x18' >"$corpus/sampling-3x1-overfull-table"
    printf '\x00\x02\x00\x3f\x00\x2f\x00\x01\x00\x01\x00\x01\x00\x5a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x03\x01\x00\x00\x01\x00\x5a\x00\x00\x00\x18' >"$corpus/inserted-byte"
  fi
  # Whole photos whose maker notes, XMP and thermal record the camera
  # details reader reads (a first byte below 0x80 picks a whole file).
  if [ "$target" = camera_details ]; then
    for seed in "Canon EOS REBEL T3i.jpg" "Issue 339.jpg" "Nikon D40.jpg" "FLIR iPhone device.jpg" "Issue 525.jpg" "Pentax ist D.jpg"; do
      [ -f "$SEEDS/$seed" ] && { printf '\x00'; cat "$SEEDS/$seed"; } >"$corpus/whole-$seed"
    done
  fi
  # A target's dictionary of the structures it checks, where it has one.
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  echo "-- fuzz_$target for ${FUZZ_SECONDS}s"
  build-sanitize/bin/fuzz_$target -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=3072 -timeout=30 \
    "${dictionary[@]}" -print_final_stats=1 "$corpus" >"$corpus.log" 2>&1 || { tail -60 "$corpus.log"; exit 1; }
  grep -E "stat::number_of_executed_units" "$corpus.log" || true
  rm -rf "$corpus" "$corpus.log"
done
echo "== all tests passed"
