#!lua name=quorvalle_quota
-- The counters that every quorvalle-server process in front of one Redis shares (server/quotas.h):
-- the new device identities made from one address in the last hour, and the bytes one identity
-- wrote in the last 24 hours. scripts/redis-setup.sh loads this library beside the tree's.
--
-- A counter is a rolling window of N buckets, stretches of time the caller numbers (five minutes,
-- an hour): one hash qv:quota:KIND:NAME whose field b % N holds "b:count" for bucket b. A field
-- of a bucket older than the window counts nothing and is taken over by the next bucket of its
-- field, so the hash never holds more than N fields, and it goes a window after its last count.
-- Only HMGET, HSET and PEXPIRE are used: the commands the game's user holds for the tree anyway.

-- qv_quota_add(key; bucket, N, add, limit, ttl_ms) -> {1, total} when `add` was counted, or
-- {0, total} when it would take the window's total past `limit` (-1: no limit) and was not.
local function quota_add(keys, args)
  local key = keys[1]
  local bucket, n, amount, limit, ttl = tonumber(args[1]), tonumber(args[2]), tonumber(args[3]),
      tonumber(args[4]), tonumber(args[5])
  if not (key and bucket and n and amount and limit and ttl) or n < 1 or n > 64 or amount < 0 or ttl < 1 then
    return redis.error_reply('qv_quota_add: bad arguments')
  end
  local fields = {}
  for i = 0, n - 1 do fields[#fields + 1] = tostring(i) end
  local vals = redis.call('HMGET', key, unpack(fields))
  local buckets = {}
  -- A process whose clock is a little behind another's counts in the newest bucket: a counter's
  -- time never goes back, so no newer count is overwritten.
  local now = bucket
  for i = 1, n do
    local v = vals[i]
    if v then
      local b, c = string.match(v, '^(%d+):(%d+)$')
      b, c = tonumber(b), tonumber(c)
      if b and c then
        buckets[#buckets + 1] = {b, c}
        if b > now and b < bucket + n then now = b end
      end
    end
  end
  local total, current = 0, 0
  for _, bc in ipairs(buckets) do
    local b, c = bc[1], bc[2]
    if b <= now and b > now - n then
      total = total + c
      if b == now then current = c end
    end
  end
  if limit >= 0 and total + amount > limit then return {0, total} end
  if amount > 0 then
    redis.call('HSET', key, string.format('%d', now % n), string.format('%d:%d', now, current + amount))
    redis.call('PEXPIRE', key, ttl)
  end
  return {1, total + amount}
end

redis.register_function('qv_quota_add', quota_add)
