#pragma once
// One blocking connection to Redis (hiredis) with short timeouts, for the node's loop: a
// command either answers quickly or the link counts as broken, and the caller carries on
// without the directory. Scripts run by their SHA1 and are sent whole only when Redis does
// not know them (after a restart).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace flipstick::server {

// Where Redis is: "redis://[:PASSWORD@]HOST[:PORT][/DB]" or "HOST:PORT".
struct RedisAddress {
  std::string host;
  uint16_t port = 6379;
  std::string password;
  int database = 0;

  static std::optional<RedisAddress> Parse(const std::string& url, std::string& error);
  std::string Text() const;  // for logs: never the password
};

// A Redis reply, flattened to what the directory reads.
struct RedisReply {
  enum class Kind { Nil, Integer, String, Array, Error } kind = Kind::Nil;
  long long integer = 0;
  std::string text;  // String, Error (and Status)
  std::vector<RedisReply> elements;

  bool nil() const { return kind == Kind::Nil; }
};

struct RedisScript {
  std::string source;
  std::string sha1;  // filled on the first load
};

class RedisLink {
 public:
  explicit RedisLink(RedisAddress address, int timeoutMs = 500);
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Connects (again), authenticates and selects the database; false with `error` set.
  bool Connect(std::string& error);
  bool connected() const { return context_ != nullptr; }
  void Close();

  // A command; nothing when the link broke (then it is closed and `lastError` says why). An
  // error reply from Redis is a reply, not a broken link.
  std::optional<RedisReply> Command(const std::vector<std::string>& arguments);
  std::optional<RedisReply> Run(RedisScript& script, const std::vector<std::string>& arguments);

  const std::string& lastError() const { return lastError_; }
  uint64_t roundTrips() const { return roundTrips_; }
  const RedisAddress& address() const { return address_; }

 private:
  RedisAddress address_;
  int timeoutMs_;
  redisContext* context_ = nullptr;
  std::string lastError_;
  uint64_t roundTrips_ = 0;
};

}  // namespace flipstick::server
