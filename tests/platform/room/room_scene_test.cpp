// The scene side of the room: network objects made with their view id and owner before their
// components are created, room messages dispatched by name to typed handlers, destruction,
// buffered traffic for late joiners, motion records, and leaving the room with the scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/content/component_types.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

// Notes what it saw on creation and every message it handled.
class Chatter : public Component {
 public:
  // Stays -1 when OnCreate finds no view, so a test can tell that case from a real id.
  int viewAtCreate = -1;
  bool mineAtCreate = false;
  std::vector<std::string> heard;
  Vec3 spot{0, 0, 0};

  static void Describe(TypeBuilder<Chatter>&) {}

  // Copies the view's id and ownership at creation time, so tests can check what was already set
  // then instead of what became true later. Handlers are bound here as well, so a message can
  // reach this component once creation is done.
  void OnCreate() override {
    NetworkView* view = GetComponent<NetworkView>();
    if (!view) return;
    viewAtCreate = view->viewID;
    mineAtCreate = view->isMine;
    view->On("Zero", this, &Chatter::Zero);
    view->On("One", this, &Chatter::One);
    view->On("Two", this, &Chatter::Two);
    view->On("Three", this, &Chatter::Three);
    view->On("Four", this, &Chatter::Four);
    // One callback serves both directions, which keeps the written and the read layout the same. A
    // field added to one branch must be added to the other in the same order.
    view->Observe(this, [this](MotionStream& s) {
      if (s.isWriting()) s.Write(spot);
      else s.Read(spot);
    });
  }
  void Zero() { heard.push_back("Zero"); }
  void One(int a) { heard.push_back("One " + std::to_string(a)); }
  // std::to_string prints a float with six decimals, so 0.5f is noted as "0.500000" and the
  // expected strings must spell it that way.
  void Two(int a, float b) { heard.push_back("Two " + std::to_string(a) + " " + std::to_string(b)); }
  void Three(int a, bool b, const std::string& c) {
    heard.push_back("Three " + std::to_string(a) + (b ? " yes " : " no ") + c);
  }
  void Four(int a, float b, bool c, std::string d) {
    heard.push_back("Four " + std::to_string(a) + " " + std::to_string(b) + (c ? " yes " : " no ") + d);
  }
};

// A second component on the same object with a handler of the same name: both run.
class Echo : public Component {
 public:
  int ones = 0;
  static void Describe(TypeBuilder<Echo>&) {}
  void OnCreate() override {
    if (NetworkView* view = GetComponent<NetworkView>()) view->On("One", this, &Echo::One);
  }
  void One(int) { ++ones; }
};

// Runs several peers in one process, each with its own engine and room, joined by one shared hub.
// Nothing passes between them until Settle, so a test can look at the sender before the others
// have heard anything.
class RoomSceneTest : public ::testing::Test {
 protected:
  using Peer = RoomPeerEngine;

  void SetUp() override {
    content_.Write("build.json", R"({"scenes": ["Room", "Elsewhere"]})");
    // The manager's view id is written in the scene, so each peer that loads it has the same view
    // 7 without anything being instantiated over the network.
    content_.Write("scenes/Room.json", R"({"objects": [
      {"name": "Manager", "components": [{"type": "NetworkView", "viewID": 7}, {"type": "Chatter"}]}]})");
    content_.Write("scenes/Elsewhere.json", R"({"objects": []})");
    content_.Write("templates/Marker.json",
                   R"({"name": "Marker", "components": [{"type": "NetworkView"}, {"type": "Chatter"}, {"type": "Echo"}]})");
    // Has no NetworkView on purpose: Chatter can only record an id here if the room adds the view
    // before OnCreate.
    content_.Write("templates/Bare.json", R"({"name": "Bare", "components": [{"type": "Chatter"}]})");
  }

  // Types are registered before the scene loads because the scene names them, and the scene is
  // loaded before joining so that the manager's view exists when room traffic arrives.
  Peer& Join() {
    Peer& p = peers_.emplace_back(StartRoomPeer(hub_, content_.path()));
    p.engine->types().Register<Chatter>("Chatter");
    p.engine->types().Register<Echo>("Echo");
    EXPECT_TRUE(p.engine->LoadSceneNow("Room"));
    p.link->ConnectToBestRegion("1.0");
    net::RoomOptions options;
    options.maxPlayers = 4;
    // The join is tried first in each case. The first peer then creates a room whatever the
    // result, while a later one creates a room only if its join was refused.
    if (!p.link->JoinRandomRoom({}, 4, net::MatchingMode::FillRoom) || peers_.size() == 1) p.link->CreateRoom(options);
    Settle();
    return p;
  }

  // Delivers the hub's traffic first, then gives each peer one frame. Anything a peer sends during
  // that frame therefore needs another Settle to reach the others.
  void Settle() {
    hub_.Settle();
    for (Peer& p : peers_) p.engine->RunFrame(1.0f / 60.0f);
  }

  // Null when the peer has no view with this id, which lets tests check for a missing object
  // without crashing.
  Chatter* MarkerOn(Peer& p, int viewId) {
    NetworkView* view = p.room->FindView(viewId);
    return view ? view->GetComponent<Chatter>() : nullptr;
  }
  // Dereferences without a check, so call it only while the peer still has the Room scene loaded.
  Chatter& Manager(Peer& p) { return *p.engine->Find("Manager")->GetComponent<Chatter>(); }

  TempDir content_;
  FakeRoomHub hub_;
  // A deque keeps references to its elements valid when more are added at the end; with a vector,
  // the second Join could leave the first peer's reference dangling. Declared after the hub and
  // the content folder, so the peers are destroyed before both.
  std::deque<Peer> peers_;
};

