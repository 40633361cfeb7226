/*
 * Takes a client from no connection into a room, mostly through callbacks. OnCreate subscribes to
 * room events and installs the link, OnStart fixes the room size and mode key, and OnFrame asks
 * for the connection. From there OnConnectedToServer leads to a random join, and a failed join to
 * LookAgain or a new room. The request flags keep the per-frame code from asking twice.
 */
#include "online/matchmaking.h"

#include <algorithm>

#include "core/preference_keys.h"
#include "core/random.h"
#include "online/scene_room_link.h"
#include "platform/content/component_types.h"
#include "platform/log/log.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
constexpr int kLargestRoom = 255;  // the service's room size is one byte
}

// A stored 0 gives 2 and 300 gives 255, so the later casts to uint8_t lose nothing.
int ChosenRoomSize(int stored) { return std::clamp(stored, 2, kLargestRoom); }

std::string ModeKey(int typeGame, int sizeRoom) {
  return "KestravoTypeGame" + std::to_string(typeGame) + "SizeRoom" + std::to_string(sizeRoom);
}

std::string GameVersion(int version, int buildIndex) {
  return std::to_string(version) + "." + std::to_string(buildIndex);
}

Matchmaking::Matchmaking() = default;
Matchmaking::~Matchmaking() = default;

void Matchmaking::Describe(TypeBuilder<Matchmaking>& t) {
  t.Field("autoConnect", &Matchmaking::autoConnect)
      .Field("version", &Matchmaking::version)
      .Field("lookAgainSeconds", &Matchmaking::lookAgainSeconds);
}

void Matchmaking::OnCreate() {
  room_ = RoomScene::Of(engine());
  if (!room_) return;
  room_->Listen(*this, *this);
  link_ = std::make_unique<SceneRoomLink>(*room_);
  RoomLink::Install(link_.get());
}

void Matchmaking::OnDestroy() {
  // Must come before link_ is freed, or RoomLink::Current() could go on returning a dead object.
  if (link_) RoomLink::Uninstall(link_.get());
}

void Matchmaking::OnStart() {
  Preferences& prefs = engine().prefs();
  // The size chosen in the menu is the size of the room: the match starts when it holds that many.
  sizeRoom_ = ChosenRoomSize(prefs.GetInt(keys::kSizeRoom));
  modeKey_ = ModeKey(prefs.GetInt(keys::kTypeGame), sizeRoom_);
  // JoinRandom and the room creation read the key back from the preferences, so it has to be
  // stored before either runs.
  prefs.SetString(keys::kModeGame, modeKey_);
}

void Matchmaking::OnFrame() {
  if (!room_ || !autoConnect) return;
  RoomConnection& connection = room_->connection();
  if (!connectRequested_ && !connection.connected()) {
    connectRequested_ = true;
    log::Debug("online scene loaded: connecting to the room service");
    connection.ConnectToBestRegion(GameVersion(version, engine().activeScene().buildIndex()));
    return;
  }
  // Still connected from an earlier online scene: no connected event will come, so ask now
  // (the client refuses until it has left its last room).
  connectRequested_ = true;
  if (!joinRequested_ && connection.connected() && !connection.inRoom()) JoinRandom();
}

void Matchmaking::JoinRandom() {
  const std::string key = engine().prefs().GetString(keys::kModeGame);
  net::Properties expected{{key, net::Value(key)}};
  // The result says whether the client took the request: a refusal leaves the flag false, and
  // OnFrame tries again on a later frame.
  joinRequested_ = room_->connection().JoinRandomRoom(expected, static_cast<uint8_t>(sizeRoom_),
                                                      net::MatchingMode::SerialMatching);
}

void Matchmaking::OnConnectedToServer() {
  log::Debug("connected to the room service: joining a random room");
  if (!joinRequested_) JoinRandom();
}

void Matchmaking::OnJoinRandomFailed(net::Reason) {
  // Only the upper bound is tested, and lookedAgain_ is never reset, so a component delays at most
  // once; the next failure goes on to create a room.
  if (!lookedAgain_ && lookAgainSeconds.y > 0.0f) {
    lookedAgain_ = true;
    StartRoutine(LookAgain());
    return;
  }
  log::Debug("no random room is free: creating one");
  const std::string key = engine().prefs().GetString(keys::kModeGame);
  net::RoomOptions options;
  options.maxPlayers = static_cast<uint8_t>(sizeRoom_);
  options.properties = {{key, net::Value(key)}};
  options.lobbyProperties = {key};
  room_->connection().CreateRoom(options);
}

Routine Matchmaking::LookAgain() {
  co_await WaitUnscaled{Random::Range(lookAgainSeconds.x, lookAgainSeconds.y)};
  // The state may have changed during the pause, so it is checked again. joinRequested_ is still
  // true from the failed join, which keeps OnFrame from joining in the meantime.
  if (room_ && room_->connection().connected() && !room_->connection().inRoom()) JoinRandom();
}

void Matchmaking::OnConnectFailed(std::string_view cause) { log::Error("Cause: ", cause); }

void Matchmaking::OnJoinedRoom() { log::Debug("joined a room"); }

}  // namespace flipstick
