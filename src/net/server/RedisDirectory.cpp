/*
 * Keeps a region's rooms, seat holds and tokens in Redis, so that several nodes share one
 * directory. Each operation is a Lua script, which Redis runs as one atomic step. Calls that need
 * an answer use `Run` on the calling thread's own connection; changes that need none are queued,
 * and the node's thread sends them in order. That thread also renews the node's lease, reaps dead
 * nodes and sweeps expired tokens. `Start` registers the node and launches the thread, so it comes
 * first. The shared flag `reachable_` makes workers refuse new rooms and joins while Redis is
 * away.
 */
#include "net/server/RedisDirectory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace scramble::net {

namespace {

using Steady = std::chrono::steady_clock;

/// Queued changes beyond this are dropped (counted): Redis has been away for a long while.
constexpr std::size_t kMaxQueuedChanges = 100000;
/// Rooms a random join looks at (oldest first) before it gives up: rooms of dead nodes that
/// are not reaped yet are skipped.
constexpr int kJoinScan = 64;
/// Queued changes sent in one round trip (pipelined).
constexpr std::size_t kChangesPerRoundTrip = 256;
/// A redirect token is our own 32 hex digits; anything longer is not looked up.
constexpr std::size_t kMaxRedirectTokenBytes = 64;

// What every script shares. ARGV[1] is the key prefix of the region.
constexpr const char* kLibrary = R"lua(
local P = ARGV[1]
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function alive(node)
  return redis.call('EXISTS', P .. 'lease:' .. node) == 1 and redis.call('HGET', P .. 'node:' .. node, 'draining') ~= '1'
end
local function refresh(name)
  local r = P .. 'room:' .. name
  local h = redis.call('HMGET', r, 'id', 'app', 'open', 'visible', 'pending', 'max', 'players', 'reserved')
  if not h[1] then return end
  local id = tonumber(h[1])
  local listed = h[4] == '1' and h[5] == '0'
  if listed then redis.call('ZADD', P .. 'listed:' .. h[2], id, name) else redis.call('ZREM', P .. 'listed:' .. h[2], name) end
  if listed and h[3] == '1' and tonumber(h[7]) + tonumber(h[8]) < tonumber(h[6]) then
    redis.call('ZADD', P .. 'joinable:' .. h[2], id, name)
  else
    redis.call('ZREM', P .. 'joinable:' .. h[2], name)
  end
end
-- Players seated on each worker of a node (seats held by tokens are not load): what a new
-- room's placement compares.
local function seated(node, worker, delta)
  redis.call('HINCRBY', P .. 'seated:' .. node, worker, delta)
end
local function drop(name)
  local r = P .. 'room:' .. name
  local h = redis.call('HMGET', r, 'app', 'node', 'worker', 'players')
  if not h[1] then return end
  if tonumber(h[4]) > 0 then seated(h[2], h[3], -tonumber(h[4])) end
  redis.call('ZREM', P .. 'listed:' .. h[1], name)
  redis.call('ZREM', P .. 'joinable:' .. h[1], name)
  redis.call('SREM', P .. 'noderooms:' .. h[2], name)
  redis.call('SREM', P .. 'rooms', name)
  redis.call('DEL', r)
end
local function release(kind, name, id)
  local r = P .. 'room:' .. name
  local h = redis.call('HMGET', r, 'id', 'pending', 'reserved')
  if h[1] ~= id then return end
  if kind == 'name' then
    if h[2] == '1' then drop(name) end
    return
  end
  if tonumber(h[3]) > 0 then
    redis.call('HINCRBY', r, 'reserved', -1)
    refresh(name)
  end
end
local function forget_token(tok, issuer)
  redis.call('DEL', P .. 'token:' .. tok)
  redis.call('ZREM', P .. 'tokens', tok)
  if issuer and redis.call('GET', P .. 'issuer:' .. issuer) == tok then redis.call('DEL', P .. 'issuer:' .. issuer) end
end
)lua";

// One entry of the table below. `Load` puts `kLibrary` in front of the body before sending it, so
// a body can call `refresh`, `drop` or `release` and use `P` without defining them.
struct Script {
  // The key under which a connection keeps the script's digest. `Run` and `Enqueue` name scripts
  // by it, so the spelling must match exactly.
  const char* name;
  const char* body;
};