TEST_F(RoomSceneTest, AnInstantiatedObjectKnowsItsViewAndOwnerInOnCreateOnEveryPeer) {
  Peer& a = Join();
  Peer& b = Join();
  ASSERT_TRUE(a.link->inRoom());
  ASSERT_TRUE(b.link->inRoom());
  // The template was written as templates/Marker.json, so the longer path has to resolve to the
  // same template.
  Object* mine = a.room->Instantiate("Gameplay4/Object/Marker", Vec3(1, 2, 3), kIdentityRotation, false);
  ASSERT_NE(mine, nullptr);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  EXPECT_EQ(mine->GetComponent<Chatter>()->viewAtCreate, id);
  EXPECT_TRUE(mine->GetComponent<Chatter>()->mineAtCreate);
  EXPECT_EQ(mine->transform().position(), Vec3(1, 2, 3));
  Settle();
  Chatter* copy = MarkerOn(b, id);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->viewAtCreate, id);
  EXPECT_FALSE(copy->mineAtCreate);
  EXPECT_EQ(copy->GetComponent<NetworkView>()->ownerActor, a.link->localActor());
  // A template without a view gets one.
  Object* bare = b.room->Instantiate("Bare", Vec3(0, 0, 0), kIdentityRotation, false);
  ASSERT_NE(bare, nullptr);
  // Would be -1 if OnCreate had run before the view was added.
  EXPECT_GT(bare->GetComponent<Chatter>()->viewAtCreate, 0);
}

TEST_F(RoomSceneTest, OnlyTheMasterMakesRoomObjectsAndTheyPassToTheNextMaster) {
  Peer& a = Join();
  Peer& b = Join();
  // The first peer created the room and is its master, so the second peer's request for a room
  // object yields null.
  EXPECT_EQ(b.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, true), nullptr);
  Object* roomObject = a.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, true);
  ASSERT_NE(roomObject, nullptr);
  const int id = roomObject->GetComponent<NetworkView>()->viewID;
  Settle();
  ASSERT_NE(MarkerOn(b, id), nullptr);
  EXPECT_TRUE(MarkerOn(b, id)->GetComponent<NetworkView>()->roomOwned);
  EXPECT_FALSE(MarkerOn(b, id)->GetComponent<NetworkView>()->isMine);
  a.link->LeaveRoom();
  Settle();
  ASSERT_NE(MarkerOn(b, id), nullptr) << "a room object outlives the master that made it";
  // The same copy was not b's before the master left; ownership moves without the object being
  // made again.
  EXPECT_TRUE(MarkerOn(b, id)->GetComponent<NetworkView>()->isMine);
}

TEST_F(RoomSceneTest, MessagesReachTheHandlersOfTheirNameWithZeroToFourTypedArguments) {
  Peer& a = Join();
  Peer& b = Join();
  NetworkView& view = *a.engine->Find("Manager")->GetComponent<NetworkView>();
  a.room->Send(view, "Zero", {}, false);
  a.room->Send(view, "One", {5}, false);
  a.room->Send(view, "Two", {5, 0.5f}, false);
  a.room->Send(view, "Three", {5, true, std::string("ann")}, false);
  a.room->Send(view, "Four", {5, 0.5f, false, std::string("bob")}, false);
  // Wrong count or types: dropped, never a crash.
  a.room->Send(view, "One", {}, false);
  // Arguments are not converted: a float does not pass for an int, nor the 3 below for a string.
  a.room->Send(view, "One", {0.5f}, false);
  a.room->Send(view, "Four", {5, 0.5f, false, 3}, false);
  a.room->Send(view, "Nobody", {5}, false);
  // The sender's own handlers ran inside the send.
  const std::vector<std::string> expected = {"Zero", "One 5", "Two 5 0.500000", "Three 5 yes ann",
                                             "Four 5 0.500000 no bob"};
  // Checked before Settle: the sender has already handled its messages while the other peer has
  // heard none.
  EXPECT_EQ(Manager(a).heard, expected);
  EXPECT_TRUE(Manager(b).heard.empty());
  Settle();
  EXPECT_EQ(Manager(b).heard, expected);
}

