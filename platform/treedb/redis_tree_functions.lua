#!lua name=quorvalle_tree
-- The tree database's operations on a Redis 7 server, one atomic function each. The game's
-- client (redis_tree_database.cpp) calls them with FCALL / FCALL_RO; scripts/redis-setup.sh loads
-- this library. Every check the client makes is made again here, since any holder of the game's
-- credentials can call these functions with arguments of its own.
--
-- One top-level node T lives in three keys that share one hash tag (so a Redis Cluster keeps them
-- in one slot and these functions run there unchanged), plus one shard channel:
--   qv:{T}:v  hash  place -> value; place "" is T itself, "/a/b" is T/a/b;
--                   value "s" .. text or "i" .. decimal integer
--   qv:{T}:p  zset  every place of qv:{T}:v with score 0, for the places below a node (BYLEX)
--   qv:{T}:m  hash  rev -> T's revision, counted up by each write that changes T
--   qv:{T}:e  shard channel: one message per change, the netstrings (length ":" bytes) of the new
--                   revision, the written path, the number of values, then place and value of
--                   each value below the path (none when the node was removed)
-- In the tag, the characters % { } of T are written %25 %7B %7D.

local VERSION = '1'
local MAX_KEY_BYTES = 768
local MAX_DEPTH = 32
local MAX_TEXT_BYTES = 16384
local MAX_LEAVES = 1000
local MAX_WRITE_BYTES = 262144
local CHUNK = 400

local function refuse(why) error({qvtree = why}) end

local function check_key(k)
  if #k == 0 then refuse('empty key') end
  if #k > MAX_KEY_BYTES then refuse('key longer than ' .. MAX_KEY_BYTES .. ' bytes') end
  if string.find(k, '[%.%$#%[%]/%c]') then refuse('key holds . $ # [ ] / or a control character') end
end

