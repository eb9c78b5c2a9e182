#!/usr/bin/env bash
# Prepares a Redis 7 server for the game's tree database: loads the tree functions
# (platform/treedb/redis_tree_functions.lua) and creates or updates the game's restricted user.
# Run it again after changing the functions; it replaces the library and the user's rules.
#
#   scripts/redis-setup.sh HOST PORT
#
# Environment (passwords only from here, never on a command line):
#   REDIS_ADMIN_USER          a user that may load functions and manage users (default: default)
#   REDIS_ADMIN_PASSWORD      its password (empty: the server has none)
#   QUORVALLE_REDIS_USER      the game's user (default: quorvalle)
#   QUORVALLE_REDIS_PASSWORD  the game's password (required)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
functions="$here/../platform/treedb/redis_tree_functions.lua"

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

cli=(redis-cli -h "$host" -p "$port" --no-auth-warning)
if [ -n "${REDIS_ADMIN_PASSWORD:-}" ]; then
  export REDISCLI_AUTH="$REDIS_ADMIN_PASSWORD"
  cli+=(--user "$admin_user")
fi

# redis-cli reports a refused command on its output, not always in its exit status.
run() {
  local out
  out="$("$@" 2>&1)" || { echo "$0: $out" >&2; exit 1; }
  case "$out" in
    ERR*|NOPERM*|WRONGPASS*|NOAUTH*|*"(error)"*|"Could not connect"*) echo "$0: $out" >&2; exit 1 ;;
  esac
}

run "${cli[@]}" -x FUNCTION LOAD REPLACE < "$functions"

# The game may call the tree functions and listen to change channels. Redis checks the commands a
# function runs against its caller's rules, so the user also holds the few data commands the
# functions use, limited to the tree's keys (qv:*); it holds no other command: no SET or GET, no
# EVAL, no key listing, no FLUSHALL, CONFIG, ACL or FUNCTION.
run "${cli[@]}" ACL SETUSER "$game_user" reset resetchannels resetkeys \
  -@all +fcall +fcall_ro +ssubscribe +sunsubscribe +ping \
  +hget +hmget +hset +hdel +hincrby +zadd +zrem +zrange +spublish \
  '~qv:*' '&qv:*'
printf '>%s' "$QUORVALLE_REDIS_PASSWORD" | run "${cli[@]}" -x ACL SETUSER "$game_user" on

echo "redis at $host:$port: tree functions loaded, user $game_user ready" >&2
