// The room's players over the in-process room: start slots stay distinct however the joins
// overlap, every peer files every player under its slot with its name, and the room is full
// only at the size chosen in the menu.
#include <deque>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "core/preference_keys.h"
#include "online/room_players.h"
#include "platform/preferences/preferences.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

class RoomPlayersTest : public ::testing::Test {
 protected:
  using Player = RoomPeerEngine;

  void SetUp() override {
    content_.Write("build.json", R"({"scenes": ["Menu", "Online"]})");
    content_.Write("scenes/Menu.json", R"({"objects": []})");
    content_.Write("scenes/Online.json", R"({"objects": [
      {"name": "Room", "components": [{"type": "Matchmaking"}]},
      {"name": "Players", "components": [{"type": "NetworkView", "viewID": 2}, {"type": "RoomPlayers", "slots": 6}]}]})");
    content_.Write("templates/Player.json",
                   R"({"name": "Player", "components": [{"type": "NetworkView"}, {"type": "ThrowObject"}]})");
  }

  // A player entering the online scene this frame, with the room size chosen in the menu.
  Player& Enter(int sizeRoom) {
    Player& p = players_.emplace_back(StartRoomPeer(*hub_, content_.path()));
    p.engine->prefs().SetInt(keys::kTypeGame, 1);
    p.engine->prefs().SetInt(keys::kSizeRoom, sizeRoom);
    p.engine->prefs().SetString(keys::kNamePlayer, "P" + std::to_string(players_.size()));
    EXPECT_TRUE(p.engine->LoadSceneNow("Online"));
    // The player objects read the match's mode: an online one.
    p.engine->CreateObject("Match").AddComponent<QuietMatch>()->matchMode = MatchMode{GameMode::Flipping, true};
    Players(p).playerTemplate = "Player";
    return p;
  }
  static RoomPlayers& Players(Player& p) { return *RoomPlayers::Of(*p.engine); }

  // Whole frames: the room delivers, then every engine runs one frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      hub_->Settle();
      for (Player& p : players_)
        if (p.engine) p.engine->RunFrame(1.0f / 60.0f);
    }
  }

  // Every peer in the room has a slot of its own and sees the same players in the same slots.
  void ExpectDistinctSlotsSeenAlike(const std::vector<Player*>& present) {
    std::set<int> slots;
    for (Player* p : present) {
      ASSERT_GE(Players(*p).localSlot(), 0) << "a peer without a start slot";
      slots.insert(Players(*p).localSlot());
    }
    EXPECT_EQ(slots.size(), present.size()) << "two players share a start slot";
    for (Player* seer : present) {
      RoomPlayers& list = Players(*seer);
      EXPECT_EQ(list.count(), static_cast<int>(present.size()));
      for (Player* seen : present) {
        const int slot = Players(*seen).localSlot();
        EXPECT_EQ(list.NameInSlot(slot), seen->engine->prefs().GetString(keys::kNamePlayer));
      }
    }
  }

  TempDir content_;
  std::unique_ptr<FakeRoomHub> hub_ = std::make_unique<FakeRoomHub>();
  std::deque<Player> players_;  // after the hub: the peers go first
};

// Each peer choosing the first free slot it knows of puts every one of these players in slot 0:
// none of them has seen another's announcement when it chooses.
TEST_F(RoomPlayersTest, PlayersWhoJoinInTheSameFrameGetDistinctSlots) {
  for (int together : {2, 3}) {
    SCOPED_TRACE(together);
    players_.clear();  // a fresh room for each case
    hub_ = std::make_unique<FakeRoomHub>();
    std::vector<Player*> present;
    for (int i = 0; i < together; ++i) present.push_back(&Enter(together));
    Frames(20);
    ExpectDistinctSlotsSeenAlike(present);
    for (Player* p : present) EXPECT_TRUE(Players(*p).full());
  }
}

TEST_F(RoomPlayersTest, ALatecomerTakesTheSlotALeaverFreed) {
  Player& a = Enter(4);
  Player& b = Enter(4);
  Frames(20);
  Player& c = Enter(4);
  Frames(20);
  ExpectDistinctSlotsSeenAlike({&a, &b, &c});
  const int freed = Players(b).localSlot();
  b.engine->LoadScene("Menu");  // leaves the room; its object goes on every peer
  Frames(20);
  EXPECT_EQ(Players(a).count(), 2);
  EXPECT_EQ(Players(a).NameInSlot(freed), "") << "a leaver's entry counts as empty";
  Player& d = Enter(4);
  Player& e = Enter(4);  // two more at once: one of them fills the freed slot
  Frames(20);
  ExpectDistinctSlotsSeenAlike({&a, &c, &d, &e});
  EXPECT_TRUE(Players(d).localSlot() == freed || Players(e).localSlot() == freed);
}

TEST_F(RoomPlayersTest, TheRoomIsFullOnlyAtTheChosenSizeAndCompactsInSlotOrder) {
  Player& a = Enter(4);
  Player& b = Enter(4);
  Frames(20);
  EXPECT_FALSE(Players(a).full()) << "a room of four does not start at two";
  EXPECT_EQ(Players(a).sizeRoom(), 4);
  EXPECT_EQ(a.engine->prefs().GetInt(keys::kSizeRoom), 4);
  Player& c = Enter(4);
  Player& d = Enter(4);
  Frames(20);
  ExpectDistinctSlotsSeenAlike({&a, &b, &c, &d});
  RoomPlayers& list = Players(b);
  ASSERT_TRUE(list.full());
  list.Compact();
  ASSERT_EQ(list.players().size(), 4u);
  for (const Ref<Object>& p : list.players()) EXPECT_TRUE(p);
  EXPECT_EQ(list.NameInSlot(0), "P1");
  EXPECT_EQ(list.NameInSlot(3), "P4");
}

// The master client decides the slots; when it goes before it has given them, the next one does.
TEST_F(RoomPlayersTest, ANewMasterGivesTheSlotsTheOldOneDidNot) {
  Player& a = Enter(3);
  Frames(20);
  ASSERT_TRUE(a.link->isMasterClient());
  a.engine->Destroy(a.engine->Find("Players"));  // a master that gives no slots
  Player& b = Enter(3);
  Player& c = Enter(3);
  Frames(20);
  EXPECT_EQ(Players(b).localSlot(), -1);
  EXPECT_EQ(Players(c).localSlot(), -1);
  a.engine->LoadScene("Menu");
  Frames(20);
  ASSERT_TRUE(b.link->isMasterClient());
  ExpectDistinctSlotsSeenAlike({&b, &c});
}

TEST_F(RoomPlayersTest, EachPeerSpawnsOneObjectOfItsOwn) {
  Player& a = Enter(2);
  Player& b = Enter(2);
  Frames(20);
  for (Player* p : {&a, &b}) {
    int mine = 0;
    for (const Ref<Object>& o : Players(*p).players())
      if (o && o->GetComponent<NetworkView>()->ownerActor == p->link->localActor()) ++mine;
    EXPECT_EQ(mine, 1);
  }
}

}  // namespace
}  // namespace flipstick::testing
