#!lua name=quorvalle_tree
-- The tree database's operations on a Redis 7 server, one atomic function each. The game's
-- client (redis_tree_database.cpp) calls them with FCALL / FCALL_RO; scripts/redis-setup.sh loads
-- this library. Every check the client makes is made again here, since any holder of the game's
-- credentials can call these functions with arguments of its own.
--
-- One top-level node T lives in two keys that share one hash tag (so a Redis Cluster keeps them
-- in one slot and these functions run there unchanged), plus one shard channel:
--   qv:{T}:v  hash  place -> value; place "" is T itself, "/a/b" is T/a/b;
--                   value "s" .. text or "i" .. decimal integer. Two more fields, which are no
--                   place (a place is "" or starts with "/"): "#rev", T's revision, counted up by
--                   each write that changes T, and "#bytes", the bytes of T's places and values.
--   qv:{T}:p  zset  every place of qv:{T}:v with score 0, for the places below a node (BYLEX)
--   qv:{T}:e  shard channel: one message per change, the netstrings (length ":" bytes) of the new
--                   revision, the written path, the number of values, then place and value of
--                   each value below the path (none when the node was removed)
--   qv:{T}:w:D  hash, one per device D that wrote to T lately: field "n", the issue number of the
--                   last write of D to T that qv_put applied. A write sent again after a lost
--                   connection is applied only when its number is higher, so it lands at most once
--                   and never undoes what others wrote after it landed. Goes a day after D's last
--                   write to T.
--   qv:{T}:r  hash  place -> a copy of the node at that place as one value (qv_get), made by
--                   these functions from the stored values: the netstrings of place (below the
--                   node) and value of each of its values, in place order. Which copies are good is
--                   said by a third field of qv:{T}:v, "#kept" (see "Kept copies" below).
-- In the tag, the characters % { } of T are written %25 %7B %7D.
--
-- A write costs a few calls into the keyspace: one HMGET for the node's own value, the values
-- above it and T's counters; a ZRANGE (and HMGET) of the values below it only when the node is
-- not a text or integer already; then one HSET, a ZADD for new places, an HDEL and ZREM for
-- places that go, and the SPUBLISH.
--
-- The game's user can also write these keys without the functions (Redis checks the commands a
-- function runs against its caller), so nothing read here is trusted: a counter that is not a
-- number counts as 0, and a node read or replaced never yields more than MAX_NODE_LEAVES values.

local VERSION = '4'
local MAX_KEY_BYTES = 768
local MAX_DEPTH = 32
local MAX_TEXT_BYTES = 16384
local MAX_LEAVES = 1000
local MAX_WRITE_BYTES = 262144
-- What one top-level node may hold in all: well above the game's largest node (docs/redis.md).
local MAX_NODE_LEAVES = 100000
local MAX_NODE_BYTES = 16777216
local CHUNK = 400
local REV, BYTES, KEPT = '#rev', '#bytes', '#kept'
-- Kept copies: at most this many places of one top-level node are listed in "#kept", and their
-- copies hold at most twice the node's own bytes plus KEPT_SLACK (docs/redis.md).
local MAX_KEPT_PLACES = 256
local KEPT_SLACK = 65536


local function refuse(why) error({qvtree = why}) end

-- Checks the keys of `text`, a path ("a/b/c") or, from `from` = 2 on, a place ("/a/b"), and
-- returns how many there are. One pattern search for refused characters, then plain searches for
-- the slashes: no tables, no closures, no strings built.
local function count_keys(text, from)
  if string.find(text, '[%.%$#%[%]%c]', from) then refuse('key holds . $ # [ ] / or a control character') end
  local n, start, last = 0, from, #text
  while true do
    local slash = string.find(text, '/', start, true)
    local stop = (slash or last + 1) - 1
    if stop < start then refuse('empty key') end
    if stop - start >= MAX_KEY_BYTES then refuse('key longer than ' .. MAX_KEY_BYTES .. ' bytes') end
    n = n + 1
    if n > MAX_DEPTH then refuse('path deeper than ' .. MAX_DEPTH .. ' keys') end
    if not slash then return n end
    start = slash + 1
  end
end