local function split_path(path)
  if path == nil or #path == 0 then refuse('name a top-level node') end
  local keys = {}
  for k in string.gmatch(path .. '/', '([^/]*)/') do
    check_key(k)
    keys[#keys + 1] = k
  end
  if #keys > MAX_DEPTH then refuse('path deeper than ' .. MAX_DEPTH .. ' keys') end
  return keys
end

local function names(top)
  local tag = string.gsub(top, '[%%{}]', function(c) return string.format('%%%02X', string.byte(c)) end)
  local base = 'qv:{' .. tag .. '}:'
  return base .. 'v', base .. 'p', base .. 'm', base .. 'e'
end

local function check_keys(keys, top)
  local v, p, m, e = names(top)
  if keys[1] ~= v or keys[2] ~= p or keys[3] ~= m or #keys ~= 3 then refuse('keys do not match the path') end
  return v, p, m, e
end

local function place_of(pkeys)
  if #pkeys == 1 then return '' end
  return '/' .. table.concat(pkeys, '/', 2)
end

local function check_value(enc)
  local kind = string.sub(enc, 1, 1)
  if kind == 's' then
    if #enc - 1 > MAX_TEXT_BYTES then refuse('text longer than ' .. MAX_TEXT_BYTES .. ' bytes') end
  elseif kind == 'i' then
    local digits = string.sub(enc, 2)
    if #digits > 20 or not (digits == '0' or string.find(digits, '^%-?[1-9]%d*$')) then refuse('bad integer') end
  else
    refuse('bad value')
  end
end

-- place below `place` -> value, for the node at `place` and everything below it
local function values_at(v, p, place)
  local out, count = {}, 0
  local own = redis.call('HGET', v, place)
  if own then
    out[''] = own
    return out, 1
  end
  local members = redis.call('ZRANGE', p, '[' .. place .. '/', '(' .. place .. '0', 'BYLEX')
  for i = 1, #members, CHUNK do
    local last = math.min(i + CHUNK - 1, #members)
    local vals = redis.call('HMGET', v, unpack(members, i, last))
    for j = i, last do
      local val = vals[j - i + 1]
      if val then
        out[string.sub(members[j], #place + 1)] = val
        count = count + 1
      end
    end
  end
  return out, count
end

-- the place of a value above the node, if one is stored there (a write below it replaces it)
local function value_above(v, pkeys)
  if #pkeys == 1 then return nil end
  local places, acc = {''}, ''
  for i = 2, #pkeys - 1 do
    acc = acc .. '/' .. pkeys[i]
    places[#places + 1] = acc
  end
  local vals = redis.call('HMGET', v, unpack(places))
  for i = 1, #places do
    if vals[i] then return places[i] end
  end
  return nil
end

local function delete_places(v, p, list)
  for i = 1, #list, CHUNK do
    local last = math.min(i + CHUNK - 1, #list)
    redis.call('HDEL', v, unpack(list, i, last))
    redis.call('ZREM', p, unpack(list, i, last))
  end
end

local function netstring(s) return #s .. ':' .. s end

local function publish(m, e, path, values, count)
  local rev = redis.call('HINCRBY', m, 'rev', 1)
  local parts = {netstring(tostring(rev)), netstring(path), netstring(tostring(count))}
  for rel, enc in pairs(values) do
    parts[#parts + 1] = netstring(rel)
    parts[#parts + 1] = netstring(enc)
  end
  redis.call('SPUBLISH', e, table.concat(parts))
  return rev
end

-- FCALL qv_set 3 v p m path place1 value1 [place2 value2 ...]: the node at path becomes the
-- given values (place "" for a text or integer at path itself, "/a/b" below it). Returns the new
-- revision, or 0 when the node already held exactly these values (nothing changes, no event).
local function tree_set(keys, args)
  local path = args[1]
  local pkeys = split_path(path)
  local v, p, m, e = check_keys(keys, pkeys[1])
  local place = place_of(pkeys)
  local npairs = (#args - 1) / 2
  if npairs < 1 or npairs ~= math.floor(npairs) then refuse('a write needs place and value pairs') end
  if npairs > MAX_LEAVES then refuse('more than ' .. MAX_LEAVES .. ' values') end
  local new, bytes = {}, 0
  for i = 2, #args, 2 do
    local rel, enc = args[i], args[i + 1]
    if new[rel] then refuse('a place is given twice') end
    local depth = 0
    if #rel > 0 then
      if string.sub(rel, 1, 1) ~= '/' then refuse('bad place') end
      for k in string.gmatch(string.sub(rel, 2) .. '/', '([^/]*)/') do
        check_key(k)
        depth = depth + 1
        bytes = bytes + #k
      end
    end
    if #pkeys + depth > MAX_DEPTH then refuse('value deeper than ' .. MAX_DEPTH .. ' keys') end
    check_value(enc)
    bytes = bytes + #enc
    new[rel] = enc
  end
  if bytes > MAX_WRITE_BYTES then refuse('value larger than ' .. MAX_WRITE_BYTES .. ' bytes') end
  for rel in pairs(new) do
    if #rel > 0 and new[''] then refuse('a value and values below it') end
    local from = 2
    while true do
      local s = string.find(rel, '/', from, true)
      if not s then break end
      if new[string.sub(rel, 1, s - 1)] then refuse('a value and values below it') end
      from = s + 1
    end
  end

  local old, oldcount = values_at(v, p, place)
  local above = value_above(v, pkeys)
  if not above and oldcount == npairs then
    local same = true
    for rel, enc in pairs(new) do
      if old[rel] ~= enc then
        same = false
        break
      end
    end
    if same then return 0 end
  end
  local gone = {}
  if above then gone[#gone + 1] = above end
  for rel in pairs(old) do gone[#gone + 1] = place .. rel end
  delete_places(v, p, gone)
  local fields, members = {}, {}
  for rel, enc in pairs(new) do
    fields[#fields + 1] = place .. rel
    fields[#fields + 1] = enc
    members[#members + 1] = 0
    members[#members + 1] = place .. rel
  end
  for i = 1, #fields, 2 * CHUNK do
    redis.call('HSET', v, unpack(fields, i, math.min(i + 2 * CHUNK - 1, #fields)))
    redis.call('ZADD', p, unpack(members, i, math.min(i + 2 * CHUNK - 1, #members)))
  end
  return publish(m, e, path, new, npairs)
end

-- FCALL qv_remove 3 v p m path: removes the node. Returns the new revision, or 0 when there was
-- nothing to remove.
local function tree_remove(keys, args)
  if #args ~= 1 then refuse('a removal takes the path only') end
  local pkeys = split_path(args[1])
  local v, p, m, e = check_keys(keys, pkeys[1])
  local place = place_of(pkeys)
  local old, count = values_at(v, p, place)
  if count == 0 then return 0 end
  local gone = {}
  for rel in pairs(old) do gone[#gone + 1] = place .. rel end
  delete_places(v, p, gone)
  return publish(m, e, args[1], {}, 0)
end

-- FCALL_RO qv_read 3 v p m path: {revision of T, place1, value1, ...} for the node at path.
local function tree_read(keys, args)
  if #args ~= 1 then refuse('a read takes the path only') end
  local pkeys = split_path(args[1])
  local v, p, m = check_keys(keys, pkeys[1])
  local values = values_at(v, p, place_of(pkeys))
  local out = {redis.call('HGET', m, 'rev') or '0'}
  for rel, enc in pairs(values) do
    out[#out + 1] = rel
    out[#out + 1] = enc
  end
  return out
end

-- Refusals reach the caller as "QVTREE why"; anything else is raised as it came.
local function guarded(body)
  return function(keys, args)
    local ok, result = pcall(body, keys, args)
    if ok then return result end
    if type(result) == 'table' and result.qvtree then return redis.error_reply('QVTREE ' .. result.qvtree) end
    error(result)
  end
end

redis.register_function('qv_set', guarded(tree_set))
redis.register_function('qv_remove', guarded(tree_remove))
redis.register_function{function_name = 'qv_read', callback = guarded(tree_read), flags = {'no-writes'}}
redis.register_function{function_name = 'qv_version', callback = function() return VERSION end,
                        flags = {'no-writes'}}
