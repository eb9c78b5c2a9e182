#!/usr/bin/env bash
# scripts/online.sh as a player uses it: start prints the games' address and nothing of the
# database password, two headless games play a live match through the two service processes it
# started, and stop ends those processes and the Redis server and removes their folder. Like every
# Redis test it runs only with the Redis test environment; without it, it exits 77 (skipped).
#
#   tests/online_script_test.sh HEADLESS SERVER DIR SCENARIO
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 4 ] || { echo "usage: $0 HEADLESS SERVER DIR SCENARIO" >&2; exit 2; }
headless="$1"
dir="$3"
scenario="$4"
# shellcheck source=scripts/lib-servers.sh
. "$root/scripts/lib-servers.sh"
need_test_redis
export QUORVALLE_SERVER="$2"
# Ports below the kernel's range for outgoing connections; the script skips ports in use.
export QUORVALLE_LOCAL_REDIS_PORT=$((20000 + RANDOM % 6000))
export QUORVALLE_ONLINE_PORT=$((26000 + RANDOM % 6000))
unset QUORVALLE_DATABASE_PASSWORD
trap '"$root/scripts/online.sh" stop "$dir" >/dev/null 2>&1 || true' EXIT

printed="$("$root/scripts/online.sh" start "$dir")"
echo "$printed"
address="$(grep -o 'qvs://[0-9.:,]*' <<<"$printed" | head -1)"
[[ "$address" =~ ^qvs://127\.0\.0\.1:[0-9]+,127\.0\.0\.1:[0-9]+$ ]] || { echo "no address of two processes printed"; exit 1; }
password="$(sed -n 's/^export QUORVALLE_DATABASE_PASSWORD=//p' "$dir/redis/env")"
[ -n "$password" ] || { echo "no Redis password made"; exit 1; }
if grep -qF "$password" <<<"$printed"; then echo "start printed the database password"; exit 1; fi
pids=""
for file in "$dir"/service-*.pid; do pids="$pids $(cat "$file")"; done
pids="$pids $(cat "$dir/redis/redis.pid")"

"$headless" --db "$address" "$scenario"

"$root/scripts/online.sh" stop "$dir"
for pid in $pids; do
  if kill -0 "$pid" 2>/dev/null; then echo "process $pid still runs after stop"; exit 1; fi
done
[ ! -e "$dir" ] || { echo "$dir is still there after stop"; exit 1; }
echo "online.sh started and stopped the service; the live match played through it"
