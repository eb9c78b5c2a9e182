#!/usr/bin/env bash
# The online service on this machine, for two windows of the game to meet through: a Redis server
# of its own (scripts/local-redis.sh, nothing kept on disk) and two quorvalle-server processes in
# front of it on loopback, so the games hold no database password and either process can be
# stopped while the other serves on.
#
#   scripts/online.sh start [DIR]   # prints the two games' commands
#   scripts/online.sh stop [DIR]    # stops the processes it started there, by their pids
#
# DIR (default: $TMPDIR/quorvalle-online) holds the Redis server's folder, the services' logs and
# pids; stop removes it. QUORVALLE_SERVER names the quorvalle-server to run (default: the release
# build's, built first when it is missing); QUORVALLE_ONLINE_PORT the first port tried for the
# services (default 8765; a port in use is skipped).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
dir="${2:-${TMPDIR:-/tmp}/quorvalle-online}"
processes=2
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"

# The pid in FILE, when it still is a quorvalle-server.
service_pid() { live_pid "$1" 'quorvalle-server '; }

stop() {
  local pid file
  for file in "$dir"/service-*.pid; do
    [ -e "$file" ] || continue
    if pid="$(service_pid "$file")"; then end_processes "$pid"; fi
  done
  [ -d "$dir/redis" ] && "$here/local-redis.sh" stop "$dir/redis" >/dev/null
  rm -rf "$dir"
}

server_binary() {
  if [ -n "${QUORVALLE_SERVER:-}" ]; then
    echo "$QUORVALLE_SERVER"
    return
  fi
  local built="$root/build/release/server/quorvalle-server"
  if [ ! -x "$built" ]; then
    echo "building quorvalle-server (release)..." >&2
    (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target quorvalle-server >&2)
  fi
  echo "$built"
}

# Starts process $1 on the first free port from $2; prints the port, false when it did not come up.
start_service() {
  local n="$1" port="$2" server="$3" pid
  for _ in $(seq 20); do
    while port_in_use "$port"; do port=$((port + 1)); done
    QUORVALLE_SERVICE_REDIS_USER=quorvalle QUORVALLE_SERVICE_REDIS_PASSWORD="$QUORVALLE_DATABASE_PASSWORD" \
      "$server" --listen "127.0.0.1:$port" --redis "$QUORVALLE_DB" >/dev/null 2>"$dir/service-$n.log" &
    pid=$!
    echo "$pid" > "$dir/service-$n.pid"
    for _ in $(seq 100); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      # Serving once it says so in its log: a port merely in use could be another program's.
      if grep -q "listening on 127.0.0.1:$port" "$dir/service-$n.log"; then
        echo "$port"
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    grep -q "Address already in use" "$dir/service-$n.log" || { cat "$dir/service-$n.log" >&2; return 1; }
    port=$((port + 1))
  done
  return 1
}

start() {
  local server
  server="$(server_binary)"
  [ -x "$server" ] || { echo "$0: no quorvalle-server at $server" >&2; exit 1; }
  stop
  mkdir -p "$dir"
  chmod 700 "$dir"
  eval "$("$here/local-redis.sh" start "$dir/redis" 2>"$dir/redis-setup.log")" || {
    cat "$dir/redis-setup.log" >&2
    exit 1
  }
  local port="${QUORVALLE_ONLINE_PORT:-8765}" addresses="" n
  for n in $(seq "$processes"); do
    port="$(start_service "$n" "$port" "$server")" || { echo "$0: quorvalle-server $n did not start" >&2; stop; exit 1; }
    addresses="${addresses:+$addresses,}127.0.0.1:$port"
    port=$((port + 1))
  done
  # Only the services hold the password; nothing the games are given names it.
  unset QUORVALLE_DATABASE_PASSWORD
  cat <<TEXT
The online service runs: Redis at ${QUORVALLE_DB#redis://} and quorvalle-server at $addresses
(logs in $dir). Start two games, each on a data folder of its own:

    ./play.sh --db qvs://$addresses --data-dir /tmp/quorvalle-one &
    build/release/quorvalle --db qvs://$addresses --data-dir /tmp/quorvalle-two &   # once the first has built

Each game connects to the first process and, when it loses it, to the next. Stop it all with:

    $0 stop $dir
TEXT
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
