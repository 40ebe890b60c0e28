#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds.
# Idempotent: safe to run again on a machine that already has everything.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libvips-dev libvips-tools libglib2.0-dev liblcms2-dev libexif-dev libheif-dev libjpeg-dev libxml2-dev libexiv2-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n libqt6svg6
  libgl-dev libxkbcommon-dev
  libgeonames-dev libgeonames-common
  fonts-noto-cjk fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-noto-core
  libimage-exiftool-perl xvfb xauth imagemagick
  dpkg-dev file lintian desktop-file-utils appstream man-db
  libjpeg62-turbo-dev libjpeg-turbo-progs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${LUMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$BUILD_DIR" -j2
