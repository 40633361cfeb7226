#pragma once
// The players of an online scene's room, one entry per start slot. It spawns the local
// player's object (an owned network object of the selected skin's template) once this client
// has a start slot, announces it with "SetIDStartPositionAndSkin" (slot and player name), keeps
// the list every peer fills from those announcements, and says when the room holds the
// chosen number of players.
//
// Start slots are decided in the room's one order of events: the master client gives each
// actor the lowest slot no present actor holds, in the order the actors joined, and sends it
// buffered ("SetStartSlot": actor, slot), so late joiners see every earlier decision first.
// A peer never picks its own slot, so two players who join at the same moment never share one.
// A new master client gives slots to the actors the old one had not reached.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/network/room_events.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace flipstick {

class NetworkView;
class Object;
class RoomScene;

class RoomPlayers : public Component, public net::RoomEvents {
 public:
  int slots = 6;  // start slots of the scene: at least the largest room size in use

  // Set by the match before the first frame: the network template path of the local
  // player's object, and what the match does with the object once it is made (its start
  // pose, its camera). Nothing is spawned while the path is empty.
  std::string playerTemplate;
  std::function<void(Object&)> onSpawned;

  static void Describe(TypeBuilder<RoomPlayers>& t);
  // The manager of the engine's scene, or null.
  static RoomPlayers* Of(const Engine& engine);

  // The local player's start slot; -1 until the room has decided it.
  int localSlot() const { return localSlot_; }
  // The room size this scene plays with (the stored choice, never fewer than two).
  int sizeRoom() const { return sizeRoom_; }
  // Entry i is the player object of start slot i; null when empty or its owner has left.
  const std::vector<Ref<Object>>& players() const { return players_; }
  const std::string& NameInSlot(int slot) const;
  // Occupied entries.
  int count() const;
  // The room holds as many players as were chosen: the match can start.
  bool full() const { return count() >= sizeRoom_; }
  // At the start: drops the empty entries, keeping the players in slot order.
  void Compact();
  // During play: drops the first empty entry (a player who left), if there is one.
  void DropFirstLeaver();

  // Makes the local player's object (an owned network object of `playerTemplate`) at a pose,
  // and announces it in its start slot with the player's name: the first object, and in
  // destroy mode every replacement after a throw, so the list always holds the current one.
  Object* SpawnLocalPlayer(const Vec3& position, const Quat& rotation);

  // The handler of "SetIDStartPositionAndSkin" on a player object files the object here.
  void Register(int slot, Object& player, const std::string& name);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  void OnJoinedRoom() override;
  void OnPlayerEntered(int32_t actor) override;
  void OnPlayerLeft(int32_t actor) override;
  void OnMasterClientSwitched(int32_t newMaster) override;
  void OnLeftRoom() override;

 private:
  Routine AnnounceJoin();
  // Master client only: a slot for every present actor that has none.
  void AssignMissingSlots();
  void SetStartSlot(int actor, int slot);
  void SetActivePositionPlayer();
  void Spawn();

  RoomScene* room_ = nullptr;
  NetworkView* view_ = nullptr;
  int sizeRoom_ = 2;
  int localSlot_ = -1;
  bool spawned_ = false;
  std::map<int, int> slotOfActor_;  // the master's decisions, as received
  std::vector<Ref<Object>> players_;
  std::vector<std::string> names_;
};

}  // namespace flipstick
