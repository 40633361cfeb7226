// Which pictures stay decoded and on the GPU: a scene keeps every picture it asks for, and what
// another scene left behind is released once the new one has settled without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/render/pictures.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path shipped = ShippedContentDir() / "pictures";
    for (const char* name : {"logo", "cover"})
      std::filesystem::copy_file(shipped / "cover_box_fort.png", dir_.path() / (std::string(name) + ".png"));
  }

  // Runs `frames` frames of `scene` asking for `names` in each; the keys released meanwhile.
  std::vector<uint32_t> Run(const char* scene, int frames, std::initializer_list<const char*> names) {
    std::vector<uint32_t> released;
    for (int i = 0; i < frames; ++i) {
      for (const char* name : names) pictures_.Get(name);
      pictures_.EndFrame(scene, released);
    }
    return released;
  }

  TempDir dir_;
  Pictures pictures_{dir_.path()};
};

TEST_F(PicturesTest, WhatTheNextSceneNeverAsksForGoesOnceItHasSettledAndComesBackUnderANewKey) {
  const uint32_t logo = pictures_.Get("logo");
  const uint32_t cover = pictures_.Get("cover");
  ASSERT_NE(logo, 0u);
  ASSERT_NE(cover, 0u);
  std::vector<PictureUpload> decoded;
  pictures_.TakeDecoded(decoded);
  EXPECT_EQ(decoded.size(), 2u);
  EXPECT_TRUE(Run("Splash", 120, {"logo", "cover"}).empty());

  // The menu asks for the cover only: the logo stays through the settling frames, then goes.
  EXPECT_TRUE(Run("Menu", Pictures::kSettleFrames, {"cover"}).empty());
  EXPECT_EQ(Run("Menu", 1, {"cover"}), std::vector<uint32_t>{logo});
  EXPECT_TRUE(Run("Menu", 300, {"cover"}).empty());

  // Asked for again, it is decoded again under a key the GPU has not seen.
  const uint32_t again = pictures_.Get("logo");
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, logo);
  EXPECT_EQ(pictures_.Get("cover"), cover);
  decoded.clear();
  pictures_.TakeDecoded(decoded);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].key, again);
}

TEST_F(PicturesTest, ARestartOfTheSameSceneAndAPictureAskedForLateInASceneStay) {
  const uint32_t logo = pictures_.Get("logo");
  Run("Gameplay", 10, {"cover"});
  // The same scene again (a restart) does not start a new settling period.
  EXPECT_TRUE(Run("Gameplay", Pictures::kSettleFrames * 3, {"cover"}).empty());
  // A scene that asks for a picture only after it has settled keeps it (and what it asked for).
  Run("Results", Pictures::kSettleFrames + 1, {"cover"});
  const uint32_t late = pictures_.Get("logo");
  EXPECT_NE(late, logo);
  EXPECT_TRUE(Run("Results", Pictures::kSettleFrames * 3, {"cover", "logo"}).empty());
  EXPECT_EQ(pictures_.Get("logo"), late);
}

TEST_F(PicturesTest, AMissingPictureIsReportedOnceAndNeverReleased) {
  EXPECT_EQ(pictures_.Get("absent"), 0u);
  EXPECT_TRUE(Run("Menu", 10, {"absent"}).empty());
  EXPECT_TRUE(Run("Gameplay", Pictures::kSettleFrames * 2, {}).empty());
  EXPECT_EQ(pictures_.Get("absent"), 0u);
}

}  // namespace
}  // namespace flipstick::testing