// Each script: ARGV[1] the prefix, then its own arguments.
constexpr Script kScripts[] = {
    {"create", R"lua(
-- name, node, worker, app, open, visible, max, pending, maxRooms
if redis.call('EXISTS', P .. 'lease:' .. ARGV[3]) == 0 then return -3 end
local r = P .. 'room:' .. ARGV[2]
if redis.call('EXISTS', r) == 1 then return -1 end
if redis.call('SCARD', P .. 'rooms') >= tonumber(ARGV[10]) then return -2 end
local id = redis.call('INCR', P .. 'nextid')
redis.call('HSET', r, 'id', id, 'node', ARGV[3], 'worker', ARGV[4], 'app', ARGV[5], 'open', ARGV[6], 'visible', ARGV[7],
           'max', ARGV[8], 'pending', ARGV[9], 'players', 0, 'reserved', 1)
redis.call('SADD', P .. 'rooms', ARGV[2])
redis.call('SADD', P .. 'noderooms:' .. ARGV[3], ARGV[2])
refresh(ARGV[2])
return id
)lua"},
    {"activate", R"lua(
-- name, id, open, visible, max
local r = P .. 'room:' .. ARGV[2]
if redis.call('HGET', r, 'id') ~= ARGV[3] then return 0 end
redis.call('HSET', r, 'pending', '0', 'open', ARGV[4], 'visible', ARGV[5], 'max', ARGV[6])
refresh(ARGV[2])
return 1
)lua"},
    {"remove", R"lua(
-- name, id
if redis.call('HGET', P .. 'room:' .. ARGV[2], 'id') == ARGV[3] then drop(ARGV[2]) end
return 1
)lua"},
    {"flags", R"lua(
-- name, id, open, visible
local r = P .. 'room:' .. ARGV[2]
if redis.call('HGET', r, 'id') ~= ARGV[3] then return 0 end
redis.call('HSET', r, 'open', ARGV[4], 'visible', ARGV[5])
refresh(ARGV[2])
return 1
)lua"},
    {"taken", R"lua(
-- name, id
local r = P .. 'room:' .. ARGV[2]
local h = redis.call('HMGET', r, 'id', 'reserved', 'node', 'worker')
if h[1] ~= ARGV[3] then return 0 end
if tonumber(h[2]) > 0 then redis.call('HINCRBY', r, 'reserved', -1) end
redis.call('HINCRBY', r, 'players', 1)
seated(h[3], h[4], 1)
refresh(ARGV[2])
return 1
)lua"},
    {"freed", R"lua(
-- name, id
local r = P .. 'room:' .. ARGV[2]
local h = redis.call('HMGET', r, 'id', 'players', 'node', 'worker')
if h[1] ~= ARGV[3] or tonumber(h[2]) == 0 then return 0 end
redis.call('HINCRBY', r, 'players', -1)
seated(h[3], h[4], -1)
refresh(ARGV[2])
return 1
)lua"},
    {"newname", R"lua(
while true do
  local name = 'room-' .. redis.call('INCR', P .. 'nextname')
  if redis.call('EXISTS', P .. 'room:' .. name) == 0 then return name end
end
)lua"},
    {"join", R"lua(
-- app, scan
local names = redis.call('ZRANGE', P .. 'joinable:' .. ARGV[2], 0, tonumber(ARGV[3]) - 1)
for _, name in ipairs(names) do
  local r = P .. 'room:' .. name
  local h = redis.call('HMGET', r, 'id', 'node', 'worker', 'players', 'reserved', 'max', 'open', 'visible', 'pending')
  if h[1] and alive(h[2]) and h[7] == '1' and h[8] == '1' and h[9] == '0'
     and tonumber(h[4]) + tonumber(h[5]) < tonumber(h[6]) then
    redis.call('HINCRBY', r, 'reserved', 1)
    refresh(name)
    return {name, h[1], h[2], h[3]}
  end
end
return false
)lua"},
    {"named", R"lua(
-- name, app: a seat in that room, visible or not
local r = P .. 'room:' .. ARGV[2]
local h = redis.call('HMGET', r, 'id', 'node', 'worker', 'players', 'reserved', 'max', 'open', 'pending', 'app')
if not h[1] or h[8] ~= '0' or h[9] ~= ARGV[3] or redis.call('EXISTS', P .. 'lease:' .. h[2]) == 0 then return {'none'} end
if h[7] ~= '1' or redis.call('HGET', P .. 'node:' .. h[2], 'draining') == '1' then return {'closed'} end
if tonumber(h[4]) + tonumber(h[5]) >= tonumber(h[6]) then return {'full'} end
redis.call('HINCRBY', r, 'reserved', 1)
refresh(ARGV[2])
return {'ok', h[1], h[2], h[3]}
)lua"},
    {"list", R"lua(
-- app, max
local max = tonumber(ARGV[3])
local out = {}
local n = 0
for _, name in ipairs(redis.call('ZRANGE', P .. 'listed:' .. ARGV[2], 0, 2 * max)) do
  if n >= max then break end
  local h = redis.call('HMGET', P .. 'room:' .. name, 'players', 'max', 'open', 'node')
  if h[1] and redis.call('EXISTS', P .. 'lease:' .. h[4]) == 1 then
    table.insert(out, name); table.insert(out, h[1]); table.insert(out, h[2]); table.insert(out, h[3])
    n = n + 1
  end
end
return out
)lua"},
    {"issue", R"lua(
-- token, kind, room, id, node, worker, user, lobby, lifetimeMs, issuer, maxTokens
local key = P .. 'issuer:' .. ARGV[11]
local old = redis.call('GET', key)
if old then
  local o = redis.call('HMGET', P .. 'token:' .. old, 'kind', 'room', 'id')
  if o[1] then release(o[1], o[2], o[3]) end
  forget_token(old, ARGV[11])
end
if redis.call('ZCARD', P .. 'tokens') >= tonumber(ARGV[12]) then
  release(ARGV[3], ARGV[4], ARGV[5])
  return 0
end
local expires = now_ms() + tonumber(ARGV[10])
redis.call('HSET', P .. 'token:' .. ARGV[2], 'kind', ARGV[3], 'room', ARGV[4], 'id', ARGV[5], 'node', ARGV[6],
           'worker', ARGV[7], 'user', ARGV[8], 'lobby', ARGV[9], 'expires', expires, 'issuer', ARGV[11])
redis.call('ZADD', P .. 'tokens', expires, ARGV[2])
redis.call('SET', key, ARGV[2], 'PX', 2 * tonumber(ARGV[10]))
return 1
)lua"},
    {"redeem", R"lua(
-- token, node, worker, user
local h = redis.call('HMGET', P .. 'token:' .. ARGV[2], 'kind', 'room', 'id', 'node', 'worker', 'user', 'lobby', 'expires', 'issuer')
if not h[1] then return {'unknown'} end
if now_ms() > tonumber(h[8]) then
  release(h[1], h[2], h[3])
  forget_token(ARGV[2], h[9])
  return {'expired'}
end
if h[4] ~= ARGV[3] or h[5] ~= ARGV[4] then return {'other_worker'} end
if h[6] ~= ARGV[5] then return {'other_user'} end
forget_token(ARGV[2], h[9])
return {'ok', h[1], h[2], h[3], h[7]}
)lua"},
    {"release", R"lua(
-- kind, room, id
release(ARGV[2], ARGV[3], ARGV[4])
return 1
)lua"},
    {"sweep", R"lua(
local toks = redis.call('ZRANGEBYSCORE', P .. 'tokens', '-inf', now_ms(), 'LIMIT', 0, 256)
for _, tok in ipairs(toks) do
  local h = redis.call('HMGET', P .. 'token:' .. tok, 'kind', 'room', 'id', 'issuer')
  if h[1] then release(h[1], h[2], h[3]) end
  forget_token(tok, h[4])
end
return #toks
)lua"},
    {"register", R"lua(
-- leaseMs, addresses, load, instance, connections (per worker)
local id = redis.call('INCR', P .. 'nextnode')
redis.call('SET', P .. 'lease:' .. id, ARGV[5], 'PX', ARGV[2])
redis.call('HSET', P .. 'node:' .. id, 'addresses', ARGV[3], 'load', ARGV[4], 'draining', '0', 'connections', ARGV[6])
redis.call('SADD', P .. 'nodes', id)
return id
)lua"},
    {"heartbeat", R"lua(
-- node, leaseMs, addresses, load, draining, instance, connections (per worker)
-- The lease is this process's only while it holds its instance (a Redis that lost its data
-- may have given the number to another node since).
if redis.call('GET', P .. 'lease:' .. ARGV[2]) ~= ARGV[7] then return 0 end
redis.call('PEXPIRE', P .. 'lease:' .. ARGV[2], ARGV[3])
redis.call('HSET', P .. 'node:' .. ARGV[2], 'addresses', ARGV[4], 'load', ARGV[5], 'draining', ARGV[6], 'connections', ARGV[8])
redis.call('SADD', P .. 'nodes', ARGV[2])
return 1
)lua"},
    {"reap", R"lua(
local reaped = 0
local live = {}
for _, n in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  if redis.call('EXISTS', P .. 'lease:' .. n) == 0 then
    for _, name in ipairs(redis.call('SMEMBERS', P .. 'noderooms:' .. n)) do drop(name) end
    for _, tok in ipairs(redis.call('SMEMBERS', P .. 'noderesumes:' .. n)) do redis.call('DEL', P .. 'resume:' .. tok) end
    redis.call('DEL', P .. 'noderooms:' .. n, P .. 'noderesumes:' .. n, P .. 'node:' .. n, P .. 'seated:' .. n)
    redis.call('SREM', P .. 'nodes', n)
    reaped = reaped + 1
  else
    table.insert(live, n)
    table.insert(live, redis.call('HGET', P .. 'node:' .. n, 'addresses') or '')
  end
end
return {reaped, live}
)lua"},
    {"place", R"lua(
-- node, worker, slack, maxConnections: where a room asked for there goes. That worker, unless
-- a worker of a live node that takes players, with a free connection slot, seats fewer
-- players by more than the slack: the one that seats the fewest.
local function count(text, i)
  local n = 0
  for v in string.gmatch(text or '', '[^,]+') do
    n = n + 1
    if n == i then return tonumber(v) or 0 end
  end
  return 0
end
local here = tonumber(redis.call('HGET', P .. 'seated:' .. ARGV[2], ARGV[3]) or '0')
local bestNode, bestWorker, best = ARGV[2], ARGV[3], here
for _, n in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  local rec = redis.call('HMGET', P .. 'node:' .. n, 'addresses', 'connections')
  if alive(n) and rec[1] then
    local w = 0
    for _ in string.gmatch(rec[1], '[^,]+') do
      local load = tonumber(redis.call('HGET', P .. 'seated:' .. n, tostring(w)) or '0')
      if load < best and count(rec[2], w + 1) < tonumber(ARGV[5]) then
        bestNode, bestWorker, best = n, tostring(w), load
      end
      w = w + 1
    end
  end
end
if here > best + tonumber(ARGV[4]) then return {bestNode, bestWorker} end
return {ARGV[2], ARGV[3]}
)lua"},
    {"addresses", R"lua(
-- node
return redis.call('HGET', P .. 'node:' .. ARGV[2], 'addresses') or ''
)lua"},
    {"drain", R"lua(
-- node, draining
redis.call('HSET', P .. 'node:' .. ARGV[2], 'draining', ARGV[3])
return 1
)lua"},
    {"seats", R"lua(
-- name
local h = redis.call('HMGET', P .. 'room:' .. ARGV[2], 'players', 'reserved')
if not h[1] then return 0 end
return tonumber(h[1]) + tonumber(h[2])
)lua"},
    {"resume_put", R"lua(
-- token, node, worker, user, room, id, actor: the place of a player a resume token takes back,
-- kept with its node's (a reaped node's go with it)
if redis.call('EXISTS', P .. 'lease:' .. ARGV[3]) == 0 then return 0 end
redis.call('HSET', P .. 'resume:' .. ARGV[2], 'node', ARGV[3], 'worker', ARGV[4], 'user', ARGV[5], 'room', ARGV[6],
           'id', ARGV[7], 'actor', ARGV[8])
