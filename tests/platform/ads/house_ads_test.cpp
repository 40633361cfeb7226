// The house-ads provider and the build settings: load timing and failures, event order and
// delivery, the overlay's countdown, close and skip controls, creatives and config files.
#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/ads/house_ads.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "platform/window/widget_input.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Kind = RewardedVideoEventKind;
using Json = nlohmann::json;

// The defaults give a five-second video with store link 3, the numbers the countdown and
// call-to-action tests count on. The one shape has two different points, (-200, 0) and (200, 0),
// so its anchored position can be seen to change while the video plays.
HouseAdCreative TestCreative(float duration = 5.0f, int storeLink = 3) {
  HouseAdCreative c;
  c.name = "test";
  c.title = "TEST GAME";
  c.tagline = "A tagline";
  c.duration = duration;
  c.storeLink = storeLink;
  c.shapes = {{ImageShape::Circle, {1, 0, 0, 1}, {100, 100}, {-200, 0}, {200, 0}, 2.0f, 0.0f, 0.1f}};
  return c;
}

// Each test calls Install itself instead of SetUp doing it, so it can pick the load delay, failure
// rate and creatives first. The handlers that Install subscribes fill events_ and frames_, and the
// tests read the order and timing of delivery from those lists.
class HouseAdsTest : public EngineTest {
 protected:
  // Two empty scenes are enough: Boot is where a test starts, and Next is there to be loaded while
  // a video is showing.
  void SetUp() override {
    WriteBuildList({"Boot", "Next"});
    WriteScene("Boot", R"({"objects": []})");
    WriteScene("Next", R"({"objects": []})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("Boot"));
  }
  // The config pair is the load delay in seconds, then the failure rate from 0 to 1. The
  // subscriptions are made before Initialize and before a test can load, so no event escapes the
  // record. The lambdas hold `this`, so the fixture must outlive any delivery.
  HouseAdsProvider& Install(HouseAdsConfig config = {0.5f, 0.0f}, std::vector<HouseAdCreative> creatives = {TestCreative()}) {
    provider_ = &HouseAdsProvider::Install(*engine_, config, std::move(creatives), [this](int link) { opened_.push_back(link); });
    for (Kind k : {Kind::Loaded, Kind::FailedToLoad, Kind::Opened, Kind::Rewarded, Kind::Closed})
      provider_->Subscribe(k, [this](const RewardedVideoEvent& e) {
        // Kind and frame number are pushed together, so entry i of frames_ is the frame in which
        // events_[i] was delivered, not the one in which it was posted.
        events_.push_back(e.kind);
        frames_.push_back(engine_->clock().frameCount());
      });
    provider_->Initialize("app");
    return *provider_;
  }
  // Frames of 0.1 s until `seconds` of unscaled time have passed since now.
  void Play(double seconds) {
    // The small slack keeps a sum of 0.1 s steps that lands a hair short of the goal from costing
    // one more frame. Play(0.4) is therefore four frames.
    const double until = engine_->clock().unscaledTime() + seconds - 1e-6;
    while (engine_->clock().unscaledTime() < until) engine_->RunFrame(0.1f);
  }
  // Waits one frame longer than the load delay: with 0.5 s it plays 0.6 s. No frame runs after
  // Show, so on return the Opened event is still waiting. A failed ASSERT leaves only this helper,
  // and the calling test carries on.
  void LoadAndShow() {
    provider_->Load(AdRequest{{"Game"}}, "unit");
    Play(provider_->config().loadDelay + 0.1);
    ASSERT_TRUE(provider_->IsLoaded());
    provider_->Show();
    ASSERT_TRUE(provider_->showing());
  }
  // Looks up a path below the overlay's root, such as "Shapes/Shape0". Hidden parts are found too,
  // which lets tests ask whether Close is active yet. Once the overlay is gone the result is null,
  // so Countdown() may be called only while a video is showing.
  Object* Part(const std::string& name) { return engine_->Find(std::string(HouseAdsProvider::kOverlayName) + "/" + name); }
  std::string Countdown() { return Part("Countdown")->GetComponent<Text>()->text; }

  // Set by Install and null until then; the fixture holds the pointer without owning the provider.
  HouseAdsProvider* provider_ = nullptr;
  std::vector<Kind> events_;
  std::vector<long long> frames_;
  // Link indexes handed to the opener callback, which records them in place of opening a store
  // page.
  std::vector<int> opened_;
};

TEST_F(HouseAdsTest, ALoadAnswersAfterItsDelayInUnscaledTime) {
  HouseAdsProvider& p = Install({0.5f, 0.0f});
  engine_->clock().set_timeScale(0.0f);  // a paused game still gets its video
  p.Load(AdRequest{{"Game"}}, "unit");
  p.Load(AdRequest{{"Game"}}, "unit");  // a second request while loading: one answer
  EXPECT_TRUE(p.loading());
  // 0.4 s falls short of the 0.5 s delay, and the 0.2 s played below brings the total to 0.6 s,
  // just past it.
  Play(0.4);
  EXPECT_FALSE(p.IsLoaded());
  EXPECT_TRUE(events_.empty());
  Play(0.2);
  EXPECT_TRUE(p.IsLoaded());
  EXPECT_EQ(events_, (std::vector<Kind>{Kind::Loaded}));
  // Asking again with a video waiting answers at once.
  p.Load(AdRequest{}, "unit");
  // Even an immediate answer is delivered by the frame loop, so one frame has to run before the
  // second Loaded is recorded.
  Frames(1);
  EXPECT_EQ(events_, (std::vector<Kind>{Kind::Loaded, Kind::Loaded}));
}

TEST_F(HouseAdsTest, LoadsFailAtTheSetRateAndReproduceWithTheSeed) {
  struct Case { const char* what; float rate; bool initialise; std::string unit; bool loads; };
  const Case cases[] = {
      {"rate 1 always fails", 1.0f, true, "unit", false},
      {"rate 0 never fails", 0.0f, true, "unit", true},
      {"not initialised", 0.0f, false, "unit", false},
      {"no ad unit id", 0.0f, true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This provider is constructed directly and not through Install, so the loop calls
    // DeliverEvents itself once the frame has moved the clock. With a zero delay one frame is
    // enough for an answer.
    HouseAdsProvider p(*engine_, {0.0f, c.rate}, {TestCreative()}, {});
    std::vector<Kind> got;
    p.Subscribe(Kind::Loaded, [&](const RewardedVideoEvent& e) { got.push_back(e.kind); });
    p.Subscribe(Kind::FailedToLoad, [&](const RewardedVideoEvent& e) {
      got.push_back(e.kind);
      EXPECT_FALSE(e.message.empty());
    });
    // Without this call, Load must still answer, with a FailedToLoad event that carries a message,
    // so a waiting game is never left without a reply.
    if (c.initialise) p.Initialize("app");
    p.Load(AdRequest{}, c.unit);
    engine_->RunFrame(0.1f);
    p.DeliverEvents();
    EXPECT_EQ(got, (std::vector<Kind>{c.loads ? Kind::Loaded : Kind::FailedToLoad}));
    EXPECT_EQ(p.IsLoaded(), c.loads);
  }
  // A rate between: the outcomes follow the shared random source.
  auto outcomes = [&] {
    // Seeding inside the lambda starts both runs from the same random state. A seed set once
    // outside would let the second run continue the sequence and give another string.
    Random::Seed(42);
    HouseAdsProvider p(*engine_, {0.0f, 0.5f}, {TestCreative()}, {});
    p.Initialize("app");
    std::string seen;
    p.Subscribe(Kind::Loaded, [&](const RewardedVideoEvent&) { seen += 'L'; });
    p.Subscribe(Kind::FailedToLoad, [&](const RewardedVideoEvent&) { seen += 'F'; });
    for (int i = 0; i < 32; ++i) {
      p.Load(AdRequest{}, "unit");
      engine_->RunFrame(0.1f);
      p.DeliverEvents();
      // Showing and closing uses up the waiting video. If it stayed, the next Load would answer at
      // once with Loaded and no failure could follow the first success.
      if (p.IsLoaded()) p.Show(), p.Close();
    }
    return seen;
  };
  const std::string first = outcomes();
  EXPECT_EQ(first, outcomes());
  // At a rate of 0.5, 32 loads should hold both outcomes. This keeps the equality above from
  // passing on two strings of a single letter.
  EXPECT_NE(first.find('L'), std::string::npos);
  EXPECT_NE(first.find('F'), std::string::npos);
}

TEST_F(HouseAdsTest, AWatchedVideoReportsOpenedRewardedClosedInOrderOnTheMainLoop) {
  Install();
  LoadAndShow();
  const long long shownAt = engine_->clock().frameCount();
  EXPECT_EQ(events_.back(), Kind::Loaded);  // nothing yet: Opened waits for the service phase
  engine_->RunFrame(0.1f);
  EXPECT_EQ(events_.back(), Kind::Opened);
  EXPECT_EQ(frames_.back(), shownAt + 1);
  // The frame above and these 4.7 s make 4.8 s of a 5 s video, so no reward is due yet. The next
  // 0.3 s bring it to 5.1 s.
  Play(4.7);
  EXPECT_EQ(events_.back(), Kind::Opened);
  Play(0.3);
  EXPECT_EQ(events_.back(), Kind::Rewarded);
  EXPECT_TRUE(provider_->rewardEarned());
  // Close takes the overlay down immediately but only posts its event; the last recorded kind
  // stays Rewarded until another frame delivers Closed.
  provider_->Close();
  EXPECT_EQ(events_.back(), Kind::Rewarded);
  EXPECT_EQ(Part("Countdown"), nullptr);  // the overlay goes at once
  engine_->RunFrame(0.1f);
  EXPECT_EQ(events_, (std::vector<Kind>{Kind::Loaded, Kind::Opened, Kind::Rewarded, Kind::Closed}));
}

TEST_F(HouseAdsTest, EventsPostedByAHandlerWaitForTheNextFrame) {
  HouseAdsProvider& p = Install({0.0f, 0.0f});
  int loads = 0;
  // Reloading from the loaded handler answers at once; it must not loop within one delivery.
  p.Subscribe(Kind::Loaded, [&](const RewardedVideoEvent&) {
    ++loads;
    p.Load(AdRequest{}, "unit");
  });
  // The first answer comes in frame 1, and the handler's reload finds the video still waiting and
  // posts another, which is delivered in frame 2, and so on. Three frames thus give exactly three
  // loads.
  p.Load(AdRequest{}, "unit");
  Frames(3);
  EXPECT_EQ(loads, 3);
}

TEST_F(HouseAdsTest, TheOverlayCountsDownThenOffersCloseAndStaysAcrossSceneLoads) {
  Install();
  LoadAndShow();
  engine_->RunFrame(0.1f);
  Object* root = provider_->overlay();
  ASSERT_NE(root, nullptr);
  // The overlay lives in the persistent scene, which is why loading Next further down does not
  // take it away.
  EXPECT_EQ(&root->scene(), &engine_->persistentScene());
  EXPECT_EQ(root->GetComponent<Canvas>()->sortOrder, HouseAdsProvider::kSortOrder);
  EXPECT_EQ(engine_->Find("HouseAd/Title")->GetComponent<Text>()->text, "TEST GAME");
  // The countdown rounds the remaining time up: 0.1 s in, 4.9 s remain and it reads 5. At 1.1 s
  // the remaining 3.9 s read 4, and at 3.6 s the remaining 1.4 s read 2.
  EXPECT_EQ(Countdown(), "REWARD IN 5");
  EXPECT_TRUE(Part("Skip")->activeInHierarchy());
  EXPECT_FALSE(Part("Close")->activeInHierarchy());

  Play(1.0);
  EXPECT_EQ(Countdown(), "REWARD IN 4");
  const Vec2 shapeAt = Part("Shapes/Shape0")->GetComponent<WidgetRect>()->anchoredPosition;
  ASSERT_TRUE(engine_->LoadSceneNow("Next"));
  Play(0.5);
  EXPECT_NE(Part("Shapes/Shape0")->GetComponent<WidgetRect>()->anchoredPosition, shapeAt);  // animated
  // Time played since Show is 0.1 + 1.0 + 0.5 = 1.6 s of 5, a fill of 0.32. The scene load in
  // between must neither restart nor advance the video.
  const float fill = Part("Progress/Fill")->GetComponent<Image>()->fillAmount;
  EXPECT_NEAR(fill, 1.6f / 5.0f, 0.01f);
  EXPECT_EQ(Countdown(), "REWARD IN 4");
  Play(2.0);
  EXPECT_EQ(Countdown(), "REWARD IN 2");
  Play(1.5);
  EXPECT_EQ(Countdown(), "REWARD EARNED");
  EXPECT_FALSE(Part("Skip")->activeInHierarchy());
  ASSERT_TRUE(Part("Close")->activeInHierarchy());
  EXPECT_FLOAT_EQ(engine_->clock().timeScale(), 1.0f);  // the game's clock is not touched

  Part("Close")->GetComponent<Button>()->Click();
  EXPECT_FALSE(provider_->showing());
  engine_->RunFrame(0.1f);
  EXPECT_EQ(events_.back(), Kind::Closed);
  EXPECT_EQ(engine_->Find("HouseAd"), nullptr);
}

TEST_F(HouseAdsTest, SkippingEarlyEarnsNothing) {
  Install();
  LoadAndShow();
  // Half a second short of the five-second reward. The 2 s played after the skip pass that mark,
  // to show that a closed video does not go on counting towards a reward.
  Play(4.5);
  Part("Skip")->GetComponent<Button>()->Click();
  Play(2.0);
  EXPECT_EQ(events_, (std::vector<Kind>{Kind::Loaded, Kind::Opened, Kind::Closed}));
  EXPECT_FALSE(provider_->rewardEarned());
  // Showing needs a fresh load.
  provider_->Show();
  EXPECT_FALSE(provider_->showing());
}

TEST_F(HouseAdsTest, TheOverlayTakesTheGamesInputAndItsOwnButtonsStillAnswer) {
  // Other tests call Click on a button directly. This one queues pointer events, so widget input
  // has to be installed for the tap to reach Skip.
  WidgetInput::Install(*engine_);
  Install();
  LoadAndShow();
  EXPECT_TRUE(engine_->input().captured());
  Input& in = engine_->input();
  // A tap on "skip", read frame by frame the way the game reads it.
  const Vec2 skip = Part("Skip")->GetComponent<WidgetRect>()->ScreenRectangle().center();
  bool seen = false;
  in.QueuePointer(PointerPhase::Down, skip);
  engine_->RunFrame(0.1f);
  seen |= in.PointerWentDown() || in.PointerHeld();
  in.QueuePointer(PointerPhase::Up, skip);
  engine_->RunFrame(0.1f);
  // The release is the delicate frame: Skip closes the video and lifts the capture in it, yet the
  // game must not see PointerReleased for a press it never received.
  seen |= in.PointerReleased();
  EXPECT_FALSE(provider_->showing()) << "the skip button closed the video";
  EXPECT_FALSE(in.captured());
  EXPECT_FALSE(seen) << "the tap that closed the video reached the game";
  in.QueuePointer(PointerPhase::Down, skip);
  engine_->RunFrame(0.1f);
  EXPECT_TRUE(in.PointerWentDown()) << "the next press is the game's again";
}

TEST_F(HouseAdsTest, TheCallToActionOpensThePromotedGamesStoreLink) {
  // The two durations, 5 and 6 seconds, serve as marks that tell which creative is playing. Link 3
  // goes with the first, and -1 means that the second has none.
  Install({0.1f, 0.0f}, {TestCreative(5.0f, 3), TestCreative(6.0f, -1)});
  LoadAndShow();
  EXPECT_FLOAT_EQ(provider_->current()->duration, 5.0f);
  Part("Cta")->GetComponent<Button>()->Click();
  EXPECT_EQ(opened_, (std::vector<int>{3}));
  provider_->Close();
  // Creatives take turns; one without a link has no active call to action.
  LoadAndShow();
  EXPECT_FLOAT_EQ(provider_->current()->duration, 6.0f);
  EXPECT_FALSE(Part("Cta")->GetComponent<Button>()->interactable);
}

TEST_F(HouseAdsTest, WithoutCreativesTheFallbackPlays) {
  // An empty list must not leave Show with nothing to play: a creative named "fallback" steps in,
  // at least kShortest long.
  Install({0.1f, 0.0f}, {});
  LoadAndShow();
  EXPECT_EQ(provider_->current()->name, "fallback");
  EXPECT_GE(provider_->current()->duration, HouseAdCreative::kShortest);
}

// ---- files ---------------------------------------------------------------------------------

TEST(HouseAdCreatives, ShippedCreativesAndSettingsAreValid) {
  // One list collects the errors of both loaders, so the second check covers the creatives as
  // well. Calling front() in the messages is fine on an empty list, since the message is evaluated
  // only when the assertion fails.
  std::vector<std::string> errors;
  const auto creatives = LoadHouseAdCreatives(ShippedContentDir() / "ads", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_GE(creatives.size(), 2u);
  for (const auto& c : creatives) {
    EXPECT_FALSE(c.title.empty()) << c.name;
    EXPECT_GE(c.duration, 5.0f) << c.name;
    EXPECT_LE(c.duration, 15.0f) << c.name;
  }
  const AppConfig config = AppConfig::Load(ShippedContentDir() / "config.json", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Twenty links match the range 0 to 19 that a creative's storeLink may name.
  EXPECT_EQ(config.storeLinks.size(), 20u);
  EXPECT_FALSE(config.storePage.empty());
  EXPECT_FALSE(config.ads.applicationId.empty());
  EXPECT_FALSE(config.ads.rewardedAdUnitId.empty());
}

TEST(HouseAdCreatives, ErrorsNameTheFileAndPointer) {
  struct Case { const char* json; const char* error; };
  // Each entry has a single fault and is otherwise valid, because the loop expects exactly one
  // error. The durations 4 and 16 lie just outside the allowed 5 to 15.
  const Case cases[] = {
      {R"({"duration": 8})", "ads/x.json: /title: expected a string (required)"},
      {R"({"title": "T", "duration": 4})", "ads/x.json: /duration: expected a number from 5 to 15"},
      {R"({"title": "T", "duration": 16})", "ads/x.json: /duration: expected a number from 5 to 15"},
      {R"({"title": "T", "duration": 8, "storeLink": 20})", "ads/x.json: /storeLink: expected a whole number from -1 (none) to 19"},
      {R"({"title": "T", "duration": 8, "colors": {"top": 3}})", "ads/x.json: /colors/top: expected a colour"},
      {R"({"title": "T", "duration": 8, "shapes": [{"shape": "Star"}]})", "ads/x.json: /shapes/0/shape: expected Rectangle"},
      {R"({"title": "T", "duration": 8, "shapes": [{"size": [1]}]})", "ads/x.json: /shapes/0/size: expected an array of 2"},
      {R"({"title": "T", "duration": 8, "durration": 9})", "ads/x.json: /durration: unknown field"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(HouseAdCreative::Parse(Json::parse(c.json), "ads/x.json", errors)) << c.json;
    ASSERT_EQ(errors.size(), 1u) << c.json;
    // rfind with position 0 can match only at the start, so this is a prefix test: the message may
    // go on, for example with more shape names after "expected Rectangle".
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
  }
}

TEST(AppSettings, BadEntriesKeepTheirDefaultsAndAreReported) {
  TempDir dir;
  const AppConfig defaults;
  {
    std::vector<std::string> errors;
    // Nothing has been written to the folder yet. A missing config file is not an error and leaves
    // the built-in values in place.
    const AppConfig missing = AppConfig::Load(dir.path() / "config.json", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(missing.storeLinks, defaults.storeLinks);
    EXPECT_EQ(missing.storeLinks.size(), 20u);
  }
  struct Case { const char* json; const char* error; };
  const Case cases[] = {
      {"{oops", "config.json: /: expected valid JSON"},
      {R"({"storeLinks": ["a", "b"]})", "config.json: /storeLinks: expected an array of 20 non-empty strings"},
      {R"({"ads": {"houseAds": {"failureRate": 2}}})", "config.json: /ads/houseAds/failureRate: expected a number from 0 to 1"},
      {R"({"ads": {"applicationId": ""}})", "config.json: /ads/applicationId: expected a non-empty string"},
      {R"({"storePag": "x"})", "config.json: /storePag: unknown setting"},
  };
  for (const auto& c : cases) {
    dir.Write("config.json", c.json);
    std::vector<std::string> errors;
    const AppConfig config = AppConfig::Load(dir.path() / "config.json", errors);
    ASSERT_EQ(errors.size(), 1u) << c.json;
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    // A rejected value is dropped whole: the array of two links does not replace the first two of
    // the twenty defaults. Unparsable JSON likewise leaves the defaults.
    EXPECT_EQ(config.storeLinks, defaults.storeLinks);
    EXPECT_EQ(config.ads.applicationId, defaults.ads.applicationId);
    EXPECT_FLOAT_EQ(config.ads.houseAds.failureRate, defaults.ads.houseAds.failureRate);
  }
  // Good entries override, with comments allowed.
  dir.Write("config.json", R"({
    // a comment
    "ads": {"rewardedAdUnitId": "unit-7", "houseAds": {"loadDelay": 0.25, "failureRate": 0.5}},
    "storePage": "https://example.org/flipstick"})");
  std::vector<std::string> errors;
  const AppConfig config = AppConfig::Load(dir.path() / "config.json", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(config.ads.rewardedAdUnitId, "unit-7");
  // Settings are merged one by one: the file has an "ads" section but no applicationId in it, so
  // that one keeps its default.
  EXPECT_EQ(config.ads.applicationId, defaults.ads.applicationId);
  EXPECT_FLOAT_EQ(config.ads.houseAds.loadDelay, 0.25f);
  EXPECT_FLOAT_EQ(config.ads.houseAds.failureRate, 0.5f);
  EXPECT_EQ(config.storePage, "https://example.org/flipstick");
}

TEST(AppSettings, StoreLinksOpenByIndexAndOutOfRangeOpensNothing) {
  AppConfig config;
  std::vector<std::string> opened;
  // The opener reports success for any address, so each false below comes from the application's
  // own check.
  Application app(config, [&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(app.OpenStoreLink(0));
  EXPECT_TRUE(app.OpenStoreLink(19));
  EXPECT_FALSE(app.OpenStoreLink(-1));
  EXPECT_FALSE(app.OpenStoreLink(20));
  EXPECT_TRUE(app.OpenStorePage());
  EXPECT_FALSE(app.OpenUrl(""));
  // Exactly three addresses arrived: indexes -1 and 20 and the empty address were refused before
  // the opener was called.
  EXPECT_EQ(opened, (std::vector<std::string>{config.storeLinks[0], config.storeLinks[19], config.storePage}));
}

}  // namespace
}  // namespace flipstick::testing
