#!/usr/bin/env bash
# Sets up, builds and runs the desktop application. Without a display (a
# server or a container) it runs on a virtual one, where nothing is visible.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Lumora on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a build/bin/lumora "$@"
fi
exec build/bin/lumora "$@"
