/*
 * Keeps two views of this node's rooms: a local directory, and the shared one in Redis that
 * scripts read and change. Script calls pass through Run, which returns nothing when the link is
 * down, breaks or Redis refuses, and each caller picks its own answer for that case. Other nodes
 * count this one as live only while Register keeps its entry fresh; Heartbeat does that, or
 * reconnects and republishes from the local view. A room matched through Redis comes back with a
 * ticket, which TakePlace later trades for the held place.
 */
#include "server/directory/cluster_directory.h"

#include <cstdio>

#include "server/directory/directory_keys.h"
#include "server/directory/directory_scripts.h"

namespace flipstick::server {

namespace {

std::string Flag(bool value) { return value ? "1" : "0"; }

// Truncates to the whole milliseconds that Redis expiry commands take: 3.0 becomes 3000, and
// anything under a millisecond becomes 0.
long long Milliseconds(double seconds) { return static_cast<long long>(seconds * 1000.0); }

// Guards the element reads that follow it: a missing reply, a null script result and a short array
// all fail here.
bool IsArray(const std::optional<RedisReply>& reply, size_t size) {
  return reply && reply->kind == RedisReply::Kind::Array && reply->elements.size() >= size;
}

// A room of this node, matched here while Redis is away: no place is held.
std::optional<Placement> Local(const std::optional<RoomListing>& room) {
  if (!room) return std::nullopt;
  return Placement{*room, ""};
}

}  // namespace

ClusterDirectory::ClusterDirectory(RedisAddress redis, ClusterOptions options, Log log)
    : options_(std::move(options)), log_(std::move(log)), link_(std::move(redis)), random_(std::random_device{}()) {
  // The sources must be set before Register below, which already runs the heartbeat script.
  scripts_.publish.source = directory_scripts::Publish();
  scripts_.withdraw.source = directory_scripts::Withdraw();
  scripts_.find.source = directory_scripts::Find();
  scripts_.findNamed.source = directory_scripts::FindNamed();
  scripts_.take.source = directory_scripts::Take();
  scripts_.claimName.source = directory_scripts::ClaimName();
  scripts_.heartbeat.source = directory_scripts::Heartbeat();
  scripts_.leave.source = directory_scripts::Leave();
  scripts_.placeNode.source = directory_scripts::PlaceNode();
  std::string error;
  if (link_.Connect(error) && Register(0, 0)) {
    log_("node " + options_.node + " joined the room directory at " + link_.address().Text());
  } else {
    // When Connect succeeded but Register failed, error is empty and the link's own last error is
    // shown.
    log_("warning: Redis at " + link_.address().Text() + " does not answer (" + (error.empty() ? link_.lastError() : error) +
         "): this node runs alone, offering its rooms to no other node, until it does");
  }
}

ClusterDirectory::~ClusterDirectory() {
  // Offline, nothing is sent: the entry then expires in Redis, and another node's heartbeat clears
  // the rooms.
  if (online()) Run(scripts_.leave, {options_.node});
}

std::optional<RedisReply> ClusterDirectory::Run(RedisScript& script, const std::vector<std::string>& arguments) {
  // Never connects by itself; only the constructor and Heartbeat do, so requests during an outage
  // return at once.
  if (!online()) return std::nullopt;
  std::optional<RedisReply> reply = link_.Run(script, arguments);
  if (!reply) {
    log_("warning: lost Redis at " + link_.address().Text() + " (" + link_.lastError() +
         "): rooms keep running here, offered to no other node until it is back");
    return std::nullopt;
  }
  if (reply->kind == RedisReply::Kind::Error) {
    // A script fault or a Redis refusal (out of memory, read-only replica): this request is
    // served here alone, the link stays.
    log_("warning: the room directory in Redis refused a request: " + reply->text);
    return std::nullopt;
  }
  return reply;
}

// Writes this node's entry and restarts its expiry. The same script clears dead nodes and returns
// how many nodes and rooms went, which is why two elements are expected.
bool ClusterDirectory::Register(size_t peers, size_t rooms) {
  const std::optional<RedisReply> reply =
      Run(scripts_.heartbeat, {options_.node, options_.address, std::to_string(options_.capacity), std::to_string(peers),
                               std::to_string(rooms), std::to_string(Milliseconds(options_.expirySeconds))});
  if (!IsArray(reply, 2)) return false;
  if (reply->elements[0].integer > 0)
    log_("cleared " + std::to_string(reply->elements[0].integer) + " expired node(s) and their " +
         std::to_string(reply->elements[1].integer) + " room(s) from the directory");
  return true;
}

void ClusterDirectory::Heartbeat(size_t peers, size_t rooms) {
  // If this renewal loses the link, the reconnect waits for the next heartbeat.
  if (online()) {
    Register(peers, rooms);
    return;
  }
  std::string error;
  // The node entry has to exist before the rooms are published, because searches skip rooms whose
  // node is not alive.
  if (!link_.Connect(error) || !Register(peers, rooms)) return;
  // Redis may have restarted empty, or cleared this node while it was away: publish anew.
  for (const auto& [name, listing] : local_.rooms()) PublishShared(listing);
  log_("node " + options_.node + " rejoined the room directory at " + link_.address().Text() + " with " +
       std::to_string(local_.rooms().size()) + " room(s)");
}

// ---------------------------------------------------------------- this node's rooms

void ClusterDirectory::Publish(const RoomListing& listing) {
  // The local copy is stored whatever Redis answers, so the room can be matched during an outage
  // and republished after it.
  local_.Publish(listing);
  PublishShared(listing);
}

void ClusterDirectory::PublishShared(const RoomListing& listing) {
  std::vector<std::string> arguments = {listing.name,
                                        options_.node,
                                        options_.address,
                                        listing.gameVersion,
                                        std::to_string(listing.maxPlayers),
                                        std::to_string(listing.players),
                                        Flag(listing.open),
                                        Flag(listing.visible)};
  const std::vector<std::string> keys = directory_keys::IndexKeys(listing);
  // Each list is preceded by its length because the script finds everything by position: with 4
  // index keys, the property count lands in ARGV[14].
  arguments.push_back(std::to_string(keys.size()));
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  arguments.push_back(std::to_string(listing.lobbyProperties.size()));
  for (const auto& [name, value] : listing.lobbyProperties) {
    arguments.push_back(directory_keys::PropertyField(name));
    arguments.push_back(directory_keys::EncodeValue(value));
  }
  const std::optional<RedisReply> reply = Run(scripts_.publish, arguments);
  // Only -1 is a name conflict. A 0 means the room is stored but not listed, for example because
  // it is full or closed, and needs no message.
  if (reply && reply->integer < 0) log_("room " + listing.name + " is not offered: another node has a room of that name");
}

void ClusterDirectory::Withdraw(const std::string& name) {
  // Removed locally first, so a later rejoin does not publish the room again even if Redis misses
  // this withdrawal.
  local_.Withdraw(name);
  Run(scripts_.withdraw, {name, options_.node});
}

// A valid ticket cancels out its own hold. With 4 places, 3 players and this joiner's hold, 4 are
// taken; less the hold that is 3, so the peer enters and the script raises the player count.
// Without the ticket it would be refused.
bool ClusterDirectory::TakePlace(const std::string& room, const std::string& ticket) {
  const std::optional<RedisReply> reply = Run(scripts_.take, {room, ticket});
  return !reply || reply->integer == 1;  // without Redis only this node's own count decides
}

bool ClusterDirectory::ClaimName(const std::string& name) {
  // No answer counts as yes, so nodes cut off from Redis can pick the same name; PublishShared
  // later reports the one that is not offered.
  const std::optional<RedisReply> reply = Run(scripts_.claimName, {name, options_.node});
  return !reply || reply->integer == 1;
}

// ---------------------------------------------------------------- finding rooms and nodes

std::optional<RoomListing> ClusterDirectory::FindRandom(const std::string& gameVersion,
                                                        const net::JoinRandomRoom& request) {
  return local_.FindRandom(gameVersion, request);
}

std::optional<RoomListing> ClusterDirectory::Find(const std::string& name) const { return local_.Find(name); }

std::optional<Placement> ClusterDirectory::ChooseRoom(const std::string& gameVersion, const net::JoinRandomRoom& request,
                                                      bool anyNode, const std::string& /*here*/) {
  if (!online()) return Local(local_.FindRandom(gameVersion, request));
  const std::string ticket = NewTicket();
  // The order is the script's contract: eleven fixed values, then field and value pairs read from
  // ARGV[12] on. The mode travels as its number, which the Lua compares with 0 and 1, so
  // renumbering the enum changes the matching.
  std::vector<std::string> arguments = {directory_keys::RequestIndexKey(gameVersion, request),
                                        directory_keys::CursorKey(gameVersion, request),
                                        std::to_string(static_cast<int>(request.mode)),
                                        gameVersion,
                                        std::to_string(request.maxPlayers),
                                        options_.node,
                                        Flag(anyNode),
                                        ticket,
                                        std::to_string(Milliseconds(options_.holdSeconds)),
                                        std::to_string(random_() >> 12),  // fits a Lua number exactly
                                        std::to_string(request.expected.size())};
  for (const auto& [name, value] : request.expected) {
    arguments.push_back(directory_keys::PropertyField(name));
    arguments.push_back(directory_keys::EncodeValue(value));
  }
  const std::optional<RedisReply> reply = Run(scripts_.find, arguments);
  if (!reply) return Local(local_.FindRandom(gameVersion, request));  // Redis went away just now
  // Redis answered but nothing fits, so there is no fallback to the local rooms here.
  if (!IsArray(reply, 3)) return std::nullopt;
  RoomListing room;
  room.name = reply->elements[0].text;
  // The listing's node field carries an address, not the id the script returns first.
  room.node = reply->elements[1].text == options_.node ? options_.address : reply->elements[2].text;
  return Placement{room, ticket};
}

std::optional<Placement> ClusterDirectory::ChooseNamedRoom(const std::string& name, const std::string& gameVersion,
                                                           const std::string& /*here*/, net::Reason& why) {
  // Stands for each failure without a status of its own: no answer, a version mismatch or an owner
  // that is no longer alive.
  why = net::Reason::RoomNotFound;
  const std::string ticket = NewTicket();
  const std::optional<RedisReply> reply =
      Run(scripts_.findNamed, {name, gameVersion, ticket, std::to_string(Milliseconds(options_.holdSeconds))});
  if (!IsArray(reply, 1)) return std::nullopt;
  const std::string& status = reply->elements[0].text;
  if (status == "closed") why = net::Reason::RoomClosed;
  if (status == "full") why = net::Reason::RoomFull;
  // A room this node no longer has (its entry outlived it) is not somewhere else either.
  if (status != "ok" || reply->elements.size() < 3 || reply->elements[1].text == options_.node) return std::nullopt;
  RoomListing room;
  room.name = name;
  room.node = reply->elements[2].text;
  return Placement{room, ticket};
}

// Empty means no other node is suggested: this one is the least loaded, all are full, or Redis
// gave no answer. The script adds one player's share to the chosen node, 1/4000 at the default
// capacity, so a burst between heartbeats spreads out.
std::string ClusterDirectory::NodeForNewRoom() {
  const std::optional<RedisReply> reply = Run(scripts_.placeNode, {});
  if (!IsArray(reply, 2) || reply->elements[0].text == options_.node) return {};
  return reply->elements[1].text;
}

// Two 64-bit draws make 32 hex digits, and the buffer's last byte holds the terminator. Tickets
// are members of a room's sorted set, so a repeat would overwrite another joiner's hold.
std::string ClusterDirectory::NewTicket() {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                static_cast<unsigned long long>(random_()));
  return text;
}

}  // namespace flipstick::server