redis.call('SADD', P .. 'noderesumes:' .. ARGV[3], ARGV[2])
return 1
)lua"},
    {"resume_forget", R"lua(
-- token
local node = redis.call('HGET', P .. 'resume:' .. ARGV[2], 'node')
if not node then return 0 end
redis.call('DEL', P .. 'resume:' .. ARGV[2])
redis.call('SREM', P .. 'noderesumes:' .. node, ARGV[2])
return 1
)lua"},
    {"resume_find", R"lua(
-- token: the place, on a node that holds its lease
local h = redis.call('HMGET', P .. 'resume:' .. ARGV[2], 'node', 'worker', 'user', 'room', 'id', 'actor')
if not h[1] or redis.call('EXISTS', P .. 'lease:' .. h[1]) == 0 then return {} end
return h
)lua"},
    {"counts", R"lua(
return {redis.call('SCARD', P .. 'rooms'), redis.call('ZCARD', P .. 'tokens')}
)lua"},
};

// Gives an empty string for a null reply or one of another type; `Load` takes that as its sign of
// failure.
std::string Sha1Hex(const redisReply* r) { return r && r->type == REDIS_REPLY_STRING ? std::string(r->str, r->len) : ""; }

// Reads a decimal number strictly: one character that is not a digit makes the whole result 0, so
// "12" gives 12 and both "12a" and "" give 0. Room ids and node numbers come from counters that
// start at 1, so for them 0 can stand for "none".
std::uint64_t ToU64(std::string_view s) {
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

/// A node's record of its workers: "host:port,host:port" (an empty host: the one clients reached).
std::vector<WorkerAddress> ParseAddresses(std::string_view text) {
  std::vector<WorkerAddress> list;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view one = text.substr(0, comma);
    // The last colon splits host from port, so a host that has colons itself stays whole.
    std::size_t colon = one.rfind(':');
    if (colon != std::string_view::npos) {
      list.push_back(WorkerAddress{std::string(one.substr(0, colon)), static_cast<std::uint16_t>(ToU64(one.substr(colon + 1)))});
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return list;
}

// Splits seconds into the whole and microsecond parts that hiredis wants: 1.5 becomes 1 s and
// 500000 us.
timeval Timeval(double seconds) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(seconds);
  tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
  return tv;
}

}  // namespace

// A copy of a hiredis reply that owns its data, so the original can be freed at once. Integers
// land in `integer`, strings, statuses and error messages in `text`, and arrays in `elements`.
struct RedisDirectory::Reply {
  enum class Type { Nil, Integer, String, Array, Error } type = Type::Nil;
  long long integer = 0;
  std::string text;
  std::vector<Reply> elements;

  static Reply From(const redisReply* r) {
    Reply out;
    // A null reply reads as `Nil`, the same as a script that returned false.
    if (!r) return out;
    switch (r->type) {
      case REDIS_REPLY_INTEGER: out.type = Type::Integer, out.integer = r->integer; break;
      case REDIS_REPLY_STRING:
      case REDIS_REPLY_STATUS: out.type = Type::String, out.text.assign(r->str, r->len); break;
      case REDIS_REPLY_ERROR: out.type = Type::Error, out.text.assign(r->str, r->len); break;
      case REDIS_REPLY_ARRAY:
        out.type = Type::Array;
        // Arrays are copied recursively: `reap` answers with a list inside a list.
        for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(From(r->element[i]));
        break;
      default: break;
    }
    return out;
  }
  // The text of one array element, or an empty string past the end, so callers can compare results
  // without checking the size first. An integer element has no text; read its `integer` instead.
  const std::string& At(std::size_t i) const {
    static const std::string kEmpty;
    return i < elements.size() ? elements[i].text : kEmpty;
  }
};

