#!/usr/bin/env bash
# Starts or stops the Redis server the tests use: a redis-server on a loopback port, in a folder of
# its own, daemonized, keeping nothing on disk, with random passwords for the admin and the game
# user (set up by scripts/redis-setup.sh).
#
#   eval "$(scripts/ci-redis.sh start)"   # prints the QUORVALLE_TEST_REDIS* exports the tests read
#   scripts/ci-redis.sh stop
#
# QUORVALLE_CI_REDIS_DIR chooses the folder (default: $TMPDIR/quorvalle-ci-redis) and
# QUORVALLE_CI_REDIS_PORT the port (default: the first free one from 16379). The passwords are
# throwaway ones of this server; they are printed for the tests and kept in the folder (mode 600).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${QUORVALLE_CI_REDIS_DIR:-${TMPDIR:-/tmp}/quorvalle-ci-redis}"
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"

stop() {
  local pid
  if pid="$(live_pid "$dir/redis.pid" '^redis-server ')"; then end_processes "$pid"; fi
  rm -rf "$dir"
}

start() {
  need_redis_server
  stop
  private_dir "$dir"
  local port="${QUORVALLE_CI_REDIS_PORT:-}"
  if [ -z "$port" ]; then
    port=16379
    while port_in_use "$port"; do port=$((port + 1)); done
  fi
  local admin_password game_password
  admin_password="$(random_password)"
  game_password="$(random_password)"
  redis_conf "$port" "$dir" "$admin_password" > "$dir/redis.conf"
  redis-server "$dir/redis.conf"
  for _ in $(seq 100); do
    REDISCLI_AUTH="$admin_password" redis-cli -p "$port" --no-auth-warning ping 2>/dev/null | grep -q PONG && break
    sleep 0.1
  done
  set_up_for_game "$port" "$admin_password" "$game_password"
  cat > "$dir/env" <<ENV
export QUORVALLE_TEST_REDIS=127.0.0.1:$port
export QUORVALLE_TEST_REDIS_USER=quorvalle
export QUORVALLE_TEST_REDIS_PASSWORD=$game_password
export QUORVALLE_TEST_REDIS_ADMIN_USER=default
export QUORVALLE_TEST_REDIS_ADMIN_PASSWORD=$admin_password
ENV
  cat "$dir/env"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
