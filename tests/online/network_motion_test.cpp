// A remote copy follows its owner's motion through the room's records: it stays within the
// teleport distance while the owner moves, settles where the owner stopped, and the owner's
// own copy is never moved by what arrives.
#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include "online/network_view.h"
#include "platform/room/room_scene.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"

namespace flipstick::testing {
namespace {

// Runs two engines in one in-process room and compares an owner's object with its copy on the
// other peer. A test moves the object by setting its transform, asks the owner's link to
// serialize, and then calls Step, which delivers and advances every engine by one physics step.
// The copy is found through the view ID, which is the same on both peers. Because sending and time
// are both driven by hand, a record cannot arrive before the Step that follows it.
class NetworkMotionTest : public ::testing::Test {
 protected:
  using Peer = RoomPeerEngine;

  void SetUp() override {
    content_.Write("build.json", R"({"scenes": ["Room"]})");
    content_.Write("scenes/Room.json", R"({"objects": []})");
    content_.Write("templates/Mover.json", R"({"name": "Mover", "components": [
      {"type": "NetworkView"}, {"type": "NetworkSmoothing"}, {"type": "NetworkRigidbody"}]})");
  }

  Peer& Join() {
    Peer& p = peers_.emplace_back(StartRoomPeer(hub_, content_.path()));
    EXPECT_TRUE(p.engine->LoadSceneNow("Room"));
    p.link->ConnectToBestRegion("1.0");
    net::RoomOptions options;
    options.maxPlayers = 2;
    // The new peer is already in the list, so a size of 1 means it is the first and must create
    // the room. A later peer joins at random, which works because the hub holds only that room,
    // and the limit of two leaves no place for a third.
    if (peers_.size() == 1) p.link->CreateRoom(options);
    else p.link->JoinRandomRoom({}, 2, net::MatchingMode::FillRoom);
    Step();
    return p;
  }
  // One physics step on every peer (a frame of exactly one step).
  void Step() {
    // Delivery comes first so that a record serialized just before Step can be used by the copy in
    // the same physics step.
    hub_.Settle();
    for (Peer& p : peers_) p.engine->RunFrame(0.02f);
  }

  TempDir content_;
  FakeRoomHub hub_;
  std::deque<Peer> peers_;
};

TEST_F(NetworkMotionTest, ACopyFollowsItsOwnerWithinTheTeleportDistanceAndSettlesWhereItStopped) {
  Peer& owner = Join();
  Peer& other = Join();
  Object* mine = owner.room->Instantiate("Mover", Vec3(0, 1, 0), kIdentityRotation, false);
  ASSERT_NE(mine, nullptr);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  // The copy exists on the other peer only after the room has delivered the creation, so these
  // steps must come before FindView, whose result is dereferenced unchecked.
  Step();
  Step();
  Object* copy = &other.room->FindView(id)->object();
  EXPECT_EQ(owner.link->sendRate, 50) << "one packet per 0.02 s physics step";
  // At 25 records a second one is due every 0.04 s, or every second physics step. The loop below
  // keeps the same pace by serializing on even steps.
  EXPECT_EQ(owner.link->serializationRate, 25);

  // A throw: up and along +x for one second, records every second step, then at rest.
  float largestGap = 0;
  // The object moves for 50 steps and then rests for 30, which is 0.6 s for the copy to catch up.
  // The last move, at i = 49, falls on a step without a record, so the resting place is first sent
  // at i = 50.
  for (int i = 0; i < 80; ++i) {
    if (i < 50) {
      const float t = static_cast<float>(i) * 0.02f;
      // At step 25, t is 0.5 and the object is at x = 3, y = 1 + 4 - 2.25 = 2.75. The arc rises
      // and falls again, so the copy also has to follow a change of direction.
      mine->transform().set_position(Vec3(6.0f * t, 1.0f + 8.0f * t - 9.0f * t * t, 0));
      mine->transform().set_rotation(AngleAxis(-6.0f * t, Vec3(0, 0, 1)));
    }
    if (i % 2 == 0) owner.link->Serialize();
    Step();
    // Measured after every step and not just at the end, since a copy could drift far away in
    // flight and still settle correctly.
    largestGap = std::max(largestGap, Length(copy->transform().position() - mine->transform().position()));
  }
  EXPECT_LT(largestGap, 2.0f) << "never farther than the teleport distance";
  EXPECT_LT(Length(copy->transform().position() - mine->transform().position()), 1e-3f);
  std::printf("largest gap between owner and copy: %.3f units\n", largestGap);
}

TEST_F(NetworkMotionTest, TheOwnersObjectIsNeverMovedByTheComponents) {
  Peer& owner = Join();
  Join();
  Object* mine = owner.room->Instantiate("Mover", Vec3(3, 1, 0), kIdentityRotation, false);
  for (int i = 0; i < 10; ++i) Step();
  // Compared exactly, without a tolerance, so that even a tiny correction written to the owner's
  // transform would show.
  EXPECT_EQ(mine->transform().position(), Vec3(3, 1, 0));
}

TEST_F(NetworkMotionTest, AScaleSentWithTheRecordIsTakenByTheCopy) {
  content_.Write("templates/Grower.json", R"({"name": "Grower", "components": [
    {"type": "NetworkView"}, {"type": "NetworkSmoothing", "isSyncScale": true}]})");
  Peer& owner = Join();
  Peer& other = Join();
  Object* mine = owner.room->Instantiate("Grower", Vec3(0, 1, 0), kIdentityRotation, false);
  ASSERT_NE(mine, nullptr);
  const int id = mine->GetComponent<NetworkView>()->viewID;
  Step();
  Object* copy = &other.room->FindView(id)->object();
  // Three different values, so that swapped axes would be noticed. Only one record is sent after
  // this, and it has to carry the scale along with the position.
  mine->transform().set_localScale(Vec3(2, 3, 4));
  owner.link->Serialize();
  Step();
  Step();
  EXPECT_EQ(copy->transform().localScale(), Vec3(2, 3, 4));
  EXPECT_EQ(copy->transform().position(), Vec3(0, 1, 0)) << "position and rotation read in their order";
}

TEST_F(NetworkMotionTest, OutsideARoomSmoothingSwitchesItselfOff) {
  // Replaces the empty scene from SetUp, and so must be written before the engine loads it.
  content_.Write("scenes/Room.json", R"({"objects": [{"name": "Lonely", "components": [
    {"type": "NetworkView", "viewID": 3}, {"type": "NetworkSmoothing"}]}]})");
  // Starts the peer directly because Join would also connect it and put it in a room.
  Peer& p = peers_.emplace_back(StartRoomPeer(hub_, content_.path()));
  ASSERT_TRUE(p.engine->LoadSceneNow("Room"));
  p.engine->RunFrame(0.02f);
  EXPECT_FALSE(p.engine->Find("Lonely")->GetComponent<NetworkSmoothing>()->enabled());
}

}  // namespace
}  // namespace flipstick::testing
