#!/usr/bin/env bash
# Clusters started at once from the machine's cluster range (QUORVALLE_LOCAL_CLUSTER_PORT) each
# came up: every one took that port as its first, and all but one failed with "node 1 did not
# start" (the live-match scenarios on a cluster of their own, run side by side). Four clusters
# start together from one range; each must come up on ports of its own and answer with its own
# password, and each stop must end its servers. Skipped (77) without redis-server.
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

for i in $(seq "$clusters"); do
  node_pids=()
  for file in "$work/c$i"/node*/redis.pid; do node_pids+=("$(cat "$file")"); done
  "$root/scripts/local-cluster.sh" stop "$work/c$i"
  for pid in "${node_pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then echo "FAIL: node $pid of cluster $i still runs after stop"; failed=1; fi
  done
done
[ "$failed" -eq 0 ] && echo "$clusters clusters started together, each on ports of its own"
exit "$failed"