/// One thread's connection to Redis, with the scripts loaded.
struct RedisDirectory::Connection {
  // Null while closed. When `Open` or `Load` fails it is closed again, so after either returns a
  // non-null context also means that the scripts were loaded.
  redisContext* context = nullptr;
  std::map<std::string, std::string> sha;  // script name -> SHA1
  ~Connection() { Close(); }
  // Can be called repeatedly: the pointer is cleared after the free, and the destructor calls this
  // too.
  void Close() {
    if (context) redisFree(context);
    context = nullptr;
  }
  // Sends one command and waits for its reply, which the caller must free. Words go with explicit
  // lengths, so room names and user ids may hold spaces or zero bytes without being split or cut.
  // The result is null when the connection failed, and `context` must not be null on entry.
  redisReply* Command(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& w : words) {
      argv.push_back(w.data());
      lengths.push_back(w.size());
    }
    return static_cast<redisReply*>(redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  }
  // Replaces whatever connection there was. Logging in comes before selecting the database, as
  // Redis refuses other commands until then, and loading the scripts comes last. On failure
  // `error` says why and the connection is left closed.
  bool Open(const RedisSettings& s, std::string& error) {
    Close();
    // This timeout covers connecting; the one set below covers each later read and write.
    context = redisConnectWithTimeout(s.host.c_str(), s.port, Timeval(s.commandTimeout));
    if (!context || context->err) {
      error = context ? context->errstr : "out of memory";
      Close();
      return false;
    }
    redisSetTimeout(context, Timeval(s.commandTimeout));
    auto simple = [&](const std::vector<std::string>& words) {
      redisReply* r = Command(words);
      bool ok = r && r->type != REDIS_REPLY_ERROR;
      if (!ok) error = r ? std::string(r->str, r->len) : (context->err ? context->errstr : "no answer");
      if (r) freeReplyObject(r);
      return ok;
    };
    if (!s.password.empty() && !simple({"AUTH", s.password})) {
      error = "login refused: " + error;
      Close();
      return false;
    }
    if (s.database != 0 && !simple({"SELECT", std::to_string(s.database)})) {
      Close();
      return false;
    }
    return Load(error);
  }
  // Sends every script to Redis and keeps the digests it answers with, which `EVALSHA` needs. It
  // runs on each new connection, and again when Redis says that it no longer knows a script.
  bool Load(std::string& error) {
    sha.clear();
    for (const Script& script : kScripts) {
      redisReply* r = Command({"SCRIPT", "LOAD", std::string(kLibrary) + script.body});
      std::string hash = Sha1Hex(r);
      if (hash.empty()) error = r && r->type == REDIS_REPLY_ERROR ? std::string(r->str, r->len) : "no answer";
      if (r) freeReplyObject(r);
      if (hash.empty()) {
        // A half-filled digest map would make later calls send an empty digest, so the connection
        // is given up and the next use starts from `Open`.
        Close();
        return false;
      }
      sha[script.name] = hash;
    }
    return true;
  }
};

// Upper edges of the latency buckets, in seconds and ascending, as the binary search in `Record`
// needs. The 11 bounds make 12 buckets, the last for all that took longer than 0.25 s.
const std::vector<double>& RedisDirectory::LatencyBounds() {
  static const std::vector<double> bounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25};
  return bounds;
}

RedisDirectory::RedisDirectory(std::size_t workers, Limits limits, RedisSettings settings, Log log)
    : RoomDirectory(workers, limits), settings_(std::move(settings)), log_(std::move(log)) {
  // One more bucket than there are bounds: `Record` indexes past the last bound for the slowest
  // operations.
  counters_.latency.assign(LatencyBounds().size() + 1, 0);
  if (!log_) log_ = [](const std::string& event, const std::string& detail) {
    std::fprintf(stderr, "room directory: %s: %s\n", event.c_str(), detail.c_str());
  };
}

// Tells the node's thread to end and waits for it, since it uses the members. The thread sleeps at
// most 100 ms at a time, so a notification that comes just before it goes to sleep only delays the
// end by that much.
RedisDirectory::~RedisDirectory() {
  stop_ = true;
  queueReady_.notify_all();
  // There is no thread to join if `Start` was not called or failed.
  if (thread_.joinable()) thread_.join();
}

// Connects, registers the node and then starts its thread, in this order: the thread's first
// heartbeat sends the node number and instance that `Register` stores. On failure no thread runs
// and `error` names the step that failed.
bool RedisDirectory::Start(std::string& error) {
  auto& c = ThreadConnection();
  if (!c.Open(settings_, error)) {
    error = "cannot reach Redis at " + settings_.host + ":" + std::to_string(settings_.port) + ": " + error;
    return false;
  }
  // Set before the thread starts, because threads without a connection of their own are refused in
  // `Run` while this is false.
  reachable_ = true;
  if (!Register(c)) {
    error = "Redis at " + settings_.host + ":" + std::to_string(settings_.port) + " did not register this node";
    return false;
  }
  thread_ = std::thread([this] { NodeLoop(); });
  return true;
}

// Finds or makes the calling thread's connection. The lock covers the map alone; the connection is
// used without one, since no other thread is handed it. It lives behind a pointer, so the
// reference holds while other threads add theirs.
RedisDirectory::Connection& RedisDirectory::ThreadConnection() const {
  std::lock_guard lock(connectionsMutex_);
  auto& c = connections_[std::this_thread::get_id()];
  if (!c) c = std::make_unique<Connection>();
  return *c;
}

// Counts one operation and files its time under the first bound that is not below it. With these
// bounds 0.0003 s goes to bucket 2 (up to 0.0005), exactly 0.001 s to bucket 3, and 0.3 s to
// bucket 11, the last.
void RedisDirectory::Record(double seconds, bool ok) const {
  std::lock_guard lock(countersMutex_);
  ++counters_.operations;
  if (!ok) ++counters_.failures;
  const auto& bounds = LatencyBounds();
  std::size_t i = static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), seconds) - bounds.begin());
  ++counters_.latency[i];
  counters_.latencySum += seconds;
}

// Runs one script and waits for its answer. True means that Redis answered without an error; what
// the script decided is in `out`, so callers still have to check its type and value. False covers
// a Redis that is away as well as a script that failed. Do not call it with `placesMutex_` or
// `countersMutex_` held: it can block for the command timeout, and it locks the counters itself.
bool RedisDirectory::Run(const std::string& name, const std::vector<std::string>& args, Reply& out) const {
  // The node's thread may try to connect even while Redis is marked away; its heartbeat is what
  // finds Redis again.
  const bool nodeThread = std::this_thread::get_id() == thread_.get_id();
  Connection& c = ThreadConnection();
  if (!c.context) {
    // A worker does not wait for a Redis that the node's thread found away.
    if (!nodeThread && !reachable_.load()) {
      std::lock_guard lock(countersMutex_);
      ++counters_.refusedUnreachable;
      return false;
    }
    std::string error;
    if (!c.Open(settings_, error)) {
      reachable_ = false;
      Record(0, false);
      return false;
    }
  }
  // Timed from here, so a first connection does not count towards the latency, but a reconnection
  // inside the loop does.
  const auto t0 = Steady::now();
  // At most two tries: the second follows a reconnection or a reload of the scripts.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The "0" says that no key names follow, so all the words after it arrive in `ARGV`: the
    // prefix as `ARGV[1]` and the caller's first argument as `ARGV[2]`. The digest is looked up
    // anew on each try, as reconnecting reloads the map.
    std::vector<std::string> words{"EVALSHA", c.sha[name], "0", "scramble:" + settings_.region + ":"};
    words.insert(words.end(), args.begin(), args.end());
    redisReply* r = c.Command(words);
    if (!r) {
      // A connection that Redis closed (it restarted) is opened again once; a Redis that does
      // not answer is marked away, and workers stop asking it until the node's thread finds it.
      const bool timedOut = c.context && c.context->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK);
      // The check above reads the context's error, so closing comes after it.
      c.Close();
      std::string error;
      // A timeout is not tried again: the caller has already waited for the full command timeout.
      if (attempt == 0 && !timedOut && c.Open(settings_, error)) continue;
      reachable_ = false;
      Record(std::chrono::duration<double>(Steady::now() - t0).count(), false);
      return false;
    }
    out = Reply::From(r);
    freeReplyObject(r);
    if (out.type == Reply::Type::Error && out.text.rfind("NOSCRIPT", 0) == 0 && attempt == 0) {
      // Redis restarted and forgot the scripts.
      std::string error;
      if (!c.Load(error)) {
        reachable_ = false;
        Record(0, false);
        return false;
      }
      continue;
    }
    break;
  }
  // A script error leaves `reachable_` alone, since Redis did answer.
  const bool ok = out.type != Reply::Type::Error;
  Record(std::chrono::duration<double>(Steady::now() - t0).count(), ok);
  if (!ok) log_("script failed", name + ": " + out.text);
  return ok;
}

