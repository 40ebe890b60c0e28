#!/usr/bin/env bash
# Checks the Debian package as a user's machine would meet it: its desktop
# entry and AppStream description validate, lintian finds no error, and once
# installed the programs run from /usr/bin and the manual pages are found;
# removed, it leaves nothing behind. Installs into the running system (as
# root), so it belongs to the test machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

deb=$(scripts/package.sh | tail -1)
deb=$(realpath "$deb")
echo "-- $deb"

desktop-file-validate packaging/org.lumora.Lumora.desktop
appstreamcli validate --no-net build/packaging/org.lumora.Lumora.metainfo.xml

echo "-- lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" | tee build/package/lintian.txt

echo "-- installed"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --allow-downgrades "$deb" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && HOME="$work" /usr/bin/lumora-batch --output "$work/out" "$ROOT/../shared/fixtures/photos/Nikon D5000.jpg")
ls "$work/out"/*.jpg >/dev/null
HOME="$work" QT_QPA_PLATFORM=offscreen /usr/bin/lumora --version
man -w lumora-batch
man -w lumora
dpkg -L lumora >"$work/files"

echo "-- removed"
apt-get remove --purge -y lumora >/dev/null
left=0
while read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path"
    left=1
  fi
done <"$work/files"
[ "$left" = 0 ]
echo "-- the package installs, runs and goes cleanly"
