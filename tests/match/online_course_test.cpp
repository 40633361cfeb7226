// The shipped online race is raced to its goal: once a play dies the race ends as soon as the
// one still racing leads, so no death hazard may stand on the course before the goal, where
// every player would meet it at the same spot.
#include <vector>

#include <gtest/gtest.h>

#include "core/preference_keys.h"
#include "match/match_manager.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"
#include "throw/death_hazard.h"

namespace flipstick::testing {
namespace {

TEST(OnlineCourse, TheShippedRaceHasNoDeathHazardBeforeItsGoal) {
  FakeRoomHub hub;
  RoomPeerEngine master = StartRoomPeer(hub, ShippedContentDir());
  master.engine->prefs().SetInt(keys::kTypeGame, 0);
  master.engine->prefs().SetInt(keys::kSizeRoom, 2);
  ASSERT_TRUE(master.engine->LoadSceneNow("Gameplay1Multiplayer"));
  for (int i = 0; i < 30; ++i) master.engine->RunFrame(0.1f);  // joined: the course is laid
  const MatchManager* match = master.engine->FindObjectOfType<MatchManager>();
  ASSERT_NE(match, nullptr);
  const float goal = match->roadLength() - 2.0f;
  std::vector<DeathHazard*> hazards;
  master.engine->FindObjectsOfType<DeathHazard>(hazards);
  for (const DeathHazard* hazard : hazards)
    EXPECT_GT(hazard->transform().position().x, goal) << hazard->object().name() << " stands on the course";
  ASSERT_TRUE(master.link->inRoom());

  // Offline, the same road keeps its lava pool: level play and records are tuned around it.
  hazards.clear();
  ASSERT_TRUE(master.engine->LoadSceneNow("Gameplay1"));
  master.engine->FindObjectsOfType<DeathHazard>(hazards);
  EXPECT_FALSE(hazards.empty());
}

}  // namespace
}  // namespace flipstick::testing