// Sends queued changes in one round trip and returns how many, counted from the front, are
// finished with. The caller puts the rest back. A script that fails for a reason of its own is
// logged and counts as finished, so one bad change does not hold up those behind it. If 40 of 256
// replies arrive before the connection breaks, the result is 40 and the last 216 go again. The
// batch must not be empty.
std::size_t RedisDirectory::RunBatch(const std::vector<Change>& batch) {
  Connection& c = ThreadConnection();
  std::string error;
  if (!c.context && !c.Open(settings_, error)) {
    reachable_ = false;
    return 0;
  }
  const auto t0 = Steady::now();
  const std::string prefix = "scramble:" + settings_.region + ":";
  for (const Change& change : batch) {
    std::vector<std::string> words{"EVALSHA", c.sha[change.script], "0", prefix};
    words.insert(words.end(), change.args.begin(), change.args.end());
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& w : words) {
      argv.push_back(w.data());
      lengths.push_back(w.size());
    }
    // Only adds the command to the output buffer; the first `redisGetReply` below sends them all.
    redisAppendCommandArgv(c.context, static_cast<int>(argv.size()), argv.data(), lengths.data());
  }
  std::size_t done = 0;
  bool reload = false;
  for (; done < batch.size(); ++done) {
    void* raw = nullptr;
    if (redisGetReply(c.context, &raw) != REDIS_OK || !raw) break;
    auto* r = static_cast<redisReply*>(raw);
    if (r->type == REDIS_REPLY_ERROR) {
      // Redis has lost the scripts. This change did not run, so the loop stops before counting it,
      // and it goes again with the rest after `Open` has loaded them.
      if (std::string_view(r->str, r->len).rfind("NOSCRIPT", 0) == 0) reload = true;
      log_("script failed", batch[done].script + ": " + std::string(r->str, r->len));
    }
    freeReplyObject(r);
    if (reload) break;
  }
  const double seconds = std::chrono::duration<double>(Steady::now() - t0).count();
  {
    std::lock_guard lock(countersMutex_);
    // `Record` adds the last one, so a batch of 256 counts as 256 operations.
    counters_.operations += batch.size() - 1;  // and one more below
  }
  if (done < batch.size()) {
    // The rest of the batch goes again (on a new connection: the replies still owed are lost).
    c.Close();
    if (reload) {
      if (!c.Open(settings_, error)) reachable_ = false;
    } else {
      // No reply at all, rather than lost scripts: Redis is marked away, and the queue waits until
      // a heartbeat gets through.
      reachable_ = false;
      std::lock_guard lock(countersMutex_);
      counters_.failures += batch.size() - done - 1;  // and one more below
    }
  }
  // The time is shared out over the batch: 256 changes in 0.0512 s are recorded as one sample of
  // 0.0002 s.
  Record(seconds / static_cast<double>(std::max<std::size_t>(batch.size(), 1)), done == batch.size());
  return done;
}

// Hands a change to the node's thread and returns without waiting for Redis. The queue is first
// in, first out, so a room's changes take effect in the order they were made. When it is full the
// oldest change makes way for the new one.
void RedisDirectory::Enqueue(std::string script, std::vector<std::string> args) {
  bool dropped = false;
  {
    std::lock_guard lock(queueMutex_);
    if (queue_.size() >= kMaxQueuedChanges) {
      queue_.pop_front();
      dropped = true;
    }
    queue_.push_back(Change{std::move(script), std::move(args)});
  }
  queueReady_.notify_one();
  // Counted after the queue's lock is released, so the two locks are not held together.
  if (dropped) {
    std::lock_guard lock(countersMutex_);
    ++counters_.dropped;
  }
}

// The workers' addresses as other nodes read them through `ParseAddresses`, for example
// "a.example:7001,a.example:7002". The position in the list is the worker's number, so every
// worker needs its entry, in order.
std::string RedisDirectory::AddressesText() const {
  std::string text;
  for (std::size_t w = 0; w < workers(); ++w) {
    WorkerAddress a = hostAddress(w, 0);
    // An empty host means "the one the client reached", which would be wrong for a client that is
    // on another node.
    if (a.host.empty()) a.host = settings_.publicHost;
    text += (w ? "," : "") + a.host + ":" + std::to_string(a.port);
  }
  return text;
}

// Connections per worker, in the same order as `AddressesText`. The `place` script picks a
// worker's number by position: in "12,0,7" worker 2 has 7.
std::string RedisDirectory::ConnectionsText() const {
  std::string text;
  for (std::size_t w = 0; w < workers(); ++w) text += (w ? "," : "") + std::to_string(connections(w));
  return text;
}

// Gets this node a new number and a lease. Used by `Start`, and by the node's thread once a lease
// is lost. If it fails, the old number and instance stay in place.
bool RedisDirectory::Register(Connection&) {
  std::uint32_t load = 0;
  for (std::size_t w = 0; w < workers(); ++w) load += connections(w);
  Reply r;
  // Redis takes the lifetime in whole milliseconds: 1.5 s is sent as "1500".
  const auto leaseMs = std::to_string(static_cast<long long>(settings_.leaseLifetime * 1000));
  // A fresh random value stored as the lease's content. Heartbeats send it back, which tells this
  // process's lease from one that another node got under the same number.
  std::string instance = RandomToken();
  if (!Run("register", {leaseMs, AddressesText(), std::to_string(load), instance, ConnectionsText()}, r) ||
      r.type != Reply::Type::Integer) {
    return false;
  }
  {
    std::lock_guard lock(placesMutex_);
    instance_ = std::move(instance);
  }
  node_ = static_cast<std::uint64_t>(r.integer);
  log_("node registered", "node " + std::to_string(node_.load()) + " at " + AddressesText());
  return true;
}

