#!/usr/bin/env bash
# Builds Quorvalle (release preset, only the game itself) and starts it in a desktop window with
# the embedded database: no server needed. Says first whether a window can open at all, and
# installs missing Debian packages (with sudo when not root) before building.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

usage() {
  cat <<'TEXT'
usage: ./play.sh [OPTIONS]   builds the game (release) and starts it in a window

  --scene NAME        the first scene (default: menu)
  --assets DIR        the game's assets (default: $QUORVALLE_ASSETS or the source tree's)
  --data-dir DIR      the player's data (default: $XDG_DATA_HOME/quorvalle or ~/.local/share/quorvalle)
  --config FILE       the configuration file (default: $QUORVALLE_CONFIG or config/quorvalle.toml)
  --db WHICH          embedded (default), redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...]
                      (the online service, one or several of its processes, tried in turn)
  --screenshot FILE   no window: draw offscreen (540x960), write a PNG, exit
  --frames N          with --screenshot: frames drawn first, 1/60 s each (default 1)
  --open-link URL     open an invitation link (handed to the game if it is running already)
  --help              this text

Keys in the window: letters and digits press the tiles showing them, + - * / ( ) the signs,
Backspace takes back, Enter submits, Escape presses the menu or a dialog's cancel button.
TEXT
}

offscreen=0
for arg in "$@"; do
  case "$arg" in
    --help|-h) usage; exit 0 ;;
    --screenshot) offscreen=1 ;;
  esac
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
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvalle
exec build/release/quorvalle "$@"
