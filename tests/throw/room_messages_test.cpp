// The player object's room messages reach it by name through its network view: each acts on
// its own view id only, "SetEndGame" on any copy ends the match.
#include <gtest/gtest.h>

#include "online/network_view.h"
#include "platform/widgets/widgets.h"
#include "throw/throw_object.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

class PlayerRoomMessagesTest : public WorldsFixture {
 protected:
  ThrowObject& OnlinePlayer(const std::string& scene, int viewId) {
    content_.Write("scenes/" + scene + ".json", R"({"objects": []})");
    match_ = &LoadWithMatch(scene);
    Object& o = engine_->CreateObject("Player");
    const bool held = engine_->HoldCreation(true);
    o.AddComponent<NetworkView>()->viewID = viewId;
    Object& label = engine_->CreateObject("Score", &o.transform());
    Text* score = label.AddComponent<Text>();
    ThrowObject* player = o.AddComponent<ThrowObject>();
    player->scoreLabel = score;
    engine_->HoldCreation(held);
    engine_->ObjectActivated(o);
    engine_->ObjectActivated(label);
    return *player;
  }
  static bool Send(ThrowObject& player, const char* name, std::vector<net::Value> args) {
    return player.GetComponent<NetworkView>()->Dispatch(name, args);
  }

  QuietMatch* match_ = nullptr;
};

TEST_F(PlayerRoomMessagesTest, EachMessageActsOnItsOwnViewIdOnly) {
  ThrowObject& p = OnlinePlayer("Gameplay2Multiplayer", 100001);
  EXPECT_TRUE(Send(p, "SyncScore", {100002, 7}));  // handled, but for another view: nothing
  EXPECT_EQ(p.flips, 0);
  EXPECT_TRUE(Send(p, "SyncScore", {100001, 3}));
  EXPECT_EQ(p.flips, 3);
  EXPECT_EQ(p.scoreLabel->text, "3");
  Send(p, "SyncDistance", {100001, 12.5f});
  EXPECT_EQ(p.distance, 12.5f);
  Send(p, "SyncScoreGameplay4", {100001, 4});
  EXPECT_EQ(p.destroyScore, 4);
  Send(p, "SyncPosition", {100001, 2});
  EXPECT_EQ(p.place, 2);
  EXPECT_EQ(p.scoreLabel->text, "2ND");
  Send(p, "SyncPosition", {100001, 0});  // a place below 1 changes the place, not the label
  EXPECT_EQ(p.place, 0);
  EXPECT_EQ(p.scoreLabel->text, "2ND");
  Send(p, "SetStatusNothing", {100001});
  EXPECT_EQ(p.state, PlayerState::Spent);
  Send(p, "SetDeathPlayer", {100002});
  EXPECT_EQ(p.state, PlayerState::Spent);
  Send(p, "SetDeathPlayer", {100001});
  EXPECT_EQ(p.state, PlayerState::Ended);
  // A message of the wrong shape is refused, not misread.
  EXPECT_FALSE(Send(p, "SyncScore", {100001, 2.0f}));
  EXPECT_EQ(p.flips, 3);
}

TEST_F(PlayerRoomMessagesTest, SetEndGameOnAnyCopyEndsTheMatch) {
  ThrowObject& p = OnlinePlayer("Gameplay1Multiplayer", 200001);
  match_->matchState = MatchState::Playing;
  EXPECT_TRUE(Send(p, "SetEndGame", {}));
  EXPECT_EQ(p.state, PlayerState::Ended);
  EXPECT_EQ(match_->matchState, MatchState::Ended);
}

}  // namespace
}  // namespace flipstick::testing
