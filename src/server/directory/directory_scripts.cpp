#include "server/directory/directory_scripts.h"

#include "server/directory/directory_keys.h"

namespace flipstick::server::directory_scripts {

namespace {

// Shared by every script. Keys: P..'node:'..id (hash, expires: the heartbeat), P..'nodes'
// (sorted set id -> load), P..'rooms:'..id (set of the node's rooms), P..'room:'..name (hash),
// P..'held:'..name (sorted set ticket -> expiry ms), the index sets named by the node.
constexpr const char* kShared = R"lua(
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function split(text)
  local out = {}
  if text then for part in string.gmatch(text, '[^\n]+') do out[#out + 1] = part end end
  return out
end
local function unlist(name)
  for _, key in ipairs(split(redis.call('HGET', P .. 'room:' .. name, 'idx'))) do redis.call('ZREM', key, name) end
end
local function drop_room(name, node)
  unlist(name)
  redis.call('DEL', P .. 'room:' .. name, P .. 'held:' .. name)
  redis.call('SREM', P .. 'rooms:' .. node, name)
  redis.call('ZREM', P .. 'hidden', name)
end
-- Places taken: the players, and the places held for joiners on their way that have not expired.
local function taken(name, players, now)
  local held = P .. 'held:' .. name
  redis.call('ZREMRANGEBYSCORE', held, '-inf', now)
  return tonumber(players) + redis.call('ZCARD', held)
end
-- A room whose free places are all held leaves the indexes until a hold ends (the heartbeat
-- lists it again if its joiner never came), so searches do not wade through it.
local function hide_until(name, expiry)
  unlist(name)
  redis.call('ZADD', P .. 'hidden', expiry, name)
end
local function hold(name, ticket, ttl, now, taken_before, max)
  local held = P .. 'held:' .. name
  redis.call('ZADD', held, now + ttl, ticket)
  redis.call('PEXPIRE', held, ttl + 1000)
  if taken_before + 1 >= tonumber(max) then hide_until(name, now + ttl) end
end
local function alive(node) return redis.call('EXISTS', P .. 'node:' .. node) == 1 end
)lua";

std::string Script(const char* body) {
  return "local P = '" + std::string(directory_keys::kPrefix) + "'\n" + kShared + body;
}

}  // namespace

// ARGV: name, node, address, version, max, players, open, visible, n, n index keys, m,
// m pairs of property field and value. Returns 1 listed, 0 kept but not offered, -1 the name
// belongs to a room of another live node.
std::string Publish() {
  return Script(R"lua(
local name, node = ARGV[1], ARGV[2]
local room = P .. 'room:' .. name
local owner = redis.call('HGET', room, 'node')
if owner and owner ~= node and alive(owner) then return -1 end
for _, key in ipairs(split(redis.call('HGET', room, 'idx'))) do redis.call('ZREM', key, name) end
for _, field in ipairs(redis.call('HKEYS', room)) do
  if string.sub(field, 1, 2) == 'p:' then redis.call('HDEL', room, field) end
end
local keys, n = {}, tonumber(ARGV[9])
for i = 1, n do keys[i] = ARGV[9 + i] end
local at = 10 + n
for i = 0, tonumber(ARGV[at]) - 1 do redis.call('HSET', room, ARGV[at + 1 + 2 * i], ARGV[at + 2 + 2 * i]) end
local t = redis.call('TIME')
redis.call('HSETNX', room, 'created', t[1] .. string.format('%06d', tonumber(t[2])))
redis.call('HSET', room, 'node', node, 'addr', ARGV[3], 'version', ARGV[4], 'max', ARGV[5], 'players', ARGV[6],
           'open', ARGV[7], 'visible', ARGV[8], 'idx', table.concat(keys, '\n'))
redis.call('SADD', P .. 'rooms:' .. node, name)
redis.call('ZREM', P .. 'hidden', name)
if ARGV[7] ~= '1' or ARGV[8] ~= '1' or tonumber(ARGV[6]) >= tonumber(ARGV[5]) then return 0 end
local now = now_ms()
if taken(name, ARGV[6], now) >= tonumber(ARGV[5]) then
  local last = redis.call('ZRANGE', P .. 'held:' .. name, -1, -1, 'WITHSCORES')
  hide_until(name, tonumber(last[2]))
  return 0
end
local created = redis.call('HGET', room, 'created')
for _, key in ipairs(keys) do redis.call('ZADD', key, created, name) end
return 1
)lua");
}

// ARGV: name, node.
std::string Withdraw() {
  return Script(R"lua(
local owner = redis.call('HGET', P .. 'room:' .. ARGV[1], 'node')
if owner and owner ~= ARGV[2] then return 0 end
drop_room(ARGV[1], ARGV[2])
return 1
)lua");
}

// ARGV: index key, cursor key, mode (0 fill, 1 serial, 2 random), version, max (0 any), this
// node, any node (1) or only this one (0), ticket, hold ms, random number, n, n pairs of
// property field and value. Returns {room, node, address} with a place held, or nil.
std::string Find() {
  return Script(R"lua(
local index, mode, now, scan = ARGV[1], tonumber(ARGV[3]), now_ms(), 100
local expected = tonumber(ARGV[11])
local fields = {'node', 'addr', 'version', 'max', 'players', 'open', 'visible'}
for i = 0, expected - 1 do fields[#fields + 1] = ARGV[12 + 2 * i] end
local live = {}
-- The places taken in the room when this request may have one, else nil.
local function fits(name)
  local h = redis.call('HMGET', P .. 'room:' .. name, unpack(fields))
  if not h[1] then redis.call('ZREM', index, name) return nil end
  if live[h[1]] == nil then live[h[1]] = alive(h[1]) end
  if not live[h[1]] then return nil end
  if ARGV[7] ~= '1' and h[1] ~= ARGV[6] then return nil end
  if h[3] ~= ARGV[4] or h[6] ~= '1' or h[7] ~= '1' then return nil end
  if ARGV[5] ~= '0' and h[4] ~= ARGV[5] then return nil end
  for i = 0, expected - 1 do if h[8 + i] ~= ARGV[13 + 2 * i] then return nil end end
  local n = taken(name, h[5], now)
  if n >= tonumber(h[4]) then return nil end
  return n, h
end
local chosen, info, score
if mode == 0 then
  -- Fill room: the fullest of the oldest rooms, the oldest among equals.
  local best = -1
  local list = redis.call('ZRANGE', index, 0, scan - 1, 'WITHSCORES')
  for i = 1, #list, 2 do
    local n, h = fits(list[i])
    if n and n > best then best, chosen, info = n, list[i], h end
  end
else
  local runs = {}
  if mode == 1 then
    -- Serial matching: the next room after the one these terms got last, round the end.
    local last = redis.call('GET', ARGV[2])
    if last then
      runs[1] = redis.call('ZRANGEBYSCORE', index, '(' .. last, '+inf', 'WITHSCORES', 'LIMIT', 0, scan)
      runs[2] = redis.call('ZRANGEBYSCORE', index, '-inf', last, 'WITHSCORES', 'LIMIT', 0, scan)
    else
      runs[1] = redis.call('ZRANGE', index, 0, scan - 1, 'WITHSCORES')
    end
  else
    -- Random matching: from a random place in the set, round the end.
    local count = redis.call('ZCARD', index)
    if count == 0 then return nil end
    local start = tonumber(ARGV[10]) % count
    runs[1] = redis.call('ZRANGE', index, start, start + scan - 1, 'WITHSCORES')
    if start > 0 then runs[2] = redis.call('ZRANGE', index, 0, math.min(start, scan) - 1, 'WITHSCORES') end
  end
  for _, list in ipairs(runs) do
    for i = 1, #list, 2 do
      local n, h = fits(list[i])
      if n then chosen, info, score = list[i], h, list[i + 1] break end
    end
    if chosen then break end
  end
end
if not chosen then return nil end
hold(chosen, ARGV[8], tonumber(ARGV[9]), now, taken(chosen, info[5], now), info[4])
if mode == 1 then redis.call('SET', ARGV[2], score, 'PX', 3600000) end
return {chosen, info[1], info[2]}
)lua");
}

// ARGV: name, version, ticket, hold ms. Returns {'ok', node, address} with a place held, or
// {'missing'}, {'closed'}, {'full'}.
std::string FindNamed() {
  return Script(R"lua(
local h = redis.call('HMGET', P .. 'room:' .. ARGV[1], 'node', 'addr', 'version', 'max', 'players', 'open')
if not h[1] or h[3] ~= ARGV[2] or not alive(h[1]) then return {'missing'} end
if h[6] ~= '1' then return {'closed'} end
local now = now_ms()
local n = taken(ARGV[1], h[5], now)
if n >= tonumber(h[4]) then return {'full'} end
hold(ARGV[1], ARGV[3], tonumber(ARGV[4]), now, n, h[4])
return {'ok', h[1], h[2]}
)lua");
}

// ARGV: name, ticket ('' none). Returns 1 when the peer may enter, 0 when every place is
// taken or held for others.
std::string Take() {
  return Script(R"lua(
local room = P .. 'room:' .. ARGV[1]
local h = redis.call('HMGET', room, 'max', 'players')
if not h[1] then return 1 end
local n = taken(ARGV[1], h[2], now_ms())
if ARGV[2] ~= '' and redis.call('ZREM', P .. 'held:' .. ARGV[1], ARGV[2]) == 1 then n = n - 1 end
if n >= tonumber(h[1]) then return 0 end
redis.call('HINCRBY', room, 'players', 1)
return 1
)lua");
}

// ARGV: name, node. Returns 1 when the name is this node's now, 0 when a live node has it.
std::string ClaimName() {
  return Script(R"lua(
local room = P .. 'room:' .. ARGV[1]
local owner = redis.call('HGET', room, 'node')
if owner and owner ~= ARGV[2] then
  if alive(owner) then return 0 end
  drop_room(ARGV[1], owner)
end
redis.call('HSET', room, 'node', ARGV[2])
return 1
)lua");
}

// ARGV: node, address, capacity, peers, rooms, expiry ms. Returns {nodes, rooms} cleared.
std::string Heartbeat() {
  return Script(R"lua(
local key = P .. 'node:' .. ARGV[1]
redis.call('HSET', key, 'addr', ARGV[2], 'capacity', ARGV[3], 'peers', ARGV[4], 'rooms', ARGV[5])
redis.call('PEXPIRE', key, ARGV[6])
redis.call('ZADD', P .. 'nodes', tonumber(ARGV[4]) / tonumber(ARGV[3]), ARGV[1])
-- Rooms hidden behind holds that have ended: listed again when a place is free.
local now = now_ms()
for _, name in ipairs(redis.call('ZRANGEBYSCORE', P .. 'hidden', '-inf', now, 'LIMIT', 0, 1000)) do
  redis.call('ZREM', P .. 'hidden', name)
  local h = redis.call('HMGET', P .. 'room:' .. name, 'max', 'players', 'open', 'visible', 'created', 'idx')
  if h[1] and h[3] == '1' and h[4] == '1' and taken(name, h[2], now) < tonumber(h[1]) then
    for _, key in ipairs(split(h[6])) do redis.call('ZADD', key, h[5], name) end
  end
end
local nodes, rooms = 0, 0
for _, id in ipairs(redis.call('ZRANGE', P .. 'nodes', 0, -1)) do
  if not alive(id) then
    for _, name in ipairs(redis.call('SMEMBERS', P .. 'rooms:' .. id)) do
      if redis.call('HGET', P .. 'room:' .. name, 'node') == id then
        drop_room(name, id)
        rooms = rooms + 1
      end
    end
    redis.call('DEL', P .. 'rooms:' .. id)
    redis.call('ZREM', P .. 'nodes', id)
    nodes = nodes + 1
  end
end
return {nodes, rooms}
)lua");
}

// ARGV: node.
std::string Leave() {
  return Script(R"lua(
for _, name in ipairs(redis.call('SMEMBERS', P .. 'rooms:' .. ARGV[1])) do
  if redis.call('HGET', P .. 'room:' .. name, 'node') == ARGV[1] then drop_room(name, ARGV[1]) end
end
redis.call('DEL', P .. 'node:' .. ARGV[1], P .. 'rooms:' .. ARGV[1])
redis.call('ZREM', P .. 'nodes', ARGV[1])
return 1
)lua");
}

// No arguments. Returns {node, address} of the live node with the lowest share of its
// capacity in use (and counts the coming player there), or nil when every node is full.
std::string PlaceNode() {
  return Script(R"lua(
local list = redis.call('ZRANGE', P .. 'nodes', 0, -1, 'WITHSCORES')
for i = 1, #list, 2 do
  local h = redis.call('HMGET', P .. 'node:' .. list[i], 'addr', 'capacity')
  if h[1] and tonumber(list[i + 1]) < 1 then
    redis.call('ZINCRBY', P .. 'nodes', 1 / tonumber(h[2]), list[i])
    return {list[i], h[1]}
  end
end
return nil
)lua");
}

}  // namespace flipstick::server::directory_scripts
