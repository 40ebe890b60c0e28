#!/usr/bin/env bash
# Builds the Debian package lumora_<version>_amd64.deb into build/package/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
rm -rf build/package
(cd build && cpack -G DEB -B "$(pwd)/package" >/dev/null)
rm -rf build/package/_CPack_Packages
ls build/package/lumora_*_amd64.deb