// The node's thread: sends queued changes, renews the lease, and does the region's housekeeping
// after each heartbeat that got through. Everything runs in this one thread, so changes and
// heartbeats do not overlap.
void RedisDirectory::NodeLoop() {
  auto lastRenewed = Steady::now();
  // Due at once, so the first pass skips the queue and beats; that also fetches the other nodes'
  // addresses early.
  auto nextBeat = Steady::now();
  bool lost = false;
  const auto renew = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(settings_.leaseRenew));
  const auto lifetime =
      std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(settings_.leaseLifetime));
  const std::string leaseMs = std::to_string(static_cast<long long>(settings_.leaseLifetime * 1000));
  bool wasDraining = false;
  while (!stop_) {
    // Queued changes, in order, many to a round trip; while Redis is away they wait. The lease
    // is renewed on time however long the queue is.
    while (Steady::now() < nextBeat && reachable_) {
      std::vector<Change> batch;
      {
        std::lock_guard lock(queueMutex_);
        while (!queue_.empty() && batch.size() < kChangesPerRoundTrip) {
          batch.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
      }
      if (batch.empty()) break;
      const std::size_t done = RunBatch(batch);
      if (done < batch.size()) {
        std::lock_guard lock(queueMutex_);
        // Pushed back from the last to the first unfinished one, which restores the order: with 2
        // of 5 done, changes 4, 3 and 2 go to the front in turn, and the queue starts 2, 3, 4.
        // They land ahead of anything queued meanwhile.
        for (std::size_t i = batch.size(); i-- > done;) queue_.push_front(std::move(batch[i]));
        break;
      }
    }
    const auto now = Steady::now();
    // A change of the draining flag brings the heartbeat forward, so other nodes stop placing
    // rooms here without waiting for the next one.
    if (now >= nextBeat || draining() != wasDraining) {
      // Set before the attempt, so a Redis that is away is tried once per renewal interval and not
      // on each pass.
      nextBeat = now + renew;
      wasDraining = draining();
      std::uint32_t load = 0;
      for (std::size_t w = 0; w < workers(); ++w) load += connections(w);
      Reply beat;
      // Read before `Run`, which clears the flag on failure. Comparing before and after logs a
      // loss or a return once, not at each beat.
      const bool wasReachable = reachable_.load();
      std::string instance;
      {
        std::lock_guard lock(placesMutex_);
        instance = instance_;
      }
      // `Run` returning true says only that Redis answered; the integer tells whether the lease is
      // still ours (1) or not (0).
      if (Run("heartbeat",
              {std::to_string(node_.load()), leaseMs, AddressesText(), std::to_string(load), wasDraining ? "1" : "0", instance,
               ConnectionsText()},
              beat)) {
        if (!wasReachable) log_("redis reachable again", "node " + std::to_string(node_.load()));
        reachable_ = true;
        if (beat.integer == 1) {
          lastRenewed = Steady::now();
          lost = false;
        } else {
          // The lease ended (cut off too long, or Redis lost its data): the old rooms are out
          // of the directory for good; the node starts over as a new one.
          {
            std::lock_guard lock(countersMutex_);
            ++counters_.leasesLost;
          }
          std::size_t dropped = 0;
          {
            std::lock_guard lock(queueMutex_);
            dropped = queue_.size();
            // These changes concern rooms of the old registration, which are out of the directory,
            // so they are discarded and counted as dropped.
            queue_.clear();
          }
          {
            std::lock_guard lock(countersMutex_);
            counters_.dropped += dropped;
          }
          log_("lease lost", "node " + std::to_string(node_.load()) + " registers again; its running rooms are no longer in the directory");
          Connection& c = ThreadConnection();
          // If this fails, the old number and instance remain, so the next heartbeat is refused as
          // well and registration is tried again then.
          lost = !Register(c);
          if (!lost) lastRenewed = Steady::now();
        }
        Reply reaped;
        // Any node may reap another whose lease ran out. The answer is a pair: the number of nodes
        // reaped, and a flat list of the live ones with their addresses (number, addresses,
        // number, addresses).
        if (Run("reap", {}, reaped) && reaped.elements.size() == 2) {
          if (reaped.elements[0].integer > 0) {
            log_("nodes reaped", std::to_string(reaped.elements[0].integer) + " node(s) without a lease: their rooms left the directory");
            std::lock_guard lock(countersMutex_);
            counters_.nodesReaped += static_cast<std::uint64_t>(reaped.elements[0].integer);
          }
          std::map<std::uint64_t, std::vector<WorkerAddress>> addresses;
          const auto& live = reaped.elements[1].elements;
          for (std::size_t i = 0; i + 1 < live.size(); i += 2) addresses[ToU64(live[i].text)] = ParseAddresses(live[i + 1].text);
          std::lock_guard lock(placesMutex_);
          // Replaced as a whole, so reaped nodes disappear from the map along with the update. It
          // is built before the lock is taken to keep the lock short.
          nodeAddresses_ = std::move(addresses);
        }
        Reply swept;
        // Returns the seats and names held by expired tokens, at most 256 a beat; a larger backlog
        // is worked off over the following ones.
        Run("sweep", {}, swept);
      } else if (wasReachable) {
        log_("redis unreachable", "creates and joins are refused until it answers; running rooms carry on");
      }
      // Judged by this node's own clock, as Redis cannot be asked. The `lost` flag keeps it to one
      // message until the lease is renewed.
      if (!lost && Steady::now() - lastRenewed > lifetime) {
        lost = true;
        log_("lease expired", "cut off from Redis longer than the lease: this node's rooms take no joins");
      }
    }
    std::unique_lock lock(queueMutex_);
    // Wakes for work that can be sent, or after 100 ms to look at the heartbeat time. A filled
    // queue does not count while Redis is away; otherwise the loop would spin without being able
    // to send.
    queueReady_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop_ || (!queue_.empty() && reachable_); });
  }
}

void RedisDirectory::SetDraining(bool draining) {
  // The local flag goes first: `Unavailable` and the heartbeat can use it even if Redis does not
  // get the message below.
  RoomDirectory::SetDraining(draining);
  Reply r;
  Run("drain", {std::to_string(node_.load()), draining ? "1" : "0"}, r);  // else the next heartbeat says it
}

// Gives the reason why rooms and joins are refused, or nothing when they are not. The base class's
// reasons come before Redis being away.
std::string RedisDirectory::Unavailable() const {
  if (auto why = RoomDirectory::Unavailable(); !why.empty()) return why;
  if (!reachable_) return "the region's room directory cannot be reached: no new rooms or joins for now";
  return {};
}

// Turns a worker number into a node and that node's own worker number; the reverse of `WorkerOf`.
// Numbers below `workers()` are this node's, higher ones index `remote_`. A number that was not
// given out yields a default `Place`.
RedisDirectory::Place RedisDirectory::PlaceOf(std::size_t worker) const {
  if (worker < workers()) return Place{node_.load(), worker};
  std::lock_guard lock(placesMutex_);
  return worker - workers() < remote_.size() ? remote_[worker - workers()] : Place{};
}

// Gives a worker anywhere in the region one number that the rest of the server can pass around.
// With 4 local workers, the first remote place seen becomes 4, the next new one 5, and seeing the
// first again gives 4 once more. These numbers have meaning in this process only, so Redis is sent
// node and worker instead.
std::size_t RedisDirectory::WorkerOf(std::uint64_t node, std::size_t worker) const {
  if (node == node_.load() && worker < workers()) return worker;
  std::lock_guard lock(placesMutex_);
  // The size before the push is the index the new place will have. `remote_` is only added to
  // here, so numbers given out earlier stay valid.
  auto [it, fresh] = remoteIndex_.try_emplace({node, worker}, remote_.size());
  if (fresh) remote_.push_back(Place{node, worker});
  return workers() + it->second;
}

