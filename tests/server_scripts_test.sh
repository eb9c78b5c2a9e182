#!/usr/bin/env bash
# The scripts that start servers on this machine, stopped after their servers went by themselves:
# stop said "No such file or directory" for the gone pid of local-redis.sh and online.sh (the
# error redirect stood after the /proc file it was for). Each stop must end quietly and remove its
# folder. Needs no server: the pid files name a process that has already ended.
#
#   tests/server_scripts_test.sh DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
work="$1"
rm -rf "$work"
mkdir -p "$work"
sleep 0 &
gone=$!
wait "$gone"

failed=0
# $1: the folder stop is to remove; the rest: the stop command.
expect_quiet_stop() {
  local folder="$1"
  shift
  local said
  said="$("$@" 2>&1)" || { echo "FAIL: $* exited $?: $said"; failed=1; return; }
  [ -z "$said" ] || { echo "FAIL: $* said: $said"; failed=1; }
  [ ! -e "$folder" ] || { echo "FAIL: $* left $folder"; failed=1; }
}

mkdir -p "$work/redis"
echo "$gone" > "$work/redis/redis.pid"
expect_quiet_stop "$work/redis" "$root/scripts/local-redis.sh" stop "$work/redis"

mkdir -p "$work/ci"
echo "$gone" > "$work/ci/redis.pid"
expect_quiet_stop "$work/ci" env QUORVALLE_CI_REDIS_DIR="$work/ci" "$root/scripts/ci-redis.sh" stop

mkdir -p "$work/cluster/node1"
echo "$gone" > "$work/cluster/node1/redis.pid"
expect_quiet_stop "$work/cluster" "$root/scripts/local-cluster.sh" stop "$work/cluster"

mkdir -p "$work/online/redis"
echo "$gone" > "$work/online/service-1.pid"
echo "$gone" > "$work/online/redis/redis.pid"
expect_quiet_stop "$work/online" "$root/scripts/online.sh" stop "$work/online"

rm -rf "$work"
[ "$failed" -eq 0 ] && echo "every stop was quiet"
exit "$failed"
