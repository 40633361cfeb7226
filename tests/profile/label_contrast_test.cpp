// Readable small labels: the contrast of a label's colour against what is drawn behind it, as
// the web's accessibility guidelines measure it, must be 4.5:1 or better. What is behind a label
// is the images of its own object and its ancestors, composited in order; where they are not
// opaque, the scene shows through, so the worst of a black and a white scene counts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu_support.h"
#include "platform/physics/physics_system.h"

namespace flipstick::testing {
namespace {

float Channel(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Vec3 c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
float ContrastRatio(Vec3 a, Vec3 b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
Vec3 Over(Vec4 top, Vec3 below) { return Vec3(top) * top.a + below * (1.0f - top.a); }

// The label's contrast over the worse of a black and a white scene behind its images.
float LabelContrast(Object& label) {
  std::vector<Object*> chain;
  for (Transform* t = &label.transform(); t; t = t->parent()) chain.push_back(&t->object());
  float worst = 1e9f;
  for (const Vec3 scene : {Vec3(0.0f), Vec3(1.0f)}) {
    Vec3 behind = scene;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (const Image* image = (*it)->GetComponent<Image>(); image && image->enabled() && image->picture.empty())
        behind = Over(image->color, behind);
    const Vec4 text = label.GetComponent<Text>()->color;
    worst = std::min(worst, ContrastRatio(Over(text, behind), behind));
  }
  return worst;
}

void ExpectReadable(MenuEngine& m, const std::vector<std::string>& labels) {
  for (const std::string& path : labels) {
    Object& label = m.At(path);
    ASSERT_NE(label.GetComponent<Text>(), nullptr) << path;
    EXPECT_GE(LabelContrast(label), 4.5f) << path;
  }
}

TEST(LabelContrast, TheFormulaMatchesKnownPairs) {
  EXPECT_NEAR(ContrastRatio(Vec3(0.0f), Vec3(1.0f)), 21.0f, 0.01f);
  EXPECT_NEAR(ContrastRatio(Vec3(1.0f), Vec3(1.0f)), 1.0f, 0.001f);
  // #767676 on white: the lightest grey that passes, 4.54:1.
  EXPECT_NEAR(ContrastRatio(Vec3(118.0f / 255.0f), Vec3(1.0f)), 4.54f, 0.01f);
}

TEST(LabelContrast, TheMenusTaglinePillsAndCaptionsRead) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  ExpectReadable(m, {"Canvas/Tagline/Label", "Canvas/Settings/Label", "Canvas/Ranking/Label", "Canvas/Coins/Value",
                     "Canvas/Profile/Name", "Canvas/Profile/Elo", "Canvas/ModeButton/Caption", "Canvas/ArrowLeft/Label",
                     "Canvas/ArrowRight/Label", "Canvas/PanelModeGame/Card/Offline", "Canvas/PanelModeGame/Card/Online",
                     "Canvas/PanelSetting/Card/GraphicsTitle", "Canvas/PanelSetting/Card/QualityHint",
                     "Canvas/PanelSetting/Card/SoundTitle", "Canvas/PanelEnterName/Card/Hint",
                     "Canvas/PanelEnterName/Card/Reason", "Canvas/PanelEnterName/Card/Field/Placeholder",
                     "Canvas/PanelMoreGames/Card/AllTitle", "Canvas/PanelSelectLevel/Card/ModeName",
                     "Canvas/PanelRanking/Card/Distance/Caption", "Canvas/PanelRanking/Card/Rating/Value"});
}

TEST(LabelContrast, TheEndCardsCaptionsRead) {
  MenuEngine m;
  InstallPhysics(*m.engine);
  for (const char* scene : {"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(m.Load(scene));
    ExpectReadable(m, {"Canvas/EndGamePanel/Card/ScoreCaption", "Canvas/EndGamePanel/Card/BestCaption",
                       "Canvas/EndGameLevelMode/Card/CoinCaption", "Canvas/PausePanel/Card/Title"});
    // Opaque: no scenery shows through the cards.
    for (const char* card : {"Canvas/PausePanel/Card", "Canvas/EndGamePanel/Card", "Canvas/EndGameLevelMode/Card"})
      EXPECT_EQ(m.Get<Image>(card).color.a, 1.0f) << card;
  }
}

}  // namespace
}  // namespace flipstick::testing
