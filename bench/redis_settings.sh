#!/usr/bin/env bash
# The Redis settings of config/redis-deployment.conf, each against the others in one run: a
# redis-server of its own per setting (loopback, set up for the game by scripts/redis-setup.sh),
# and treedb_bench's RedisWriteCost (200 connections sending the game's signal writes in a closed
# loop) against each in turn, ROUNDS times round, so a busy machine weighs on every setting alike.
# Then the memory a full week of community data takes on the server (community_fetch_bench's
# week, INFO memory before and after). docs/redis.md keeps the figures ("The server's settings").
#
#   bench/redis_settings.sh BUILD_DIR [ROUNDS]     # BUILD_DIR: e.g. build/release (benchmarks built)
#
# QUORVALLE_BENCH_REDIS_PORT names the first port tried (default 22300). QUORVALLE_BENCH_SERVER_CPUS
# and QUORVALLE_BENCH_CLIENT_CPUS (taskset lists, e.g. 9-12 and 13-14) keep the servers and the
# benchmark's clients on cores of their own, so io-threads are weighed with cores to run on. The servers keep their
# append-only files in a folder of their own under $TMPDIR, removed at the end with the servers,
# which are stopped by their pids.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:?usage: $0 BUILD_DIR [ROUNDS]}"
rounds="${2:-3}"
# shellcheck source=scripts/lib-servers.sh
. "$root/scripts/lib-servers.sh"
need_redis_server
server_cpus="" client_cpus=""
[ -z "${QUORVALLE_BENCH_SERVER_CPUS:-}" ] || server_cpus="taskset -c $QUORVALLE_BENCH_SERVER_CPUS"
[ -z "${QUORVALLE_BENCH_CLIENT_CPUS:-}" ] || client_cpus="taskset -c $QUORVALLE_BENCH_CLIENT_CPUS"
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvalle-redis-settings.XXXXXX")"
private_dir "$work"
pids=()
cleanup() {
  [ ${#pids[@]} -eq 0 ] || end_processes "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# name: the lines that differ from the deployment's configuration (separated by ";")
settings=(
  "deployed:"
  "io-threads-1:io-threads 1"
  "io-threads-2:io-threads 2"
  "everysec:appendfsync everysec"
  "no-aof:appendonly no"
  "io-threads-1-no-aof:io-threads 1;appendonly no"
)
admin_password="$(random_password)"
game_password="$(random_password)"
port="${QUORVALLE_BENCH_REDIS_PORT:-22300}"
declare -A port_of
for entry in "${settings[@]}"; do
  name="${entry%%:*}"
  while port_in_use "$port"; do port=$((port + 1)); done
  mkdir -p "$work/$name"
  {
    redis_conf "$port" "$work/$name" "$admin_password"
    echo "include $root/config/redis-deployment.conf"
    echo "maxclients 2000"
    echo "${entry#*:}" | tr ';' '\n'
  } > "$work/$name/redis.conf"
  $server_cpus redis-server "$work/$name/redis.conf" >/dev/null
  for _ in $(seq 100); do
    REDISCLI_AUTH="$admin_password" redis-cli -p "$port" --no-auth-warning ping 2>/dev/null | grep -q PONG && break
    sleep 0.1
  done
  pids+=("$(cat "$work/$name/redis.pid")")
  set_up_for_game "$port" "$admin_password" "$game_password" >/dev/null 2>&1
  port_of[$name]="$port"
  port=$((port + 1))
done

use_server() {
  export QUORVALLE_TEST_REDIS="127.0.0.1:$1" QUORVALLE_TEST_REDIS_USER=quorvalle \
    QUORVALLE_TEST_REDIS_PASSWORD="$game_password" QUORVALLE_TEST_REDIS_ADMIN_USER=default \
    QUORVALLE_TEST_REDIS_ADMIN_PASSWORD="$admin_password"
}

echo "setting,round,load_avg_1m,fcall_per_s,server_us_per_fcall"
for round in $(seq "$rounds"); do
  for entry in "${settings[@]}"; do
    name="${entry%%:*}"
    use_server "${port_of[$name]}"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    $client_cpus "$build/bench/treedb_bench" --benchmark_filter='BM_RedisWriteCost' --benchmark_format=json 2>/dev/null |
      python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print("%s,%s,%s,%.0f,%.2f" % (sys.argv[1], sys.argv[2], sys.argv[3], b["fcall_per_s"], b["server_us_per_fcall"]))
' "$name" "$round" "$load"
  done
done

# The week's community data on the deployed setting's server, seeded by the fetch benchmark.
use_server "${port_of[deployed]}"
memory() {
  REDISCLI_AUTH="$admin_password" redis-cli -p "${port_of[deployed]}" --no-auth-warning info memory |
    tr -d '\r' | sed -n "s/^$1://p"
}
REDISCLI_AUTH="$admin_password" redis-cli -p "${port_of[deployed]}" --no-auth-warning flushall >/dev/null
before="$(memory used_memory)"
before_dataset="$(memory used_memory_dataset)"
QUORVALLE_BENCH_KEEP_WEEK=1 $client_cpus "$build/bench/community_fetch_bench" --benchmark_filter='BM_RedisFetch' \
  --benchmark_min_time=0.1 >/dev/null 2>&1
after="$(memory used_memory)"
after_dataset="$(memory used_memory_dataset)"
keys="$(REDISCLI_AUTH="$admin_password" redis-cli -p "${port_of[deployed]}" --no-auth-warning dbsize)"
echo "week_of_community_data,used_memory_bytes,$((after - before)),used_memory_dataset_bytes,$((after_dataset - before_dataset)),keys,$keys"
