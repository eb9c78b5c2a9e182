#!/usr/bin/env bash
# Builds Quorvalle (release preset) and starts the game in a desktop window with the embedded
# database: no server needed. Installs missing Debian packages first (with sudo when not root).
# Options go to the game (see README, "Desktop window"), e.g.
#   ./play.sh --scene NAME           start on another scene
#   ./play.sh --screenshot shot.png  no window: draw offscreen and write a PNG
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
offscreen=0
for arg in "$@"; do
  if [ "$arg" = "--screenshot" ]; then offscreen=1; fi
done
if [ "$offscreen" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open.
  Draw the game offscreen to a picture instead:
      ./play.sh --screenshot shot.png --frames 60
  or run it on a virtual display (apt-get install xvfb):
      Xvfb :99 -screen 0 1280x1024x24 &
      DISPLAY=:99 ./play.sh
TEXT
  exit 1
fi
exec build/release/quorvalle "$@"