// Where clients reach a worker of any node. For another node it looks in the addresses that the
// last heartbeat brought, then asks Redis. The result is a default address if Redis fails or the
// node has no such worker.
WorkerAddress RedisDirectory::address(std::size_t worker) const {
  if (worker < workers()) {
    WorkerAddress a = RoomDirectory::address(worker);
    if (a.host.empty()) a.host = settings_.publicHost;
    return a;
  }
  const Place place = PlaceOf(worker);
  {
    std::lock_guard lock(placesMutex_);
    auto it = nodeAddresses_.find(place.node);
    if (it != nodeAddresses_.end() && place.worker < it->second.size()) return it->second[place.worker];
  }
  // A node that registered since the last look: its record is read now.
  Reply r;
  // Called with the lock released, so a slow Redis does not hold up threads that find their
  // address in the map.
  if (!Run("addresses", {std::to_string(place.node)}, r)) return {};
  std::vector<WorkerAddress> list = ParseAddresses(r.text);
  std::lock_guard lock(placesMutex_);
  auto& known = nodeAddresses_[place.node];
  known = std::move(list);
  return place.worker < known.size() ? known[place.worker] : WorkerAddress{};
}

// Chooses the worker that a new room goes to, and falls back on the one asked for whenever Redis
// gives no usable answer. The script moves a room only for a difference above the slack: with a
// slack of 10 and 30 players here, a worker with 15 gets it (30 > 25), one with 22 does not (30 <
// 32).
std::size_t RedisDirectory::PlaceRoom(std::size_t worker) const {
  if (!Unavailable().empty()) return worker;
  const Place here = PlaceOf(worker);
  Reply r;
  if (!Run("place",
           {std::to_string(here.node), std::to_string(here.worker), std::to_string(limits().placementSlack),
            std::to_string(limits().maxConnectionsPerWorker)},
           r) ||
      r.elements.size() != 2) {
    return worker;
  }
  const std::uint64_t node = ToU64(r.At(0));
  if (node == 0) return worker;
  return WorkerOf(node, static_cast<std::size_t>(ToU64(r.At(1))));
}

// Enters a room under a name that must be free in the whole region; the script checks and writes
// in one step, so two nodes cannot both get it. The new room starts with one seat held, for its
// creator. `id` is written only when the result is `Added`.
RoomDirectory::AddResult RedisDirectory::AddRoom(const std::string& name, std::size_t worker, const std::string& appVersion,
                                                 bool open, bool visible, std::uint32_t maxPlayers, bool pending,
                                                 std::uint64_t& id) {
  if (!Unavailable().empty()) return AddResult::Unavailable;
  const Place place = PlaceOf(worker);
  Reply r;
  if (!Run("create",
           {name, std::to_string(place.node), std::to_string(place.worker), appVersion, open ? "1" : "0", visible ? "1" : "0",
            std::to_string(maxPlayers), pending ? "1" : "0", std::to_string(limits().maxRooms)},
           r) ||
      r.type != Reply::Type::Integer) {
    return AddResult::Unavailable;
  }
  if (r.integer == -1) return AddResult::NameTaken;
  if (r.integer == -2) return AddResult::TooManyRooms;
  // The script's remaining refusal, -3: the node that should host the room has no lease.
  if (r.integer < 0) return AddResult::Unavailable;
  id = static_cast<std::uint64_t>(r.integer);
  return AddResult::Added;
}

// Ends a room's pending state, which makes it eligible for joins and lists. It waits for the
// answer, as the caller has to know: false means that Redis failed or that the name no longer
// belongs to this id.
bool RedisDirectory::ActivateRoom(const std::string& name, std::uint64_t id, bool open, bool visible, std::uint32_t maxPlayers) {
  Reply r;
  return Run("activate", {name, std::to_string(id), open ? "1" : "0", visible ? "1" : "0", std::to_string(maxPlayers)}, r) &&
         r.integer == 1;
}

// Queued like the changes below. The id goes with the name so that a late removal cannot take out
// a newer room that was given the same name; the script then does nothing.
void RedisDirectory::RemoveRoom(const std::string& name, std::uint64_t id) { Enqueue("remove", {name, std::to_string(id)}); }

void RedisDirectory::SetFlags(const std::string& name, std::uint64_t id, bool open, bool visible) {
  Enqueue("flags", {name, std::to_string(id), open ? "1" : "0", visible ? "1" : "0"});
}

// Turns a held seat into a player: with 3 players and 1 held, the room has 4 and 0 after, so the
// total stays the same. If none is held, the player is still added. The worker's seated count
// rises too, which `PlaceRoom` compares.
void RedisDirectory::SeatTaken(const std::string& name, std::uint64_t id) { Enqueue("taken", {name, std::to_string(id)}); }

// Takes off one player and may make a full room joinable again. The script ignores it for a room
// that has no players left, so the count cannot fall below zero.
void RedisDirectory::SeatFreed(const std::string& name, std::uint64_t id) { Enqueue("freed", {name, std::to_string(id)}); }

// A name that was free when the script looked. It is not held, so the `AddRoom` that follows can
// still answer `NameTaken`.
std::string RedisDirectory::NewRoomName() {
  Reply r;
  if (Run("newname", {}, r) && r.type == Reply::Type::String) return r.text;
  // Unreachable: the create that follows is refused anyway.
  return "room-" + RandomToken().substr(0, 12);
}

// Holds a seat in the oldest joinable room of this version, on any node, which is why the worker
// passed in does not matter. The check and the hold are one script, so two joins cannot get the
// same last seat. The hold ends through `SeatTaken`, `Release` or the expiry of its token.
std::optional<RoomDirectory::Found> RedisDirectory::ReserveRandomSeat(const std::string& appVersion, std::size_t) {
  if (!Unavailable().empty()) return std::nullopt;
  Reply r;
  // A script that found no room answers `Nil`, not an array.
  if (!Run("join", {appVersion, std::to_string(kJoinScan)}, r) || r.type != Reply::Type::Array || r.elements.size() != 4) {
    return std::nullopt;
  }
  return Found{r.At(0), ToU64(r.At(1)), WorkerOf(ToU64(r.At(2)), static_cast<std::size_t>(ToU64(r.At(3))))};
}

// Holds a seat in the room with this name, even one that is not listed. A room of another version,
// or one still pending, counts as `NoSuchRoom`. `found` is written only for `Reserved`.
RoomDirectory::NamedSeat RedisDirectory::ReserveNamedSeat(const std::string& name, const std::string& appVersion,
                                                         std::size_t, Found& found) {
  if (!Unavailable().empty()) return NamedSeat::Closed;
  Reply r;
  // A Redis that fails is reported as `Closed`, since `NoSuchRoom` would claim something that is
  // not known.
  if (!Run("named", {name, appVersion}, r)) return NamedSeat::Closed;
  const std::string& result = r.At(0);
  if (result == "none") return NamedSeat::NoSuchRoom;
  if (result == "closed") return NamedSeat::Closed;
  if (result == "full") return NamedSeat::Full;
  if (result != "ok") return NamedSeat::Closed;
  found = Found{name, ToU64(r.At(1)), WorkerOf(ToU64(r.At(2)), static_cast<std::size_t>(ToU64(r.At(3))))};
  return NamedSeat::Reserved;
}

