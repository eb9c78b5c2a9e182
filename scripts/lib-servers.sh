# shellcheck shell=bash
# What the scripts that start servers on this machine share (ci-redis.sh, local-redis.sh,
# local-cluster.sh, online.sh, the scenario-on-*.sh players): sourced by them, never run.
lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

random_password() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The pid in file $1, when its process still is the one started (its command line matches the
# grep pattern $2: a pid can be reused once its process is gone); false, saying nothing, when the
# file, the pid or the process is not there.
live_pid() {
  [ -f "$1" ] || return 1
  local pid
  pid="$(cat "$1")"
  case "$pid" in ''|*[!0-9]*) return 1 ;; esac
  # The error redirect before the input: a gone process's /proc file is reported nowhere.
  tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline" | grep -q "$2" || return 1
  echo "$pid"
}

# Ends the processes $@, then waits up to ten seconds for each to go. A frozen one (a test's
# SIGSTOP) is thawed to end: left frozen it held its ports, and every later look at them waited.
end_processes() {
  local pid
  for pid in "$@"; do
    kill "$pid"
    kill -CONT "$pid" 2>/dev/null || true
  done
  for pid in "$@"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
}

need_redis_server() {
  command -v redis-server >/dev/null || { echo "$0: redis-server is missing (scripts/install-deps.sh)" >&2; exit 1; }
}

# Makes folder $1 for a server's configuration and passwords: only the user may read it, and
# what is made from now on.
private_dir() {
  mkdir -p "$1"
  chmod 700 "$1"
  umask 077
}

# Like every Redis test, a script that plays on Redis runs only with the Redis test environment:
# without it, it says why and exits 77 (CTest: skipped).
need_test_redis() {
  [ -n "${QUORVALLE_TEST_REDIS:-}" ] && return 0
  echo "skipped: QUORVALLE_TEST_REDIS is not set: run \`eval \"\$(scripts/ci-redis.sh start)\"\` to test against Redis"
  exit 77
}

# A Redis server of the caller's own in folder $1 (local-redis.sh), on a port most likely free so
# parallel runs rarely meet on one: QUORVALLE_DB and QUORVALLE_DATABASE_PASSWORD are exported.
# The caller stops it (local-redis.sh stop $1).
start_own_redis() {
  export QUORVALLE_LOCAL_REDIS_PORT="${QUORVALLE_LOCAL_REDIS_PORT:-$((20000 + RANDOM % 6000))}"
  local exports
  exports="$("$lib_dir/local-redis.sh" start "$1" 2>"$1.setup.log")" || { cat "$1.setup.log" >&2; exit 1; }
  eval "$exports"
  rm -f "$1.setup.log"
}

# A Redis Cluster of the caller's own in folder $1 (local-cluster.sh), from a port most likely
# free: QUORVALLE_DB (redis+cluster:// of a primary) and QUORVALLE_DATABASE_PASSWORD are exported.
# The caller stops it (local-cluster.sh stop $1). QUORVALLE_LOCAL_CLUSTER_PORT, when set, is the
# machine's range for clusters: each starts at an offset of its own above it (twelve ports, up to
# 400 above), so the clusters of parallel runs rarely look at the same ports at once.
start_own_cluster() {
  local first exports
  if [ -n "${QUORVALLE_LOCAL_CLUSTER_PORT:-}" ]; then
    first=$((QUORVALLE_LOCAL_CLUSTER_PORT + 20 * (1 + RANDOM % 20)))
  else
    first=$((10000 + RANDOM % 6000))
  fi
  exports="$(QUORVALLE_LOCAL_CLUSTER_PORT="$first" "$lib_dir/local-cluster.sh" start "$1" 2>"$1.setup.log")" ||
    { cat "$1.setup.log" >&2; exit 1; }
  eval "$exports"
  rm -f "$1.setup.log"
  export QUORVALLE_DB="redis+cluster://${QUORVALLE_CLUSTER_DB#redis://}"
  export QUORVALLE_DATABASE_PASSWORD="$QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD"
}

# Sets up the server on loopback port $1 for the game (scripts/redis-setup.sh): the tree functions
# and the game's user, quorvalle, with password $3, as the admin (password $2).
set_up_for_game() {
  REDIS_ADMIN_USER=default REDIS_ADMIN_PASSWORD="$2" \
    QUORVALLE_REDIS_USER=quorvalle QUORVALLE_REDIS_PASSWORD="$3" \
    "$lib_dir/redis-setup.sh" 127.0.0.1 "$1"
}

# The lines every Redis server started here is configured with: port $1 on loopback, daemonized,
# its pid, log and files in folder $2, the admin's password $3, and the deployment's settings
# (config/redis-deployment.conf: the memory limit, the request bounds) but its persistence and
# its threads: nothing is kept on disk, as these servers are for one machine's tests and games, and
# Redis runs one I/O thread, as this machine's cores are shared with its builds and tests.
# Each start is an empty tree, and a test that restarts a server starts one of its own with the
# deployment's persistence (platform/treedb/tree_test_support.h).
redis_conf() {
  cat <<CONF
port $1
bind 127.0.0.1
daemonize yes
pidfile $2/redis.pid
logfile $2/redis.log
dir $2
requirepass $3
include $(dirname "$lib_dir")/config/redis-deployment.conf
save ""
appendonly no
io-threads 1
CONF
}
