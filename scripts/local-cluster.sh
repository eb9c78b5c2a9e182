#!/usr/bin/env bash
# A Redis Cluster on this machine: three primaries and a replica of each, on loopback ports, in a
# folder of its own, keeping nothing on disk (each start is an empty tree). Every node gets the
# tree functions and the game's user (scripts/redis-setup.sh; a replica takes the functions from
# its primary), with fresh random passwords for the admin and the game.
#
#   eval "$(scripts/local-cluster.sh start DIR)"   # prints the exports below
#   scripts/local-cluster.sh stop DIR
#
# start prints
#   QUORVALLE_TEST_REDIS_CLUSTER=HOST:PORT,HOST:PORT,...   every node, primaries first
#   QUORVALLE_TEST_REDIS_CLUSTER_USER, QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD            (the game's user)
#   QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_USER, QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD
#   QUORVALLE_CLUSTER_DB=redis://HOST:PORT    a primary, for the game's --db
# DIR holds one folder per node (configuration, log, pid, the cluster's node table), the
# passwords (mode 600) and the exports (DIR/env). stop ends the servers started there, by their
# pids, and removes DIR. QUORVALLE_LOCAL_CLUSTER_PORT names the first port tried (default 7100);
# each node takes a client port and a cluster bus port, skipping ports another program holds,
# and one taken under it while it starts.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -ne 2 ] || { [ "$1" != start ] && [ "$1" != stop ]; }; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
dir="$(realpath -m "$2")"  # the servers are given absolute paths
nodes=6
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"

node_pid() { live_pid "$dir/node$1/redis.pid" '^redis-server '; }

# The ports the clusters of this machine hold, one file per port naming its cluster's DIR, for
# as long as the cluster is there: a test that kills a node and starts it again finds its port
# free for it, as no other cluster started meanwhile takes a port of another's down node. A
# claim whose DIR is gone (a run ended without stop) is taken over.
claims="${TMPDIR:-/tmp}/quorvalle-cluster-ports"

claim() {
  local file="$claims/$1" owner
  [ -w "$claims" ] || return 0  # another user's folder: the ports are only looked at
  (set -o noclobber; echo "$dir" >"$file") 2>/dev/null && return 0
  owner="$(cat "$file" 2>/dev/null)" || return 1
  [ -n "$owner" ] && [ ! -d "$owner" ] || return 1
  # Renamed away first, so of two clusters that find it stale only one takes it over.
  mv "$file" "$file.stale.$$" 2>/dev/null || return 1
  rm -f "$file.stale.$$"
  (set -o noclobber; echo "$dir" >"$file") 2>/dev/null
}

# A client port $1 and its cluster bus port, both claimed for this cluster; false, claiming
# neither, when another holds one.
claim_pair() {
  claim "$1" || return 1
  claim "$(($1 + 1))" && return 0
  rm -f "$claims/$1"
  return 1
}

release_pair() { rm -f "$claims/$1" "$claims/$(($1 + 1))"; }