// Lists up to `max` visible rooms of the version, oldest first. The script looks at no more than 2
// * max + 1 names and skips those on nodes without a lease, so the list can come out short while
// dead nodes wait to be reaped. It is empty when Redis fails.
std::vector<ListedRoom> RedisDirectory::List(const std::string& appVersion, std::size_t max) const {
  std::vector<ListedRoom> out;
  Reply r;
  if (!Run("list", {appVersion, std::to_string(max)}, r)) return out;
  // Four elements per room: name, players, maximum and open flag. The bound leaves out an
  // incomplete last group.
  for (std::size_t i = 0; i + 3 < r.elements.size(); i += 4) {
    out.push_back(ListedRoom{r.At(i), static_cast<std::uint32_t>(ToU64(r.At(i + 1))),
                             static_cast<std::uint32_t>(ToU64(r.At(i + 2))), r.At(i + 3) == "1"});
  }
  return out;
}

// Stores a reservation under a new token that a client can take to another worker. The room's or
// seat's hold passes to the token; if none can be issued the hold is given back and the result is
// empty.
std::optional<std::string> RedisDirectory::Issue(Reservation reservation, std::size_t issuerWorker, ConnectionId issuer) {
  std::string token = RandomToken();
  const Place place = PlaceOf(reservation.worker);
  // Names one connection in the whole region, such as "3:1:42" for node 3, worker 1, connection
  // 42. The script keeps one token per issuer: asking again cancels the earlier token and frees
  // what it held.
  const std::string issuerKey =
      std::to_string(node_.load()) + ":" + std::to_string(issuerWorker) + ":" + std::to_string(issuer);
  Reply r;
  const auto lifetimeMs = std::to_string(static_cast<long long>(limits().tokenLifetime * 1000));
  if (!Run("issue",
           {token, reservation.kind == Reservation::Kind::Name ? "name" : "seat", reservation.room,
            std::to_string(reservation.roomId), std::to_string(place.node), std::to_string(place.worker), reservation.userId,
            reservation.inLobby ? "1" : "0", lifetimeMs, issuerKey, std::to_string(limits().maxReservations)},
           r) ||
      r.integer != 1) {
    // An integer reply of 0 means that there were too many tokens and the script has already
    // released the hold. With any other outcome that cannot be assumed, so the release is queued
    // here.
    if (r.type != Reply::Type::Integer) Release(reservation);
    return std::nullopt;
  }
  return token;
}

// Uses up a token and hands back its reservation. The script deletes the token in the step that
// accepts it, so it works once. A token shown to the wrong worker or by the wrong user is refused
// but kept. `out` is written only for `Ok`, and a Redis that fails looks like `Unknown`.
RoomDirectory::RedeemResult RedisDirectory::Redeem(std::string_view token, std::size_t worker, std::string_view userId,
                                                   double now, Reservation& out) {
  if (token.size() > kMaxRedirectTokenBytes) return RedeemResult::Unknown;
  Reply r;
  if (!Run("redeem", {std::string(token), std::to_string(node_.load()), std::to_string(worker), std::string(userId)}, r)) {
    return RedeemResult::Unknown;
  }
  const std::string& result = r.At(0);
  if (result == "expired") return RedeemResult::Expired;
  if (result == "other_worker") return RedeemResult::OtherWorker;
  if (result == "other_user") return RedeemResult::OtherUser;
  if (result != "ok") return RedeemResult::Unknown;
  out.kind = r.At(1) == "name" ? Reservation::Kind::Name : Reservation::Kind::Seat;
  out.room = r.At(2);
  out.roomId = ToU64(r.At(3));
  out.worker = worker;
  out.userId = std::string(userId);
  out.inLobby = r.At(4) == "1";
  // Expiry was tested on Redis's clock. From here the reservation is held locally, so its time
  // starts again on the caller's clock.
  out.expires = now + limits().tokenLifetime;
  return RedeemResult::Ok;
}

// Gives back a hold. For a name the script removes the room if it is still pending; for a seat it
// takes one off the held count, not below zero. A different id under the same name makes it do
// nothing.
void RedisDirectory::Release(const Reservation& reservation) {
  Enqueue("release",
          {reservation.kind == Reservation::Kind::Name ? "name" : "seat", reservation.room, std::to_string(reservation.roomId)});
}

// Records where a player can be resumed, as node and worker, so that any node can find it. Being
// queued, it may become visible to `FindResume` a little later.
void RedisDirectory::PublishResume(const std::string& token, const ResumePlace& place) {
  const Place at = PlaceOf(place.worker);
  Enqueue("resume_put", {token, std::to_string(at.node), std::to_string(at.worker), place.userId, place.room,
                         std::to_string(place.roomId), std::to_string(place.actor)});
}

// Goes through the same queue as `PublishResume`, so a token published and then forgotten is
// handled in that order.
void RedisDirectory::ForgetResume(const std::string& token) { Enqueue("resume_forget", {token}); }

// Looks up a resume token without using it up. The result is empty for an unknown token, for a
// place on a node without a lease, and when Redis fails.
std::optional<RoomDirectory::ResumePlace> RedisDirectory::FindResume(std::string_view token) const {
  if (token.empty() || token.size() > kMaxRedirectTokenBytes) return std::nullopt;
  Reply r;
  if (!Run("resume_find", {std::string(token)}, r) || r.elements.size() != 6) return std::nullopt;
  ResumePlace place;
  place.worker = WorkerOf(ToU64(r.At(0)), static_cast<std::size_t>(ToU64(r.At(1))));
  place.userId = r.At(2);
  place.room = r.At(3);
  place.roomId = ToU64(r.At(4));
  // Read as a signed number, since `ToU64` would turn "-1" into 0.
  place.actor = static_cast<std::int32_t>(std::strtol(r.At(5).c_str(), nullptr, 10));
  return place;
}

// Rooms in the whole region, pending ones included, not just this node's. A failure also gives 0.
std::size_t RedisDirectory::roomCount() const {
  Reply r;
  return Run("counts", {}, r) && r.elements.size() == 2 ? static_cast<std::size_t>(r.elements[0].integer) : 0;
}

// Region-wide like `roomCount`. Expired tokens count until they are redeemed, replaced or swept.
std::size_t RedisDirectory::outstandingTokens() const {
  Reply r;
  return Run("counts", {}, r) && r.elements.size() == 2 ? static_cast<std::size_t>(r.elements[1].integer) : 0;
}

// Players plus held seats, so 3 players and 1 hold give 4. It is 0 for an unknown room and when
// Redis fails.
std::uint32_t RedisDirectory::SeatsOf(const std::string& name) const {
  Reply r;
  return Run("seats", {name}, r) ? static_cast<std::uint32_t>(r.integer) : 0;
}

// A snapshot of the counters, with the queue's present length added. The two locks are taken one
// after the other, so the length may be slightly older than the rest.
RedisDirectory::Counters RedisDirectory::counters() const {
  std::size_t queued = 0;
  {
    std::lock_guard lock(queueMutex_);
    queued = queue_.size();
  }
  std::lock_guard lock(countersMutex_);
  Counters c = counters_;
  c.queued = queued;
  return c;
}

}  // namespace scramble::net
