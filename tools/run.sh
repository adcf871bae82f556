#!/usr/bin/env bash
# Starts the game: in a window when a display is available, else headless.
set -euo pipefail
BIN=$1; shift || true
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN" "$@"
fi
echo "No display found (DISPLAY is not set): starting the game under a virtual X server (Xvfb)."
echo "Tip: run 'make run' from a desktop session to play in a window."
exec xvfb-run -a -s "-screen 0 720x1280x24" "$BIN" "$@"
