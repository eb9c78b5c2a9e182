#!/usr/bin/env bash
# Builds Quorvalle (release preset) and starts the game in a desktop window with the embedded
# database: no server needed. Installs missing Debian packages first (with sudo when not root).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
if [ ! -x build/release/quorvalle ]; then
  echo "The desktop game is not built yet: only the scenario runner exists (build/release/app/quorvalle-headless)."
  exit 1
fi
exec build/release/quorvalle "$@"
