#!/usr/bin/env bash
# Plays scenario scripts with every device on Redis: on a server of their own (scripts/local-redis.sh
# in DIR), so no earlier run's players, queue or matches are on it, as none are in a fresh embedded
# tree. Like every Redis test it runs only with the Redis test environment (QUORVALLE_TEST_REDIS,
# from scripts/ci-redis.sh); without it, it says why and exits 77 (CTest: skipped).
#
#   scripts/scenario-on-redis.sh HEADLESS DIR SCRIPT...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -lt 3 ]; then
  echo "usage: $0 HEADLESS DIR SCRIPT..." >&2
  exit 2
fi
headless="$1"
dir="$2"
shift 2
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"
need_test_redis
trap '"$here/local-redis.sh" stop "$dir" >/dev/null 2>&1 || true' EXIT
start_own_redis "$dir"
"$headless" --db "$QUORVALLE_DB" "$@"
