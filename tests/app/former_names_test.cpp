// Names of earlier builds: every one still finds what it was renamed to, for content files and
// automation requests written against them.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/former_names.h"
#include "app/game_types.h"
#include "platform/content/component_types.h"

namespace flipstick {
namespace {

TEST(FormerNames, EveryFormerNameFindsItsCurrentTypeAndField) {
  ComponentTypes types;
  RegisterAllTypes(types);
  EXPECT_EQ(RegisterFormerNames(types), std::vector<std::string>{});

  EXPECT_EQ(types.Find("DestroyObject"), types.Find("RemoveWhenPassed"));
  EXPECT_EQ(types.Find("GameManagerGameplay1"), types.Find("MatchManager"));
  const TypeInfo* thrown = types.Find("ThrowObject");
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->Field("isReadyThrow"), thrown->Field("readyToThrow"));
  EXPECT_NE(thrown->Field("readyToThrow"), nullptr);
  EXPECT_EQ(thrown->Field("noSuchField"), nullptr);
  // Replies and the type list name types as they are now.
  const std::vector<std::string> names = types.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "DestroyObject"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "RemoveWhenPassed"), 1);
}

}  // namespace
}  // namespace flipstick
