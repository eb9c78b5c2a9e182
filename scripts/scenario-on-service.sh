#!/usr/bin/env bash
# Plays scenario scripts with every device on the online service: a Redis server of their own
# (scripts/local-redis.sh in DIR) and quorvalle-server in front of it, so the games hold no database
# password. With --cluster the service serves a Redis Cluster of their own instead
# (scripts/local-cluster.sh in DIR: three primaries and their replicas). Like every Redis test it
# runs only with the Redis test environment (QUORVALLE_TEST_REDIS, from scripts/ci-redis.sh);
# without it, it says why and exits 77 (CTest: skipped).
#
#   scripts/scenario-on-service.sh [--cluster] HEADLESS SERVER DIR SCRIPT...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
on_cluster=""
if [ "${1:-}" = --cluster ]; then
  on_cluster=yes
  shift
fi
if [ $# -lt 4 ]; then
  echo "usage: $0 [--cluster] HEADLESS SERVER DIR SCRIPT..." >&2
  exit 2
fi
headless="$1"
server="$2"
dir="$3"
shift 3
# shellcheck source=scripts/lib-servers.sh
. "$here/lib-servers.sh"
need_test_redis
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  if [ -n "$on_cluster" ]; then
    "$here/local-cluster.sh" stop "$dir" >/dev/null 2>&1 || true
  else
    "$here/local-redis.sh" stop "$dir" >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT
if [ -n "$on_cluster" ]; then
  start_own_cluster "$dir"
else
  start_own_redis "$dir"
fi
# The runner's set-db steps stand for other players and the server: they write as the service's
# administrator, an identity made here and named to the service by its secret's hash.
admin_id="$(openssl rand -hex 16)"
admin_secret="$(openssl rand -hex 32)"
admin_hash="$(printf %s "$admin_secret" | sha256sum | cut -d' ' -f1)"
# Ports below the kernel's range for outgoing connections (32768 and up), whose source ports a
# listener can't take; a port taken between the look and the listen is tried again with another.
start_service() {
  service_port=$((26000 + RANDOM % 6000))
  while port_in_use "$service_port"; do service_port=$((service_port + 1)); done
  QUORVALLE_SERVICE_REDIS_USER=quorvalle QUORVALLE_SERVICE_REDIS_PASSWORD="$QUORVALLE_DATABASE_PASSWORD" \
    QUORVALLE_SERVICE_ADMINISTRATORS="$admin_id:$admin_hash" "$server" --listen "127.0.0.1:$service_port" --redis "$QUORVALLE_DB" 2>"$dir.service.log" &
  service_pid=$!
  for _ in $(seq 200); do
    port_in_use "$service_port" && return 0
    kill -0 "$service_pid" 2>/dev/null || { service_pid=""; return 1; }
    sleep 0.05
  done
  kill "$service_pid" 2>/dev/null
  service_pid=""
  return 1
}
started=""
for _ in 1 2 3 4 5; do
  if start_service; then started=yes; break; fi
  grep -q "Address already in use" "$dir.service.log" || break
done
[ -n "$started" ] || { cat "$dir.service.log" >&2; exit 1; }
# The games hold no database password: only the service does.
unset QUORVALLE_DATABASE_PASSWORD QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD
(umask 077 && printf 'qvs://127.0.0.1:%s\n%s\n%s\n' "$service_port" "$admin_id" "$admin_secret" >"$dir.admin-identity")
status=0
QUORVALLE_SCENARIO_STORE="qvs://127.0.0.1:$service_port" QUORVALLE_SCENARIO_STORE_IDENTITY="$dir.admin-identity" \
  "$headless" --db "qvs://127.0.0.1:$service_port" "$@" || status=$?
rm -f "$dir.admin-identity"
# Every write a game makes passes the service's rules: a refused one fails the run.
if grep -q "refused a write" "$dir.service.log"; then
  echo "the service refused writes of the game:" >&2
  grep "refused a write" "$dir.service.log" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
