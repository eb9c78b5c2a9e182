#!/usr/bin/env bash
# A Redis server on this machine for games to meet on: two windows of the game on one machine, or
# the scenarios' live matches played on Redis. It listens on loopback only, keeps nothing on disk
# (each start is an empty tree), and is prepared by scripts/redis-setup.sh with the tree functions
# and the game's user (quorvalle, as config/quorvalle.toml names it) with a fresh random password.
#
#   eval "$(scripts/local-redis.sh start [DIR])"   # prints QUORVALLE_DB and QUORVALLE_DATABASE_PASSWORD
#   ./play.sh --db "$QUORVALLE_DB" --data-dir /tmp/player-one      # one window
#   ./play.sh --db "$QUORVALLE_DB" --data-dir /tmp/player-two      # another, from the same shell
#   scripts/local-redis.sh stop [DIR]
#
# DIR (default: $TMPDIR/quorvalle-local-redis) holds the server's configuration, passwords
# (mode 600), log and pid; stop ends the server started there, by its pid, and removes DIR.
# QUORVALLE_LOCAL_REDIS_PORT names the first port tried (default 6390); a port another program
# takes meanwhile is skipped.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${2:-${TMPDIR:-/tmp}/quorvalle-local-redis}"
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"

server_pid() { live_pid "$dir/redis.pid" '^redis-server '; }

stop() {
  local pid
  if pid="$(server_pid)"; then end_processes "$pid"; fi
  rm -rf "$dir"
}

# Starts redis-server on $1 with the admin password $2; false when it did not come up there.
try_port() {
  local port="$1" admin_password="$2"
  rm -f "$dir/redis.pid" "$dir/redis.log"
  redis_conf "$port" "$dir" "$admin_password" > "$dir/redis.conf"
  redis-server "$dir/redis.conf" >/dev/null || return 1
  for _ in $(seq 50); do
    if REDISCLI_AUTH="$admin_password" redis-cli -p "$port" --no-auth-warning ping 2>/dev/null | grep -q PONG; then
      # Another program that took the port in the meantime would not know this password.
      server_pid >/dev/null && return 0
    fi
    grep -q "Address already in use" "$dir/redis.log" 2>/dev/null && return 1
    sleep 0.1
  done
  server_pid >/dev/null && kill "$(server_pid)"
  return 1
}

start() {
  need_redis_server
  stop
  private_dir "$dir"
  local admin_password game_password port
  admin_password="$(random_password)"
  game_password="$(random_password)"
  port="${QUORVALLE_LOCAL_REDIS_PORT:-6390}"
  for _ in $(seq 20); do
    while port_in_use "$port"; do port=$((port + 1)); done
    try_port "$port" "$admin_password" && break
    port=$((port + 1))
  done
  server_pid >/dev/null || { echo "$0: no Redis server could be started; see $dir/redis.log" >&2; exit 1; }
  set_up_for_game "$port" "$admin_password" "$game_password" >&2
  echo "Redis for the game at 127.0.0.1:$port; stop it with: $0 stop $dir" >&2
  cat > "$dir/env" <<ENV
export QUORVALLE_DB=redis://127.0.0.1:$port
export QUORVALLE_DATABASE_PASSWORD=$game_password
ENV
  cat "$dir/env"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
