#!/usr/bin/env bash
# Clusters started at once from the machine's cluster range (QUORVALLE_LOCAL_CLUSTER_PORT) each
# came up: every one took that port as its first, and all but one failed with "node 1 did not
# start" (the live-match scenarios on a cluster of their own, run side by side). Four clusters
# start together from one range; each must come up on ports of its own and answer with its own
# password, a node of one killed and started again must find its port free for it, and each stop
# must end its servers, a frozen one too. Skipped (77) without redis-server.
#
#   tests/parallel_clusters_test.sh DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
work="$1"
command -v redis-server >/dev/null || { echo "skipped: redis-server is missing"; exit 77; }
# shellcheck source=scripts/lib-servers.sh
. "$root/scripts/lib-servers.sh"
umask 077  # the clusters' passwords are kept beside them
rm -rf "$work"
mkdir -p "$work"
clusters=4
stop_all() {
  for i in $(seq "$clusters"); do "$root/scripts/local-cluster.sh" stop "$work/c$i" >/dev/null 2>&1 || true; done
  "$root/scripts/local-cluster.sh" stop "$work/meanwhile" >/dev/null 2>&1 || true
}
trap stop_all EXIT
# The machine's range, below the ports outgoing connections take.
export QUORVALLE_LOCAL_CLUSTER_PORT="${QUORVALLE_LOCAL_CLUSTER_PORT:-$((20000 + 20 * (RANDOM % 250)))}"

pids=()
for i in $(seq "$clusters"); do
  (start_own_cluster "$work/c$i" && echo "$QUORVALLE_DB $QUORVALLE_DATABASE_PASSWORD" >"$work/c$i.db") \
    >"$work/c$i.out" 2>&1 &
  pids+=($!)
done
failed=0
for i in $(seq "$clusters"); do
  wait "${pids[$((i - 1))]}" || { echo "FAIL: cluster $i did not start: $(cat "$work/c$i.out")"; failed=1; }
done
[ "$failed" -eq 0 ] || exit 1

# Each answers on its own first node, as its own game user.
declare -A seen=()
for i in $(seq "$clusters"); do
  read -r db password <"$work/c$i.db"
  address="${db#redis+cluster://}"
  port="${address##*:}"
  [ -z "${seen[$port]:-}" ] || { echo "FAIL: clusters ${seen[$port]} and $i share port $port"; failed=1; }
  seen[$port]=$i
  answer="$(REDISCLI_AUTH="$password" redis-cli -h 127.0.0.1 -p "$port" --user quorvalle --no-auth-warning \
    fcall_ro qv_version 0 2>&1)" || true
  [[ "$answer" =~ ^[0-9]+$ ]] || { echo "FAIL: cluster $i at $address answered: $answer"; failed=1; }
done

# A node killed and started again, as the failover tests do, finds its port still its own: a
# cluster started while it was down took the first free port from there, and the node's start
# then failed (unseen: redis-server goes to the background first), so its primary never got its
# replica back.
killed_port="$(sed -n 's/^port //p' "$work/c1/node1/redis.conf")"
kill -9 "$(cat "$work/c1/node1/redis.pid")"
while port_in_use "$killed_port"; do sleep 0.1; done
if ! QUORVALLE_LOCAL_CLUSTER_PORT="$killed_port" "$root/scripts/local-cluster.sh" start "$work/meanwhile" \
    >"$work/meanwhile.out" 2>&1; then
  echo "FAIL: a cluster started while a node was down did not start: $(cat "$work/meanwhile.out")"
  failed=1
fi
if grep -qE "[=,]127\.0\.0\.1:${killed_port}(,|$)" "$work/meanwhile.out"; then
  echo "FAIL: a cluster started meanwhile took the down node's port $killed_port"
  failed=1
fi
"$root/scripts/local-cluster.sh" stop "$work/meanwhile"
redis-server "$work/c1/node1/redis.conf" >/dev/null
admin_password="$(sed -n 's/^export QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD=//p' "$work/c1/env")"
back=""
for _ in $(seq 100); do
  if REDISCLI_AUTH="$admin_password" redis-cli -p "$killed_port" --no-auth-warning ping 2>/dev/null | grep -q PONG; then
    back=yes
    break
  fi
  sleep 0.1
done
[ -n "$back" ] || { echo "FAIL: the killed node did not come back on its port $killed_port"; failed=1; }

# A test that ends while it holds a node frozen (a lagging replica) leaves stop to end it: left
# frozen, the node held its two ports and every later look at them waited for good.
kill -STOP "$(cat "$work/c2/node4/redis.pid")"

for i in $(seq "$clusters"); do
  node_pids=()
  for file in "$work/c$i"/node*/redis.pid; do node_pids+=("$(cat "$file")"); done
  "$root/scripts/local-cluster.sh" stop "$work/c$i"
  for pid in "${node_pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then echo "FAIL: node $pid of cluster $i still runs after stop"; failed=1; fi
  done
done
[ "$failed" -eq 0 ] && echo "$clusters clusters started together, each on ports of its own, and a killed node came back on its own"
exit "$failed"