release_claims() {
  local file
  for file in "$claims"/*; do
    [ -f "$file" ] && [ "$(cat "$file" 2>/dev/null)" = "$dir" ] && rm -f "$file"
  done
  return 0
}

stop() {
  local i pid pids=()
  for i in $(seq "$nodes"); do
    if pid="$(node_pid "$i")"; then pids+=("$pid"); fi
  done
  [ ${#pids[@]} -eq 0 ] || end_processes "${pids[@]}"
  release_claims
  rm -rf "$dir"
}

# Starts node $1 on client port $2 (its cluster bus on the next) and waits until it answers;
# false when it ended or did not answer within ten seconds.
start_node() {
  local node="$dir/node$1" port="$2" pid
  rm -f "$node/redis.log" "$node/nodes.conf"
  # The replicas log in to their primaries as the admin (masterauth).
  {
    redis_conf "$port" "$node" "$admin_password"
    cat <<CONF
cluster-port $(($2 + 1))
cluster-enabled yes
cluster-config-file nodes.conf
cluster-node-timeout 2000
masterauth $admin_password
CONF
  } > "$node/redis.conf"
  redis-server "$node/redis.conf" >/dev/null || return 1
  for _ in $(seq 100); do
    # Its own pid file and our password: a node of another cluster on the port answers neither.
    if node_pid "$1" >/dev/null && cli "$port" ping 2>/dev/null | grep -q PONG; then return 0; fi
    grep -q "Address already in use" "$node/redis.log" 2>/dev/null && return 1
    sleep 0.1
  done
  if pid="$(node_pid "$1")"; then end_processes "$pid"; fi
  return 1
}

cli() { REDISCLI_AUTH="$admin_password" redis-cli -h 127.0.0.1 -p "$1" --no-auth-warning "${@:2}"; }

start() {
  need_redis_server
  stop
  mkdir -p "$claims" 2>/dev/null || true
  private_dir "$dir"
  admin_password="$(random_password)"
  local game_password next ports=() i
  game_password="$(random_password)"
  next="${QUORVALLE_LOCAL_CLUSTER_PORT:-7100}"
  for i in $(seq "$nodes"); do
    mkdir -p "$dir/node$i"
    # A client port and its cluster bus port, both free and claimed by no other cluster.
    # Another program may take one between the look and the node's bind: the node then ends at
    # once ("Address already in use" in its log) and is started again on the next free pair.
    local port=""
    for _ in $(seq 20); do
      while port_in_use "$next" || port_in_use "$((next + 1))" || ! claim_pair "$next"; do
        next=$((next + 2))
        [ "$next" -lt 65000 ] || { echo "$0: no free ports for node $i" >&2; stop; exit 1; }
      done
      if start_node "$i" "$next"; then port="$next"; else release_pair "$next"; fi
      next=$((next + 2))
      [ -n "$port" ] && break
      grep -q "Address already in use" "$dir/node$i/redis.log" 2>/dev/null || break
    done
    [ -n "$port" ] || { echo "$0: node $i did not start; see $dir/node$i/redis.log" >&2; stop; exit 1; }
    ports+=("$port")
  done
  local addresses=()
  for port in "${ports[@]}"; do addresses+=("127.0.0.1:$port"); done
  # redis-cli makes the first three primaries and gives each a replica from the last three.
  REDISCLI_AUTH="$admin_password" redis-cli --no-auth-warning --cluster create "${addresses[@]}" \
    --cluster-replicas 1 --cluster-yes >"$dir/create.log" 2>&1 ||
    { echo "$0: the cluster could not be made; see $dir/create.log" >&2; stop; exit 1; }
  # Every node must see all slots served and its replicas attached before the game's setup.
  local ready=""
  for _ in $(seq 200); do
    ready=1
    for port in "${ports[@]}"; do
      cli "$port" cluster info 2>/dev/null | grep -q '^cluster_state:ok' || { ready=""; break; }
    done
    if [ -n "$ready" ]; then
      local replicas=0
      for port in "${ports[@]}"; do
        if cli "$port" role 2>/dev/null | head -1 | grep -q slave &&
           cli "$port" info replication 2>/dev/null | grep -q '^master_link_status:up'; then
          replicas=$((replicas + 1))
        fi
      done
      [ "$replicas" -eq 3 ] || ready=""
    fi
    [ -n "$ready" ] && break
    sleep 0.1
  done
  [ -n "$ready" ] || { echo "$0: the cluster did not come up; see $dir/node*/redis.log" >&2; stop; exit 1; }
  for port in "${ports[@]}"; do
    set_up_for_game "$port" "$admin_password" "$game_password" 2>>"$dir/setup.log" ||
      { echo "$0: the setup of 127.0.0.1:$port failed; see $dir/setup.log" >&2; stop; exit 1; }
  done
  # The replicas have the functions once their primaries' load has reached them.
  for port in "${ports[@]}"; do
    local loaded=""
    for _ in $(seq 100); do
      if cli "$port" fcall_ro qv_version 0 2>/dev/null | grep -qx '[0-9][0-9]*'; then loaded=1; break; fi
      sleep 0.1
    done
    [ -n "$loaded" ] || { echo "$0: 127.0.0.1:$port has no tree functions" >&2; stop; exit 1; }
  done
  # Primaries first, in the order redis-cli made them.
  local primaries=() replicas_list=() joined
  for port in "${ports[@]}"; do
    if cli "$port" role | head -1 | grep -q master; then primaries+=("127.0.0.1:$port");
    else replicas_list+=("127.0.0.1:$port"); fi
  done
  joined="$(IFS=,; echo "${primaries[*]},${replicas_list[*]}")"
  echo "Redis Cluster for the game at $joined; stop it with: $0 stop $dir" >&2
  cat > "$dir/env" <<ENV
export QUORVALLE_TEST_REDIS_CLUSTER=$joined
export QUORVALLE_TEST_REDIS_CLUSTER_USER=quorvalle
export QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD=$game_password
export QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_USER=default
export QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD=$admin_password
export QUORVALLE_CLUSTER_DB=redis://${primaries[0]}
ENV
  cat "$dir/env"
}

case "$1" in
  start) start ;;
  stop) stop ;;
esac
