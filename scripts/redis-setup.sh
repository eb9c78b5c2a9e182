#!/usr/bin/env bash
# Prepares a Redis 7 server for the game's tree database: loads the tree functions
# (platform/treedb/redis_tree_functions.lua) and the online service's quota counters
# (server/quota_functions.lua), creates or updates the game's restricted user, bounds
# the server's memory and the size of one request, and saves the users so they survive a restart.
# Safe to run again at any time (after changing the functions, to change the game's password): it
# replaces the library and the user's rules and changes nothing else.
#
#   scripts/redis-setup.sh HOST PORT
#
# Environment (passwords only from here, never on a command line):
#   REDIS_ADMIN_USER          a user that may load functions and manage users (default: default)
#   REDIS_ADMIN_PASSWORD      its password (required: a server whose default user needs no
#                             password is refused, since anyone reaching it would be its admin)
#   QUORVALLE_REDIS_USER      the game's user (default: quorvalle)
#   QUORVALLE_REDIS_PASSWORD  the game's password (required)
#   QUORVALLE_REDIS_MAXMEMORY the server's memory limit (default: 1gb, set when the server has
#                             none; given explicitly, it replaces the server's limit)
#   QUORVALLE_REDIS_TLS_CA    with a TLS port: the CA file that signed the server's certificate
#                             (redis-cli then speaks TLS; needs redis-cli built with TLS)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
functions="$here/../platform/treedb/redis_tree_functions.lua"
quota_functions="$here/../server/quota_functions.lua"

if [ $# -ne 2 ]; then
  echo "usage: $0 HOST PORT (passwords in REDIS_ADMIN_PASSWORD and QUORVALLE_REDIS_PASSWORD)" >&2
  exit 2
fi
host="$1"
port="$2"
admin_user="${REDIS_ADMIN_USER:-default}"
game_user="${QUORVALLE_REDIS_USER:-quorvalle}"
if [ -z "${QUORVALLE_REDIS_PASSWORD:-}" ]; then
  echo "$0: set QUORVALLE_REDIS_PASSWORD to the game user's password" >&2
  exit 2
fi
case "$game_user" in
  *[!A-Za-z0-9_-]*|"") echo "$0: the game user's name may hold letters, digits, - and _ only" >&2; exit 2 ;;
esac
case "${QUORVALLE_REDIS_MAXMEMORY:-1gb}" in
  *[!0-9kKmMgGbB]*|"") echo "$0: QUORVALLE_REDIS_MAXMEMORY is a size such as 512mb or 2gb" >&2; exit 2 ;;
esac

base=(redis-cli -h "$host" -p "$port" --no-auth-warning)
if [ -n "${QUORVALLE_REDIS_TLS_CA:-}" ]; then
  base+=(--tls --cacert "$QUORVALLE_REDIS_TLS_CA")
fi

fail() { echo "$0: $*" >&2; exit 1; }

# A server that answers without a password gives the whole server to whoever reaches its port,
# and every player holds the game's password anyway: refuse to set the game up on it.
unauthenticated="$(env -u REDISCLI_AUTH "${base[@]}" PING 2>&1 || true)"
case "$unauthenticated" in
  PONG*) fail "the server at $host:$port answers without a password: its default user needs one
  (requirepass in redis.conf, or an ACL file) before the game's user is created; nothing was changed" ;;
  "Could not connect"*|*"Connection refused"*) fail "can't reach $host:$port: $unauthenticated" ;;
esac
if [ -z "${REDIS_ADMIN_PASSWORD:-}" ]; then
  fail "set REDIS_ADMIN_PASSWORD to the password of $admin_user"
fi
export REDISCLI_AUTH="$REDIS_ADMIN_PASSWORD"
cli=("${base[@]}" --user "$admin_user")

# redis-cli reports a refused command on its output, not always in its exit status.
run() {
  local out
  out="$("$@" 2>&1)" || fail "$out"
  case "$out" in
    ERR*|NOPERM*|WRONGPASS*|NOAUTH*|*"(error)"*|"Could not connect"*) fail "$out" ;;
  esac
  printf '%s' "$out"
}
config_value() { run "${cli[@]}" CONFIG GET "$1" | sed -n 2p; }

# A replica refuses a load and takes its primary's libraries by replication (a cluster's replicas,
# say); its users and settings are its own, so the rest is done on it too.
if run "${cli[@]}" ROLE | head -1 | grep -qx slave; then
  loaded="the tree functions come from its primary"
else
  loaded="tree functions loaded"
  run "${cli[@]}" -x FUNCTION LOAD REPLACE < "$functions" >/dev/null
  run "${cli[@]}" -x FUNCTION LOAD REPLACE < "$quota_functions" >/dev/null
fi

# The game may call the tree functions and listen to change channels. Redis checks the commands a
# function runs against its caller's rules, so the user also holds the few data commands the
# functions use, limited to the tree's keys (qv:*); the game also reads nodes with two of them
# (HMGET, ZRANGE) without a function, which costs the server only the bytes returned. Of CLUSTER
# it holds SLOTS only, to find a cluster's primaries; ASKING, to follow a node being moved to
# another primary; WAIT, to count a write stored once replicas hold it. It holds no other command: no SET or GET, no
# EVAL, no key listing, no FLUSHALL, CONFIG, ACL or FUNCTION. One command, so a game logging in
# meanwhile sees either the old rules or the new ones; the password comes last, from stdin.
printf '>%s' "$QUORVALLE_REDIS_PASSWORD" | run "${cli[@]}" -x ACL SETUSER "$game_user" reset resetchannels resetkeys \
  -@all +fcall +fcall_ro +ssubscribe +sunsubscribe +ping '+cluster|slots' +asking +wait \
  +hget +hmget +hset +hdel +zadd +zrem +zrange +zcard +spublish +pexpire \
  '~qv:*' '&qv:*' on >/dev/null

# Bounded memory: past the limit the server refuses writes (the game logs them) and never evicts
# the tree's keys. One request stays small: the largest the game sends is well under 1 MB.
memory="${QUORVALLE_REDIS_MAXMEMORY:-}"
if [ -z "$memory" ] && [ "$(config_value maxmemory)" = "0" ]; then memory=1gb; fi
if [ -n "$memory" ]; then run "${cli[@]}" CONFIG SET maxmemory "$memory" >/dev/null; fi
run "${cli[@]}" CONFIG SET maxmemory-policy noeviction >/dev/null
run "${cli[@]}" CONFIG SET proto-max-bulk-len 1mb >/dev/null
run "${cli[@]}" CONFIG SET client-query-buffer-limit 4mb >/dev/null

# Keep the users and settings across a restart: in the ACL file when the server has one,
# otherwise in its configuration file.
saved=""
if out="$("${cli[@]}" ACL SAVE 2>&1)" && [ "$out" = "OK" ]; then saved="the ACL file"; fi
if out="$("${cli[@]}" CONFIG REWRITE 2>&1)" && [ "$out" = "OK" ]; then saved="${saved:+$saved and }redis.conf"; fi
if [ -z "$saved" ]; then
  echo "$0: WARNING: the server has neither an ACL file nor a configuration file to save to:" \
    "the game's user and the memory limit are lost when it restarts; run this script again then" >&2
fi
if [ "$(config_value appendonly)" != "yes" ]; then
  echo "$0: WARNING: the server keeps no append-only file (appendonly no): a restart loses" \
    "the writes since its last snapshot; see docs/redis.md" >&2
fi

echo "redis at $host:$port: $loaded, user $game_user ready${saved:+ (saved in $saved)}" >&2