-- The top-level key of a checked path, the place of its node ("" for the top-level node itself,
-- else "/a/b") and its depth in keys.
local function parse_path(path)
  if path == nil or #path == 0 then refuse('name a top-level node') end
  local depth = count_keys(path, 1)
  local slash = string.find(path, '/', 1, true)
  if not slash then return path, '', depth end
  return string.sub(path, 1, slash - 1), string.sub(path, slash), depth
end

-- Whole numbers as text without an exponent (tostring gives "1e+14" from 10^14 on).
local function whole_text(n) return string.format('%d', n) end

-- Lengths as text, worked out once each: turning a number into text is a sprintf in this Lua, and
-- every message holds a few. At most one entry per length a path or value can have. `netstring_head`
-- is the length with its colon, the front of a netstring.
local length_text, head_text = {}, {}
local function digits(n)
  local text = length_text[n]
  if not text then
    text = whole_text(n)
    length_text[n] = text
  end
  return text
end
local function netstring_head(n)
  local text = head_text[n]
  if not text then
    text = digits(n) .. ':'
    head_text[n] = text
  end
  return text
end

local function escape_tag(c) return string.format('%%%02X', string.byte(c)) end

-- What a path's calls need, worked out once per path: the game writes the same few paths over
-- and over (a match's signals, a player's entries). The cache holds checked paths only and is
-- emptied when it is full, so odd callers cost memory no more than MAX_CACHED entries (about
-- 1.7 KB each in the server's Lua memory).
local MAX_CACHED = 4096
local path_cache, cached = {}, 0

local function path_info(keys, path)
  local info = path_cache[path]
  if not info then
    local top, place, depth = parse_path(path)
    local tag = top
    if string.find(top, '[%%{}]') then tag = string.gsub(top, '[%%{}]', escape_tag) end
    -- the fields a write reads in one HMGET: the node's own value, the places above it ("" the
    -- top-level node, then "/a", "/a/b", ... short of the node), the revision and the bytes
    local fields = {place}
    if #place > 0 then
      fields[2] = ''
      local from = 2
      while true do
        local slash = string.find(place, '/', from, true)
        if not slash then break end
        fields[#fields + 1] = string.sub(place, 1, slash - 1)
        from = slash + 1
      end
    end
    local nabove = #fields - 1
    fields[#fields + 1] = REV
    fields[#fields + 1] = BYTES
    fields[#fields + 1] = KEPT
    info = {top = top, place = place, depth = depth, fields = fields, nabove = nabove,
            v = 'qv:{' .. tag .. '}:v', p = 'qv:{' .. tag .. '}:p', e = 'qv:{' .. tag .. '}:e',
            w = 'qv:{' .. tag .. '}:w:', r = 'qv:{' .. tag .. '}:r',
            head = digits(#path) .. ':' .. path}
    if cached >= MAX_CACHED then path_cache, cached = {}, 0 end
    path_cache[path] = info
    cached = cached + 1
  end
  if #keys ~= 2 or keys[1] ~= info.v or keys[2] ~= info.p then refuse('keys do not match the path') end
  return info
end

-- The largest integer the game reads (64 bits, signed), as digits.
local INT_MAX_DIGITS = '9223372036854775807'
local INT_MIN_DIGITS = '9223372036854775808'

local function check_value(enc)
  local kind = string.byte(enc, 1)
  if kind == 115 then  -- 's'

    if #enc - 1 > MAX_TEXT_BYTES then refuse('text longer than ' .. MAX_TEXT_BYTES .. ' bytes') end
  elseif kind == 105 then  -- 'i'

    if enc == 'i0' then return end
    local sign, digits = string.match(enc, '^i(%-?)([1-9]%d*)$')
    if not digits or #digits > 19 then refuse('bad integer') end
    if #digits == 19 and digits > (sign == '-' and INT_MIN_DIGITS or INT_MAX_DIGITS) then
      refuse('integer beyond 64 bits')
    end
  else
    refuse('bad value')
  end
end

-- A stored counter; anything that is not a whole number from 0 up counts as 0.
local function counter(value)
  local n = tonumber(value)
  if not n or n < 0 or n ~= math.floor(n) or n > 9007199254740991 then return 0 end
  return n
end

-- T's next revision, as text, from the stored one. Nine writes in ten only raise the last digit,
-- which takes no text to number to text round (a strtod and a sprintf in this Lua, the dearest
-- part of a plain write); anything else goes through counter(), so a stored revision that is not
-- a plain count of writes still counts as 0.
local NEXT_DIGIT = {['0'] = '1', ['1'] = '2', ['2'] = '3', ['3'] = '4', ['4'] = '5',
                    ['5'] = '6', ['6'] = '7', ['7'] = '8', ['8'] = '9'}
local function next_revision(stored)
  if stored then
    local single = NEXT_DIGIT[stored]
    if single then return single end
    if #stored < 16 then
      local front, last = string.match(stored, '^([1-9]%d*)([0-8])$')
      if front then return front .. NEXT_DIGIT[last] end
    end
  end
  return whole_text(counter(stored) + 1)
end

local function chunked(command, key, list, step)
  for i = 1, #list, step do redis.call(command, key, unpack(list, i, math.min(i + step - 1, #list))) end
end

-- Calls visit(rel, value) for each value strictly below `place`, in place order (rel: its place
-- below the node). Refuses a node that holds more than any node may (it can only come from writes
-- around these functions).
local function each_value_below(v, p, place, visit)
  local members = redis.call('ZRANGE', p, '[' .. place .. '/', '(' .. place .. '0', 'BYLEX', 'LIMIT', 0, MAX_NODE_LEAVES + 1)
  if #members > MAX_NODE_LEAVES then refuse('node holds more than ' .. MAX_NODE_LEAVES .. ' values') end
  local cut = #place + 1
  for i = 1, #members, CHUNK do
    local last = math.min(i + CHUNK - 1, #members)
    local vals = redis.call('HMGET', v, unpack(members, i, last))
    for j = i, last do
      local val = vals[j - i + 1]
      if val then visit(string.sub(members[j], cut), val) end
    end
  end
end

-- The values strictly below `place`: place -> value and how many.
local function values_below(v, p, place)
  local out, count = {}, 0
  each_value_below(v, p, place, function(rel, val)
    out[rel] = val
    count = count + 1
  end)
  return out, count
end

-- The change message: netstrings of the revision (as text), the path (info.head), the count, then
-- place and value of each value. Built with one concatenation.
local function message(rs, info, values, count)
  if count == 1 and values[''] then
    local enc = values['']
    return netstring_head(#rs) .. rs .. info.head .. '1:10:' .. netstring_head(#enc) .. enc
  end
  local cs = whole_text(count)
  local parts, n = {digits(#rs), ':', rs, info.head, digits(#cs), ':', cs}, 7
  for rel, enc in pairs(values) do
    parts[n + 1], parts[n + 2], parts[n + 3] = digits(#rel), ':', rel
    parts[n + 4], parts[n + 5], parts[n + 6] = digits(#enc), ':', enc
    n = n + 6
  end
  return table.concat(parts)
end

-- Reads what a write at `place` replaces: the node's values (rel -> value), their count and
-- bytes, the place of a value above the node (a write below a text replaces the text) and its
-- bytes, and T's stored revision (as read) and bytes. One HMGET, and the values below only for a
-- branch.
local function before_write(info, vals)
  local v, p, place, fields, nabove = info.v, info.p, info.place, info.fields, info.nabove
  local rev, total = vals[nabove + 2], counter(vals[nabove + 3])
  local old, count, oldbytes = {}, 0, 0
  if vals[1] then
    old[''] = vals[1]
    count, oldbytes = 1, #place + #vals[1]
  else
    old, count = values_below(v, p, place)
    for rel, enc in pairs(old) do oldbytes = oldbytes + #place + #rel + #enc end
  end
  local above, abovebytes = nil, 0
  for i = 2, nabove + 1 do
    if vals[i] then
      above = fields[i]
      abovebytes = #above + #vals[i]
      break
    end
  end
  return old, count, oldbytes, above, abovebytes, rev, total
end

-- ---- Kept copies --------------------------------------------------------------------------
-- A one-time read of a node that nothing changes (a closed day of a board, a posted game) is
-- served from one stored value, its copy in qv:{T}:r, instead of a lookup per value. T's field
-- "#kept" lists the places read lately: the revision of T it is good for, a newline, then one
-- line "<bytes>\t<place>\n" per place (a place holds neither tab nor newline): bytes 0 for a
-- place read once since it last changed (no copy yet: the second such read makes one, so a node
-- written between its reads is never copied), else the size of its copy. A write of these
-- functions moves the list on to its new revision, leaving out (and deleting the copies of) the
-- places at, above or below the written one. Anything else that moves T's revision (a write
-- around these functions, a library that keeps no copies, a T removed by hand and written anew)
-- leaves the list at an older revision, and then none of its copies is served.

local function parse_kept(text)
  if not text then return nil, {} end
  local newline = string.find(text, '\n', 1, true)
  if not newline then return nil, {} end
  local list = {}
  for size, place in string.gmatch(string.sub(text, newline + 1), '(%d+)\t([^\t\n]*)\n') do
    if #list >= MAX_KEPT_PLACES then break end
    list[#list + 1] = {place, tonumber(size) or 0}
  end
  return string.sub(text, 1, newline - 1), list
end

local function kept_text(rev, list)
  local parts = {rev, '\n'}
  for _, entry in ipairs(list) do
    parts[#parts + 1] = whole_text(entry[2])
    parts[#parts + 1] = '\t'
    parts[#parts + 1] = entry[1]
    parts[#parts + 1] = '\n'
  end
  return table.concat(parts)
end

-- A call on qv:{T}:r, which is no declared key of any call: it need not exist, and a cluster
-- answers a call whose declared keys exist only in part with TRYAGAIN while their slot moves to
-- another node. While the slot moves, the key may be on the other node already, and a call on it
-- fails: nil then, and nothing is served from it (a copy left there is listed nowhere, so never
-- served; it goes when its place is kept again or by hand).
local function on_copies(command, key, ...)
  local result = redis.pcall(command, key, ...)
  if type(result) == 'table' and result.err then return nil end
  return result
end

local function drop_copies(key, places)
  for i = 1, #places, CHUNK do on_copies('HDEL', key, unpack(places, i, math.min(i + CHUNK - 1, #places))) end
end

-- Whether place a is at, above or below place b ("" is above every other).
local function related(a, b)
  if #a > #b then a, b = b, a end
  return string.sub(b, 1, #a) == a and (#a == #b or string.byte(b, #a + 1) == 47)
end

-- The copies' list after a write at info.place that moves T from revision `stored` (as read) to
-- `rs`: its new text, false when it is to go, nil when there is none. Deletes the copies that go.
local function move_kept(info, text, stored, rs)
  if not text then return nil end
  local rev, list = parse_kept(text)
  local keep, gone = {}, {}
  for _, entry in ipairs(list) do
    if rev == stored and not related(entry[1], info.place) then keep[#keep + 1] = entry
    elseif entry[2] > 0 then gone[#gone + 1] = entry[1] end
  end
  if #gone > 0 then drop_copies(info.r, gone) end
  if #keep == 0 then return false end
  return kept_text(rs, keep)
end

-- Adds the list's new text to the fields of an HSET of T's values, or deletes the field.
local function store_kept(v, fields, kept)
  if kept then
    fields[#fields + 1] = KEPT
    fields[#fields + 1] = kept
  elseif kept == false then
    redis.call('HDEL', v, KEPT)
  end
end

-- FCALL qv_set 2 v p path place1 value1 [place2 value2 ...]: the node at path becomes the given
-- values (place "" for a text or integer at path itself, "/a/b" below it). Returns the new
-- revision as text, or "0" when the node already held exactly these values (nothing changes, no
-- event).
local function tree_set(keys, args)
  local info = path_info(keys, args[1])
  local v, p, e, place, depth = info.v, info.p, info.e, info.place, info.depth
  local nargs = #args
  local npairs, new, bytes, vals
  if nargs == 3 and args[2] == '' then
    npairs = 1
    -- A text or integer at the path itself: most of the game's writes.
    local enc = args[3]
    -- a text short enough needs no further look
    if string.byte(enc, 1) ~= 115 or #enc > MAX_TEXT_BYTES then check_value(enc) end
    local nabove = info.nabove
    if nabove == 1 then  -- a child of a top-level node, the commonest: no unpack call
      vals = redis.call('HMGET', v, place, '', REV, BYTES, KEPT)
    else
      vals = redis.call('HMGET', v, unpack(info.fields))
    end
    local own = vals[1]
    if own then
      local above = false
      for i = 2, nabove + 1 do above = above or vals[i] ~= false end
      if not above then
        -- It replaces a text or integer: one HSET, and nothing below or above to look at.
        if own == enc then return '0' end
        local rs = next_revision(vals[nabove + 2])
        local kept = vals[nabove + 4]
        if #enc == #own and not kept then
          redis.call('HSET', v, place, enc, REV, rs)
        else
          local total = counter(vals[nabove + 3]) + #enc - #own
          if total < 0 then total = 0 end
          if #enc > #own and total > MAX_NODE_BYTES then
            refuse('node ' .. info.top .. ' would hold more than ' .. MAX_NODE_BYTES .. ' bytes')
          end
          local fields = {place, enc, REV, rs, BYTES, whole_text(total)}
          if kept then store_kept(v, fields, move_kept(info, kept, vals[nabove + 2], rs)) end
          redis.call('HSET', v, unpack(fields))
        end
        redis.call('SPUBLISH', e, netstring_head(#rs) .. rs .. info.head .. '1:10:' .. netstring_head(#enc) .. enc)
        return rs
      end
    end
    new, bytes = {[''] = enc}, #enc
  else
    npairs = (nargs - 1) / 2
    if npairs < 1 or npairs ~= math.floor(npairs) then refuse('a write needs place and value pairs') end
    if npairs > MAX_LEAVES then refuse('more than ' .. MAX_LEAVES .. ' values') end
    new, bytes = {}, 0
    for i = 2, nargs, 2 do
      local rel, enc = args[i], args[i + 1]
      if new[rel] then refuse('a place is given twice') end
      if #rel == 0 then refuse('a value and values below it') end
      if string.byte(rel, 1) ~= 47 then refuse('bad place') end  -- '/'
      local below = count_keys(rel, 2)
      if depth + below > MAX_DEPTH then refuse('value deeper than ' .. MAX_DEPTH .. ' keys') end
      bytes = bytes + #rel - below  -- the keys, as the client counts them
      check_value(enc)
      bytes = bytes + #enc
      new[rel] = enc
    end
    for rel in pairs(new) do
      local from = 2
      while true do
        local s = string.find(rel, '/', from, true)
        if not s then break end
        if new[string.sub(rel, 1, s - 1)] then refuse('a value and values below it') end
        from = s + 1
      end
    end
  end
  if bytes > MAX_WRITE_BYTES then refuse('value larger than ' .. MAX_WRITE_BYTES .. ' bytes') end

  if not vals then vals = redis.call('HMGET', v, unpack(info.fields)) end
  local old, oldcount, oldbytes, above, abovebytes, rev, total = before_write(info, vals)
  if not above and oldcount == npairs then
    local same = true
    for rel, enc in pairs(new) do
      if old[rel] ~= enc then
        same = false
        break
      end
    end
    if same then return '0' end
  end

  local newbytes = 0
  for rel, enc in pairs(new) do newbytes = newbytes + #place + #rel + #enc end
  local gained = npairs - oldcount - (above and 1 or 0)
  total = total + newbytes - oldbytes - abovebytes
  if total < 0 then total = 0 end
  if gained > 0 and redis.call('ZCARD', p) + gained > MAX_NODE_LEAVES then
    refuse('node ' .. info.top .. ' would hold more than ' .. MAX_NODE_LEAVES .. ' values')
  end
  if newbytes > oldbytes + abovebytes and total > MAX_NODE_BYTES then
    refuse('node ' .. info.top .. ' would hold more than ' .. MAX_NODE_BYTES .. ' bytes')
  end

  local gone = {}
  if above then gone[1] = above end
  for rel in pairs(old) do
    if not new[rel] then gone[#gone + 1] = place .. rel end
  end
  if #gone > 0 then
    chunked('HDEL', v, gone, CHUNK)
    chunked('ZREM', p, gone, CHUNK)
  end
  local rs = next_revision(rev)
  local fields, members = {REV, rs, BYTES, whole_text(total)}, {}
  store_kept(v, fields, move_kept(info, vals[info.nabove + 4], rev, rs))
  for rel, enc in pairs(new) do
    fields[#fields + 1] = place .. rel
    fields[#fields + 1] = enc
    if not old[rel] then
      members[#members + 1] = 0
      members[#members + 1] = place .. rel
    end
  end
  chunked('HSET', v, fields, 2 * CHUNK)
  if #members > 0 then chunked('ZADD', p, members, 2 * CHUNK) end
  redis.call('SPUBLISH', e, message(rs, info, new, npairs))
  return rs
end

-- FCALL qv_remove 2 v p path: removes the node. Returns the new revision as text, or "0" when
-- there was nothing to remove.
local function tree_remove(keys, args)
  if #args ~= 1 then refuse('a removal takes the path only') end
  local info = path_info(keys, args[1])
  local v, p, e, place = info.v, info.p, info.e, info.place
  local vals = redis.call('HMGET', v, place, REV, BYTES, KEPT)
  local old, count, oldbytes = {}, 0, 0
  if vals[1] then
    old[''], count, oldbytes = vals[1], 1, #place + #vals[1]
  else
    old, count = values_below(v, p, place)
    for rel, enc in pairs(old) do oldbytes = oldbytes + #place + #rel + #enc end
  end
  if count == 0 then return '0' end
  local gone = {}
  for rel in pairs(old) do gone[#gone + 1] = place .. rel end
  chunked('HDEL', v, gone, CHUNK)
  chunked('ZREM', p, gone, CHUNK)
  local rs = next_revision(vals[2])
  local total = counter(vals[3]) - oldbytes
  if total < 0 then total = 0 end
  local fields = {REV, rs, BYTES, whole_text(total)}
  store_kept(v, fields, move_kept(info, vals[4], vals[2], rs))
  redis.call('HSET', v, unpack(fields))
  redis.call('SPUBLISH', e, message(rs, info, {}, 0))
  return rs
end

-- FCALL_RO qv_read 2 v p path: {revision of T, place1, value1, ...} for the node at path.
local function tree_read(keys, args)
  if #args ~= 1 then refuse('a read takes the path only') end
  local info = path_info(keys, args[1])
  local v, p, place = info.v, info.p, info.place
  local vals = redis.call('HMGET', v, place, REV)
  local out = {whole_text(counter(vals[2]))}
  if vals[1] then
    out[2], out[3] = '', vals[1]
    return out
  end
  local values = values_below(v, p, place)
  for rel, enc in pairs(values) do
    out[#out + 1] = rel
    out[#out + 1] = enc
  end
  return out
end

-- The copy of the node at info.place: the netstrings of place (below the node) and value of each
-- of its values, in place order, and how many there are.
local function copy_of(info)
  local parts, n = {}, 0
  each_value_below(info.v, info.p, info.place, function(rel, val)
    parts[n + 1], parts[n + 2], parts[n + 3], parts[n + 4] = netstring_head(#rel), rel, netstring_head(#val), val
    n = n + 4
  end)
  return table.concat(parts), n / 4
end

-- FCALL qv_get 2 v p path: a one-time read served from the node's kept copy. Returns
-- {revision of T, copy} (the copy as copy_of makes it), or T's revision alone (as text) when the
-- node is to be read in plain commands: a text, an integer, missing, or not kept (yet). A read of
-- a place that was read before with nothing changed at or around it since makes the copy.
-- It writes (the list, a copy), so a server out of memory refuses it, and the read goes the
-- plain way.
local function tree_get(keys, args)
  if #args ~= 1 then refuse('a read takes the path only') end
  local info = path_info(keys, args[1])
  local v, r, place = info.v, info.r, info.place
  local vals = redis.call('HMGET', v, place, REV, BYTES, KEPT)
  local stored = vals[2]
  local rs = whole_text(counter(stored))
  if vals[1] or not stored then return rs end
  local rev, list = parse_kept(vals[4])
  local changed = false
  if vals[4] and rev ~= stored then
    -- left behind by a change that did not move it on: none of its copies is good
    local gone = {}
    for _, entry in ipairs(list) do
      if entry[2] > 0 then gone[#gone + 1] = entry[1] end
    end
    if #gone > 0 then drop_copies(r, gone) end
    list, changed = {}, true
  end
  local at, bytes = nil, 0
  for i, entry in ipairs(list) do
    bytes = bytes + entry[2]
    if entry[1] == place then at = i end
  end
  local size = at and list[at][2] or 0
  if size > 0 then
    local copy = on_copies('HGET', r, place)
    if copy == nil then return rs end
    if copy and #copy == size then return {rs, copy} end
  end
  if at then
    -- read again with nothing changed at or around it: keep a copy, within the bound
    local copy, count = copy_of(info)
    if count > 0 and bytes - size + #copy <= 2 * counter(vals[3]) + KEPT_SLACK then
      if not on_copies('HSET', r, place, copy) then return {rs, copy} end
      list[at][2] = #copy
      redis.call('HSET', v, KEPT, kept_text(stored, list))
      return {rs, copy}
    end
  elseif #list < MAX_KEPT_PLACES then
    list[#list + 1] = {place, 0}
    changed = true
  end
  if changed then
    if #list > 0 then redis.call('HSET', v, KEPT, kept_text(stored, list))
    else redis.call('HDEL', v, KEPT) end
  end
  return rs
end

-- The node's values now (rel -> value) and their count, and T's revision as text.
local function current_values(info)
  local vals = redis.call('HMGET', info.v, info.place, REV)
  local rev = whole_text(counter(vals[2]))
  if vals[1] then return {[''] = vals[1]}, 1, rev end
  local values, count = values_below(info.v, info.p, info.place)
  return values, count, rev
end

local DEVICE_RECORD_MS = 86400000

-- FCALL qv_put 3 v p w path device number how [expected] place1 value1 ...: a write of the game's
-- client, tagged with the writing device (32 hex digits; w is qv:{T}:w:device) and its issue
-- number (issue order on that device). No place and value pairs remove the node. `how`:
--   "set"    a first send: applied like qv_set / qv_remove;
--   "again"  sent again after a lost connection: "done" when this device's record already holds
--            this number or a higher one (it was applied, or a later write of the device was);
--   "applied" a write of nothing that confirms an earlier one: "done" when this device's record
--            holds exactly this number (that write was applied, and no later one of the device
--            to T since), refused otherwise. It refreshes the record, so a WAIT after it covers the
--            write it confirms however long ago and on whichever connection that was applied.
--   "if"     an atomic update: like "again", and then `expected` (a count, then that many place
--            and value pairs) must be exactly what the node holds now; when it is not, nothing is
--            written and the reply is {"changed", revision, place1, value1, ...} (the node now,
--            as qv_read gives it) for the client to work out the update again.
-- Returns what qv_set / qv_remove return, "done", or the "changed" reply.
local function tree_put(keys, args)
  if #keys ~= 3 then refuse('keys do not match the path') end
  local info = path_info({keys[1], keys[2]}, args[1])
  local device, number, how = args[2], args[3], args[4]
  if not device or #device ~= 32 or string.find(device, '[^0-9a-f]') then refuse('bad device') end
  if keys[3] ~= info.w .. device then refuse('keys do not match the path') end
  if not number or #number > 15 or not string.match(number, '^[1-9]%d*$') then refuse('bad issue number') end
  local first = 5
  if how == 'applied' then
    if counter(redis.call('HGET', keys[3], 'n')) ~= tonumber(number) then refuse('not applied under that number') end
    redis.call('PEXPIRE', keys[3], DEVICE_RECORD_MS)
    return 'done'
  end
  if how ~= 'set' then
    if how ~= 'again' and how ~= 'if' then refuse('bad way to write') end
    if counter(redis.call('HGET', keys[3], 'n')) >= tonumber(number) then return 'done' end
    if how == 'if' then
      local n = tonumber(args[5])
      if not n or n < 0 or n ~= math.floor(n) or n > MAX_LEAVES or 5 + 2 * n > #args then
        refuse('bad expected values')
      end
      local now, count, rev = current_values(info)
      local same, given = count == n, {}
      if same then
        for i = 6, 5 + 2 * n, 2 do
          local rel = args[i]
          if given[rel] or now[rel] ~= args[i + 1] then
            same = false
            break
          end
          given[rel] = true
        end
      end
      if not same then
        local out = {'changed', rev}
        for rel, enc in pairs(now) do
          out[#out + 1] = rel
          out[#out + 1] = enc
        end
        return out
      end
      first = 6 + 2 * n
    end
  end
  local rest, inner = {args[1]}, {keys[1], keys[2]}
  for i = first, #args do rest[#rest + 1] = args[i] end
  local result
  if #rest == 1 then result = tree_remove(inner, rest) else result = tree_set(inner, rest) end
  redis.call('HSET', keys[3], 'n', number)
  redis.call('PEXPIRE', keys[3], DEVICE_RECORD_MS)
  return result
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
redis.register_function('qv_put', guarded(tree_put))
redis.register_function('qv_get', guarded(tree_get))
redis.register_function{function_name = 'qv_read', callback = guarded(tree_read), flags = {'no-writes'}}
redis.register_function{function_name = 'qv_version', callback = function() return VERSION end,
                        flags = {'no-writes'}}
