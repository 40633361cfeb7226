/*
 * Turns a Redis address into a blocking hiredis connection and runs commands and Lua scripts over
 * it. Connect opens the context, then authenticates and picks the database through Command, the
 * same path Run uses for scripts. Command copies each reply into a RedisReply, so no hiredis
 * memory reaches the caller. Once a command gets no reply the context is closed, and later
 * commands fail with "not connected" until Connect is called again.
 */
#include "server/directory/redis_link.h"

#include <sys/time.h>

#include <hiredis/hiredis.h>

namespace flipstick::server {

namespace {

// Copies a reply and, by recursion, its nested arrays; the caller still has to free the original.
// Nil and reply types not listed here come out as Kind::Nil.
RedisReply Convert(const redisReply* reply) {
  RedisReply out;
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::Integer;
      out.integer = reply->integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::String;
      // Copied by length, so text holding zero bytes arrives whole.
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ERROR:
      out.kind = RedisReply::Kind::Error;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::Array;
      for (size_t i = 0; i < reply->elements; ++i) out.elements.push_back(Convert(reply->element[i]));
      break;
    default: break;
  }
  return out;
}

bool ParsePort(const std::string& text, uint16_t& port) {
  // Five digits at most keeps std::stoul from overflowing; "65536" gets past this line and is
  // refused by the range check below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::stoul(text);
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::optional<RedisAddress> RedisAddress::Parse(const std::string& url, std::string& error) {
  RedisAddress address;
  std::string rest = url;
  if (rest.rfind("redis://", 0) == 0) rest = rest.substr(8);
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    std::string credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const size_t colon = credentials.find(':');  // "user:password" or ":password"
    // The user name is dropped, since Connect sends AUTH with the password alone. Splitting at the
    // first colon lets the password contain more of them.
    address.password = colon == std::string::npos ? credentials : credentials.substr(colon + 1);
  }
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty()) {
      // Four digits at most keeps std::stoi in range. A bare trailing slash never gets here and
      // leaves database 0.
      if (db.size() > 4 || db.find_first_not_of("0123456789") != std::string::npos) {
        error = "the Redis database must be a number";
        return std::nullopt;
      }
      address.database = std::stoi(db);
    }
  }
  const size_t colon = rest.rfind(':');
  address.host = colon == std::string::npos ? rest : rest.substr(0, colon);
  // Without a colon the default port 6379 stays; "host:" with nothing after it is an error.
  if (colon != std::string::npos && !ParsePort(rest.substr(colon + 1), address.port)) {
    error = "not a port in the Redis address: " + rest.substr(colon + 1);
    return std::nullopt;
  }
  if (address.host.empty()) {
    error = "no host in the Redis address";
    return std::nullopt;
  }
  return address;
}

std::string RedisAddress::Text() const {
  return "redis://" + std::string(password.empty() ? "" : "***@") + host + ":" + std::to_string(port) +
         (database ? "/" + std::to_string(database) : "");
}

RedisLink::RedisLink(RedisAddress address, int timeoutMs) : address_(std::move(address)), timeoutMs_(timeoutMs) {}

RedisLink::~RedisLink() { Close(); }

void RedisLink::Close() {
  if (context_) redisFree(context_);
  context_ = nullptr;
}

bool RedisLink::Connect(std::string& error) {
  Close();
  // Milliseconds split into whole seconds and microseconds: 1500 becomes 1 s and 500000 us.
  const timeval timeout{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
  context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout);
  // hiredis reports a failed connect through a context with err set, which still has to be freed;
  // the message is copied out before Close frees it.
  if (!context_ || context_->err) {
    error = context_ ? context_->errstr : "out of memory";
    Close();
    return false;
  }
  // The timeout given above covers connecting only; this one bounds the reads and writes of later
  // commands.
  redisSetTimeout(context_, timeout);
  std::optional<RedisReply> reply;
  if (!address_.password.empty()) {
    reply = Command({"AUTH", address_.password});
    if (!reply || reply->kind == RedisReply::Kind::Error) {
      error = reply ? "Redis refused the password" : lastError_;
      Close();
      return false;
    }
  }
  // A new connection starts on database 0, so only another one needs a SELECT.
  if (address_.database != 0) {
    reply = Command({"SELECT", std::to_string(address_.database)});
    if (!reply || reply->kind == RedisReply::Kind::Error) {
      error = reply ? reply->text : lastError_;
      Close();
      return false;
    }
  }
  return true;
}

std::optional<RedisReply> RedisLink::Command(const std::vector<std::string>& arguments) {
  if (!context_) {
    lastError_ = "not connected";
    return std::nullopt;
  }
  std::vector<const char*> pointers;
  std::vector<size_t> lengths;
  for (const std::string& a : arguments) {
    // These pointers borrow from `arguments`, which outlives the blocking call. Explicit lengths
    // let an argument hold any bytes.
    pointers.push_back(a.data());
    lengths.push_back(a.size());
  }
  // Counted before sending, so failed commands count too, as do AUTH, SELECT and SCRIPT LOAD.
  ++roundTrips_;
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(arguments.size()), pointers.data(), lengths.data()));
  if (!reply) {
    // errstr belongs to the context, so it is saved before Close.
    lastError_ = context_->err ? context_->errstr : "no reply";
    Close();
    return std::nullopt;
  }
  RedisReply out = Convert(reply);
  freeReplyObject(reply);
  return out;
}

std::optional<RedisReply> RedisLink::Run(RedisScript& script, const std::vector<std::string>& arguments) {
  // Every directory script takes its keys from its arguments: 0 declared keys.
  std::vector<std::string> call = {"EVALSHA", script.sha1, "0"};
  call.insert(call.end(), arguments.begin(), arguments.end());
  if (!script.sha1.empty()) {
    std::optional<RedisReply> reply = Command(call);
    // Only NOSCRIPT goes on to loading. It means the script did not run, so running it again below
    // cannot apply it twice; a broken link or another error goes straight back.
    if (!reply || reply->kind != RedisReply::Kind::Error || reply->text.rfind("NOSCRIPT", 0) != 0) return reply;
  }
  // Unknown to this Redis (first use, or it restarted): load it, then run it.
  std::optional<RedisReply> loaded = Command({"SCRIPT", "LOAD", script.source});
  if (!loaded) return std::nullopt;
  if (loaded->kind != RedisReply::Kind::String) return loaded;  // the script's own error
  // Kept in the caller's script, so its next Run starts with EVALSHA. The call built above still
  // holds the old hash and is updated too.
  script.sha1 = loaded->text;
  call[1] = script.sha1;
  return Command(call);
}

}  // namespace flipstick::server
