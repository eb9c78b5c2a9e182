#!/usr/bin/env bash
# Builds Quorvalle and runs its whole test suite (debug preset). Installs missing Debian packages
# first (with sudo when not root). Usage: ./test.sh [PRESET]   (debug, release, asan, tsan)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
preset="${1:-debug}"
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# Services the tests talk to (a Redis server on a loopback port) are started here and stopped
# when the run ends, so a plain ./test.sh exercises everything CI does.
if [ -x scripts/ci-redis.sh ]; then
  eval "$(scripts/ci-redis.sh start)"
  trap 'scripts/ci-redis.sh stop >/dev/null 2>&1 || true' EXIT
fi
ctest --preset "$preset"
