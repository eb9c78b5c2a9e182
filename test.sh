#!/usr/bin/env bash
# Builds Quorvalle and runs its whole test suite (debug preset). Installs missing Debian packages
# first (with sudo when not root). Usage: ./test.sh [PRESET]   (debug, release, asan, tsan)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
preset="${1:-debug}"
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# Services the tests talk to (a Redis server on a loopback port, and a Redis Cluster of three
# primaries and their replicas) are started here and stopped when the run ends, so a plain
# ./test.sh exercises everything CI does.
if [ -x scripts/ci-redis.sh ]; then
  cluster_dir="${QUORVALLE_CI_REDIS_DIR:-${TMPDIR:-/tmp}/quorvalle-ci-redis}-cluster"
  trap 'scripts/ci-redis.sh stop >/dev/null 2>&1 || true; scripts/local-cluster.sh stop "$cluster_dir" >/dev/null 2>&1 || true' EXIT
  eval "$(scripts/ci-redis.sh start)"
  eval "$(scripts/local-cluster.sh start "$cluster_dir")"
fi
ctest --preset "$preset"