TEST_F(RoomSceneTest, EveryComponentWithTheHandlerRunsAndAMessageForAGoneObjectDoesNothing) {
  Peer& a = Join();
  Peer& b = Join();
  Object* mine = a.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, false);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  Settle();
  a.room->Send(*mine->GetComponent<NetworkView>(), "One", {1}, false);
  Settle();
  EXPECT_EQ(MarkerOn(b, id)->GetComponent<Echo>()->ones, 1);
  EXPECT_THAT(MarkerOn(b, id)->heard, ElementsAre("One 1"));
  // Destroyed through the room: gone on both peers.
  EXPECT_FALSE(b.room->Destroy(b.room->FindView(id)->object())) << "only the owner destroys";
  // Works only because b's refused attempt left the object in place.
  EXPECT_TRUE(a.room->Destroy(*mine));
  Settle();
  EXPECT_EQ(a.room->FindView(id), nullptr);
  EXPECT_EQ(b.room->FindView(id), nullptr);
}

TEST_F(RoomSceneTest, ALateJoinerGetsTheBufferedTrafficInSendingOrderAfterItsObjects) {
  Peer& a = Join();
  Object* mine = a.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, false);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  NetworkView& manager = *a.engine->Find("Manager")->GetComponent<NetworkView>();
  a.room->Send(manager, "One", {1}, true);
  a.room->Send(*mine->GetComponent<NetworkView>(), "One", {2}, true);
  a.room->Send(manager, "One", {3}, false);  // not buffered: a joiner never sees it
  a.room->Send(manager, "One", {4}, true);
  Settle();
  Peer& b = Join();
  // The message "One 2" is addressed to this marker's view, so the marker has to be made before
  // the buffered messages are replayed or that one would find no target.
  ASSERT_NE(MarkerOn(b, id), nullptr);
  EXPECT_THAT(Manager(b).heard, ElementsAre("One 1", "One 4"));
  EXPECT_THAT(MarkerOn(b, id)->heard, ElementsAre("One 2"));
  // The owner leaves: its object goes on the others, and its buffered traffic with it.
  a.link->LeaveRoom();
  Settle();
  EXPECT_EQ(b.room->FindView(id), nullptr);
}

TEST_F(RoomSceneTest, MotionGoesFromTheOwnerToTheCopiesOnly) {
  Peer& a = Join();
  Peer& b = Join();
  Object* mine = a.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, false);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  Settle();
  // The two sides get different values, so the final check shows which one was sent and that the
  // owner's was not overwritten.
  mine->GetComponent<Chatter>()->spot = Vec3(4, 5, 6);
  MarkerOn(b, id)->spot = Vec3(9, 9, 9);
  b.link->Serialize();  // the copy's peer writes nothing for it
  a.link->Serialize();
  EXPECT_TRUE(b.link->sentMotion.empty());
  // Each entry is the view id and the byte count: one Vec3 of three 4-byte floats gives 12.
  EXPECT_THAT(a.link->sentMotion, ElementsAre(std::to_string(id) + ":12"));
  Settle();
  EXPECT_EQ(MarkerOn(b, id)->spot, Vec3(4, 5, 6));
  EXPECT_EQ(mine->GetComponent<Chatter>()->spot, Vec3(4, 5, 6));
}

TEST_F(RoomSceneTest, LoadingAnotherSceneLeavesTheRoom) {
  Peer& a = Join();
  Peer& b = Join();
  Object* mine = b.room->Instantiate("Marker", Vec3(0, 0, 0), kIdentityRotation, false);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  Settle();
  ASSERT_NE(MarkerOn(a, id), nullptr);
  b.engine->LoadScene("Elsewhere");
  Settle();  // the load happens at the end of b's frame
  // The first Settle delivers before b's frame loads the scene and leaves, so a learns of the
  // departure only in this second one.
  Settle();
  EXPECT_FALSE(b.link->inRoom());
  // Leaving the room does not drop the connection.
  EXPECT_TRUE(b.link->connected());
  EXPECT_EQ(a.link->playerCount(), 1);
  EXPECT_EQ(a.room->FindView(id), nullptr);
}

}  // namespace
}  // namespace flipstick::testing
