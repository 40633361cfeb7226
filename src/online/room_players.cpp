/*
 * Runs the start slots and the player list from room messages. Joining, a new arrival or a change
 * of master leads to AssignMissingSlots, which acts only on the master; its SetStartSlot message
 * fills slotOfActor_ on the peers and, on the addressed one, localSlot_. The next OnFrame with a
 * template set then spawns the player once and announces it, and Register files announced objects.
 * players_ and names_ share their indices, so they must be resized together.
 */
#include "online/room_players.h"

#include <algorithm>

#include "core/preference_keys.h"
#include "online/matchmaking.h"
#include "platform/content/component_types.h"
#include "platform/log/log.h"
#include "platform/preferences/preferences.h"
#include "platform/room/network_view.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "platform/scene/routine.h"

namespace flipstick {

namespace {
// The room delivers the buffered traffic of the players already in it in this time.
constexpr float kJoinAnnounceDelay = 0.06f;
// NameInSlot returns a reference, so the empty answer needs an object that outlives the call.
const std::string kNoName;
}  // namespace

void RoomPlayers::Describe(TypeBuilder<RoomPlayers>& t) { t.Field("slots", &RoomPlayers::slots); }

RoomPlayers* RoomPlayers::Of(const Engine& engine) { return engine.FindObjectOfType<RoomPlayers>(); }

void RoomPlayers::OnCreate() {
  players_.assign(static_cast<size_t>(std::max(slots, 0)), nullptr);
  names_.assign(players_.size(), std::string());
  view_ = GetComponent<NetworkView>();
  if (view_) {
    view_->On("SetStartSlot", this, &RoomPlayers::SetStartSlot);
    view_->On("SetActivePositionPlayer", this, &RoomPlayers::SetActivePositionPlayer);
  }
  room_ = RoomScene::Of(engine());
  if (room_) room_->Listen(*this, *this);
}

// The same clamp as in Matchmaking, so full() compares with the size the room was made for.
void RoomPlayers::OnStart() { sizeRoom_ = ChosenRoomSize(engine().prefs().GetInt(keys::kSizeRoom)); }

const std::string& RoomPlayers::NameInSlot(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(names_.size()) || !players_[static_cast<size_t>(slot)]) return kNoName;
  return names_[static_cast<size_t>(slot)];
}

int RoomPlayers::count() const {
  return static_cast<int>(std::count_if(players_.begin(), players_.end(), [](const Ref<Object>& p) { return bool(p); }));
}

// After this an index is no longer a start slot: with slots 0 and 2 of 6 taken, the two players
// end up at 0 and 1 and the list has size 2, so Register would ignore an announcement for slot 2.
void RoomPlayers::Compact() {
  std::vector<Ref<Object>> present;
  std::vector<std::string> names;
  for (size_t i = 0; i < players_.size(); ++i)
    if (players_[i]) {
      present.push_back(players_[i]);
      names.push_back(names_[i]);
    }
  players_ = std::move(present);
  names_ = std::move(names);
}

void RoomPlayers::DropFirstLeaver() {
  for (size_t i = 0; i < players_.size(); ++i)
    if (!players_[i]) {
      players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(i));
      names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void RoomPlayers::Register(int slot, Object& player, const std::string& name) {
  if (slot < 0 || slot >= static_cast<int>(players_.size())) {
    log::Debug("a player announced start slot ", slot, " of ", players_.size(), ": ignored");
    return;
  }
  players_[static_cast<size_t>(slot)] = &player;
  names_[static_cast<size_t>(slot)] = name;
}

void RoomPlayers::OnJoinedRoom() {
  StartRoutine(AnnounceJoin());
  AssignMissingSlots();  // the client that made the room gives itself the first slot
}

Routine RoomPlayers::AnnounceJoin() {
  co_await WaitSeconds{kJoinAnnounceDelay};
  // Kept for every peer that listens for a joiner's announcement; the slot itself is the
  // master client's decision.
  if (room_ && view_) room_->Send(*view_, "SetActivePositionPlayer", {}, true);
}

void RoomPlayers::SetActivePositionPlayer() {}

void RoomPlayers::OnPlayerEntered(int32_t) { AssignMissingSlots(); }

void RoomPlayers::OnMasterClientSwitched(int32_t) { AssignMissingSlots(); }

// Frees the slot for the next arrival; the player's entry in players_ is not touched here.
void RoomPlayers::OnPlayerLeft(int32_t actor) { slotOfActor_.erase(actor); }

void RoomPlayers::OnLeftRoom() { slotOfActor_.clear(); }

void RoomPlayers::AssignMissingSlots() {
  if (!room_ || !view_) return;
  RoomConnection& connection = room_->connection();
  if (!connection.isMasterClient()) return;
  const std::vector<int32_t> present = connection.actors();
  // Asks only about present actors, so a replayed decision about someone who has left does not
  // block a slot. If actors 1, 2 and 3 hold slots 0, 1 and 2 and actor 2 leaves, actor 4 gets slot
  // 1.
  auto held = [&](int slot) {
    return std::any_of(present.begin(), present.end(), [&](int32_t a) {
      auto it = slotOfActor_.find(a);
      return it != slotOfActor_.end() && it->second == slot;
    });
  };
  for (int32_t actor : present) {
    if (slotOfActor_.contains(actor)) continue;
    int slot = 0;
    while (slot < static_cast<int>(players_.size()) && held(slot)) ++slot;
    if (slot >= static_cast<int>(players_.size())) {
      log::Warning("no free start slot for actor ", actor, " (", players_.size(), " slots)");
      // Every slot is held, so the actors after this one could get none either.
      return;
    }
    // Our own handler runs inside the send, so the next actor sees this slot taken.
    room_->Send(*view_, "SetStartSlot", {net::Value(int32_t{actor}), net::Value(int32_t{slot})}, true);
  }
}

void RoomPlayers::SetStartSlot(int actor, int slot) {
  slotOfActor_[actor] = slot;
  // Only the first decision for this client counts; a later one changes the map but not
  // localSlot_.
  if (!room_ || actor != room_->connection().localActor() || localSlot_ >= 0) return;
  localSlot_ = slot;
}

void RoomPlayers::OnFrame() {
  if (!spawned_ && localSlot_ >= 0 && !playerTemplate.empty()) Spawn();
}

void RoomPlayers::Spawn() {
  // Set before the attempt, so a failed spawn is not repeated every frame.
  spawned_ = true;
  if (Object* player = SpawnLocalPlayer(Vec3(0.0f), kIdentityRotation); player && onSpawned) onSpawned(*player);
}

Object* RoomPlayers::SpawnLocalPlayer(const Vec3& position, const Quat& rotation) {
  if (!room_ || localSlot_ < 0 || playerTemplate.empty()) return nullptr;
  Object* player = room_->Instantiate(playerTemplate, position, rotation, false);
  if (!player) {
    log::Warning("could not make the player object \"", playerTemplate, "\" in the room");
    return nullptr;
  }
  // The announcement goes through the new object's own view, and is buffered so that peers who
  // join later receive it too.
  if (NetworkView* view = player->GetComponent<NetworkView>())
    room_->Send(*view, "SetIDStartPositionAndSkin",
                {net::Value(int32_t{view->viewID}), net::Value(int32_t{localSlot_}),
                 net::Value(engine().prefs().GetString(keys::kNamePlayer))},
                true);
  return player;
}

}  // namespace flipstick
