/*
 * Reads ad creatives from JSON and plays them as rewarded videos in a widget overlay. Load starts
 * a timer, Advance finishes it, and Show uses up the loaded video, builds the overlay and captures
 * input. While a video is on screen, Advance compares the clock with the start time to grant the
 * reward and to animate the widgets. Close undoes what Show set up, whether it comes from a button
 * or from Advance finding the overlay gone. Results leave through Post, so subscribers hear of
 * them at the next delivery and not inside these calls.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random.h"
#include "platform/content/json_file.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace flipstick {

using Json = nlohmann::json;

// ---- creatives -----------------------------------------------------------------------------

namespace {

// A sine from -1 to 1, with phase counted in periods: phase 0.25 at time 0 gives 1. The floor on
// period keeps the division away from zero.
float Wave(float t, float period, float phase) {
  return std::sin(2.0f * std::numbers::pi_v<float> * (t / std::max(period, 0.05f) + phase));
}

}  // namespace

std::optional<HouseAdCreative> HouseAdCreative::Parse(const Json& j, const std::string& file, std::vector<std::string>& errors) {
  std::vector<ContentError> problems;
  std::optional<HouseAdCreative> creative = Read(j, file, problems);
  AppendLines(problems, errors);
  return creative;
}

// A bad field does not stop the reading, so one pass can report several problems; only a root that
// is not an object ends it at once. The creative is returned only if nothing failed.
std::optional<HouseAdCreative> HouseAdCreative::Read(const Json& j, const std::string& file, std::vector<ContentError>& problems) {
  using Need = JsonReader::Need;
  JsonReader read(file, problems);
  if (!j.is_object()) {
    read.Fail("/", "expected an object");
    return std::nullopt;
  }
  HouseAdCreative c;
  // The name comes from the path and not from the JSON: "ads/space.json" gives "space".
  c.name = std::filesystem::path(file).stem().string();
  read.Known(j, "", {"title", "tagline", "callToAction", "duration", "storeLink", "colors", "shapes"});
  read.String(j, "", "title", c.title, Need::Required);
  read.String(j, "", "tagline", c.tagline);
  read.String(j, "", "callToAction", c.callToAction);
  read.Number(j, "", "duration", kShortest, kLongest, c.duration, Need::Required);
  if (j.contains("storeLink")) {
    const Json& v = j["storeLink"];
    // The type is tested first because the conversions after it need a number. The range is
    // checked as long long, before the value is narrowed to int.
    if (!v.is_number_integer() || v.get<long long>() < -1 || v.get<long long>() >= AppConfig::kStoreLinkCount)
      read.Fail("/storeLink", "expected a whole number from -1 (none) to " + std::to_string(AppConfig::kStoreLinkCount - 1));
    else
      c.storeLink = v.get<int>();
  }
  if (j.contains("colors")) {
    const Json& colors = j["colors"];
    if (!colors.is_object()) {
      read.Fail("/colors", "expected an object");
    } else {
      read.Known(colors, "/colors", {"top", "bottom", "title", "text", "accent"});
      read.Color(colors, "/colors", "top", c.top);
      read.Color(colors, "/colors", "bottom", c.bottom);
      read.Color(colors, "/colors", "title", c.titleColor);
      read.Color(colors, "/colors", "text", c.textColor);
      read.Color(colors, "/colors", "accent", c.accent);
    }
  }
  if (j.contains("shapes")) {
    const Json& shapes = j["shapes"];
    if (!shapes.is_array()) read.Fail("/shapes", "expected an array");
    // The array test is repeated in the condition because size() also answers for other types: a
    // plain number has size 1, and indexing it would throw.
    for (size_t i = 0; shapes.is_array() && i < shapes.size(); ++i) {
      const std::string at = "/shapes/" + std::to_string(i);
      const Json& s = shapes[i];
      if (!s.is_object()) {
        read.Fail(at, "expected an object");
        continue;
      }
      HouseAdShape shape;
      read.Known(s, at, {"shape", "color", "size", "from", "to", "period", "phase", "pulse"});
      if (s.contains("shape")) {
        bool found = false;
        for (const auto& [value, name] : EnumNames<ImageShape>::values)
          if (s["shape"].is_string() && s["shape"].get<std::string>() == name) {
            shape.shape = value;
            found = true;
          }
        if (!found) read.Fail(at + "/shape", "expected Rectangle, RoundedRectangle or Circle");
      }
      read.Color(s, at, "color", shape.color);
      read.Point(s, at, "size", shape.size);
      read.Point(s, at, "from", shape.from);
      // This must come before "to" is read: a shape that gives no "to" then has two equal end
      // points and stays in place.
      shape.to = shape.from;
      read.Point(s, at, "to", shape.to);
      // The lower limit of 0.2 also serves the pulse, which runs at half the period: 0.1 is still
      // above the floor of 0.05 in Wave.
      read.Number(s, at, "period", 0.2f, 60.0f, shape.period);
      read.Number(s, at, "phase", 0.0f, 1.0f, shape.phase);
      read.Number(s, at, "pulse", 0.0f, 1.0f, shape.pulse);
      c.shapes.push_back(shape);
    }
  }
  if (!read.ok()) return std::nullopt;
  return c;
}

std::vector<HouseAdCreative> LoadHouseAdCreatives(const std::filesystem::path& dir, std::vector<std::string>& errors) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a directory that cannot be opened gives an empty range instead of an
  // exception, and the result is an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  // Directory order is unspecified; sorting makes the order in which the creatives take turns
  // repeatable.
  std::sort(files.begin(), files.end());
  std::vector<HouseAdCreative> creatives;
  for (const auto& path : files) {
    const std::string name = "ads/" + path.filename().string();
    std::vector<ContentError> problems;
    if (const std::optional<Json> j = ReadJsonFile(path, name, problems))
      if (auto c = HouseAdCreative::Read(*j, name, problems)) creatives.push_back(std::move(*c));
    AppendLines(problems, errors);
  }
  return creatives;
}

// The fields not set here keep their defaults: 8 seconds long and no store link, so its call to
// action is drawn but cannot be pressed. The second shape's phase of 0.5 starts it at its `to`
// end.
HouseAdCreative FallbackHouseAdCreative() {
  HouseAdCreative c;
  c.name = "fallback";
  c.title = "FLIPSTICK";
  c.tagline = "Flip it. Stick it. Again!";
  c.callToAction = "KEEP PLAYING";
  c.shapes = {{ImageShape::Circle, {1.0f, 0.82f, 0.25f, 1.0f}, {180, 180}, {-300, 520}, {300, 520}, 3.0f, 0.0f, 0.1f},
              {ImageShape::RoundedRectangle, {1.0f, 0.36f, 0.42f, 1.0f}, {140, 140}, {260, -420}, {-260, -420}, 2.4f, 0.5f, 0.15f}};
  return c;
}

// ---- the provider --------------------------------------------------------------------------

HouseAdsProvider::HouseAdsProvider(Engine& engine, HouseAdsConfig config, std::vector<HouseAdCreative> creatives,
                                   std::function<void(int)> openStoreLink)
    : engine_(engine), config_(config), creatives_(std::move(creatives)), openStoreLink_(std::move(openStoreLink)) {
  // Show indexes this list and takes a remainder by its size, so it must never be empty.
  if (creatives_.empty()) creatives_.push_back(FallbackHouseAdCreative());
}

// Ownership passes to the engine and the caller gets a reference only. The cast relies on
// AddSystem handing back the provider it was just given.
HouseAdsProvider& HouseAdsProvider::Install(Engine& engine, HouseAdsConfig config, std::vector<HouseAdCreative> creatives,
                                            std::function<void(int)> openStoreLink) {
  auto provider = std::make_unique<HouseAdsProvider>(engine, config, std::move(creatives), std::move(openStoreLink));
  return static_cast<HouseAdsProvider&>(*engine.AddSystem<RewardedVideoProvider>(std::move(provider)));
}

double HouseAdsProvider::now() const { return engine_.clock().unscaledTime(); }

void HouseAdsProvider::Initialize(std::string_view applicationId) {
  initialized_ = true;
  log::Debug("house ads: initialised for application ", applicationId);
}

// Each refusal is answered by an event, not by a return value. A load may be requested while a
// video plays, since Show has already cleared loaded_; the next video then gets ready underneath.
void HouseAdsProvider::Load(const AdRequest&, std::string_view adUnitId) {
  if (!initialized_) return Post({RewardedVideoEventKind::FailedToLoad, "not initialised"});
  if (adUnitId.empty()) return Post({RewardedVideoEventKind::FailedToLoad, "no ad unit id"});
  if (loaded_) return Post({RewardedVideoEventKind::Loaded});  // one is already waiting
  if (loading_) return;  // the load in flight answers this request too
  loading_ = true;
  loadDue_ = now() + config_.loadDelay;
  // Draw only when the outcome is uncertain, so the default settings leave the game's random
  // sequence untouched.
  const float rate = config_.failureRate;
  // The outcome is fixed here, though it is reported only at loadDue_, so a later set_config does
  // not change a load already in flight.
  loadFails_ = rate >= 1.0f || (rate > 0.0f && Random::Value() < rate);
  log::Debug("house ads: loading for unit ", adUnitId);
}

void HouseAdsProvider::Show() {
  if (showing_ || !loaded_) {
    log::Debug("house ads: show ignored: ", showing_ ? "a video is on screen" : "no video loaded");
    return;
  }
  // One load pays for one showing; the next Show needs another Load.
  loaded_ = false;
  showing_ = true;
  earned_ = false;
  shownAt_ = now();
  // The index on screen is kept apart from the next one, because remaining, current and Advance
  // still need it after the turn has moved on. Three creatives play as 0, 1, 2, 0.
  shownCreative_ = nextCreative_;
  nextCreative_ = (nextCreative_ + 1) % creatives_.size();
  BuildOverlay(creatives_[shownCreative_]);
  // Sets the starting positions and an empty progress bar at once, without waiting for the first
  // Advance.
  Animate(creatives_[shownCreative_], 0.0f);
  // The video covers the game: its pointer and back key must not play on underneath.
  engine_.input().Capture(this);
  Post({RewardedVideoEventKind::Opened});
}

void HouseAdsProvider::Close() {
  // A second call does nothing, so each showing posts a single Closed. earned_ is left as it is
  // and can still be read until the next Show resets it.
  if (!showing_) return;
  showing_ = false;
  // The overlay may already be gone when Advance calls this; the input capture must be released in
  // either case.
  if (Object* o = overlay_.get()) engine_.Destroy(o);
  overlay_ = nullptr;
  engine_.input().Release(this);
  Post({RewardedVideoEventKind::Closed});
}

float HouseAdsProvider::remaining() const {
  if (!showing_) return 0.0f;
  return std::max(0.0f, creatives_[shownCreative_].duration - static_cast<float>(now() - shownAt_));
}

// Runs once per showing, guarded by earned_ in Advance. It trades the skip button for the close
// button but leaves the video up, so Rewarded is queued ahead of the Closed that the player's
// press brings.
void HouseAdsProvider::EarnReward() {
  earned_ = true;
  if (Object* o = skip_.get()) o->SetActive(false);
  if (Object* o = close_.get()) o->SetActive(true);
  RewardedVideoEvent event{RewardedVideoEventKind::Rewarded};
  event.rewardType = "reward";
  event.rewardAmount = 1;
  Post(std::move(event));
}

void HouseAdsProvider::Advance() {
  // Handled before the check for a running video, so a load also completes while one is on screen.
  if (loading_ && now() >= loadDue_) {
    loading_ = false;
    if (loadFails_) {
      Post({RewardedVideoEventKind::FailedToLoad, "no fill"});
    } else {
      loaded_ = true;
      Post({RewardedVideoEventKind::Loaded});
    }
  }
  if (!showing_) return;
  if (!overlay_) {  // removed by someone else: the video is over, as if closed
    Close();
    return;
  }
  const HouseAdCreative& creative = creatives_[shownCreative_];
  const float elapsed = static_cast<float>(now() - shownAt_);
  // The reward comes before the animation, so the countdown text changes to its earned form in the
  // same frame.
  if (!earned_ && elapsed >= creative.duration) EarnReward();
  Animate(creative, elapsed);
}

// ---- the overlay ---------------------------------------------------------------------------

namespace {

// Anchors are fractions of the parent, with y rising from the bottom. Where the two anchors
// coincide, size is the widget's own size; where they differ, it is added to the span between
// them.
struct Placement {
  Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};
};

Object& Widget(Scene& scene, Transform& parent, const char* name, const Placement& p) {
  Object& o = scene.CreateObject(name, &parent);
  WidgetRect* r = o.AddComponent<WidgetRect>();
  r->anchorMin = p.anchorMin;
  r->anchorMax = p.anchorMax;
  r->pivot = p.pivot;
  r->anchoredPosition = p.position;
  r->sizeDelta = p.size;
  return o;
}

Image* Fill(Object& o, Vec4 color, ImageShape shape = ImageShape::Rectangle, float corner = 24.0f) {
  Image* i = o.AddComponent<Image>();
  i->color = color;
  i->shape = shape;
  i->cornerRadius = corner;
  return i;
}

Text* Label(Object& o, std::string text, float size, Vec4 color, TextAlignment align = TextAlignment::MiddleCenter) {
  Text* t = o.AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  return t;
}

// Anchors at opposite corners and no extra size: the widget fills its parent.
Placement Stretch() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

std::string CountdownText(float remaining) {
  // Rounding up keeps the count at 1 until time is really over: 7.3 shows 8 and 0.2 shows 1.
  return "REWARD IN " + std::to_string(static_cast<int>(std::ceil(std::max(remaining, 0.0f))));
}

constexpr Vec4 kDark{0.06f, 0.07f, 0.12f, 1.0f};

}  // namespace

// Widgets are created from back to front, the backdrop first and the pill ahead of its countdown.
// Scripts find the controls by object name, so renaming one breaks their paths.
void HouseAdsProvider::BuildOverlay(const HouseAdCreative& c) {
  Scene& scene = engine_.persistentScene();
  Object& root = scene.CreateObject(kOverlayName);
  root.AddComponent<Canvas>()->sortOrder = kSortOrder;
  root.AddComponent<WidgetRect>();
  overlay_ = &root;
  Transform& top = root.transform();

  // A vertical gradient from bands; being opaque, it also keeps presses off the game's buttons.
  Object& backdrop = Widget(scene, top, "Backdrop", Stretch());
  constexpr int kBands = 32;
  for (int i = 0; i < kBands; ++i) {
    const float a = static_cast<float>(i) / kBands, b = static_cast<float>(i + 1) / kBands;
    Object& band = Widget(scene, backdrop.transform(), ("Band" + std::to_string(i)).c_str(),
                          {{0, a}, {1, b}, {0.5f, 0.5f}, {0, 0}, {0, 2}});  // 2 units overlap: no seams
    // Each band takes the colour at its middle: band 0 lies 1/64 of the way from bottom to top,
    // band 31 lies 63/64.
    const Vec4 color = glm::mix(c.bottom, c.top, (a + b) * 0.5f);
    // Alpha is forced to 1, so a creative with translucent colours still hides the game.
    Fill(band, Vec4(Vec3(color), 1.0f));
  }

  Object& shapes = Widget(scene, top, "Shapes", Stretch());
  // Entries of an earlier showing must go, because Animate pairs shapes_[i] with the creative's
  // shape i.
  shapes_.clear();
  for (size_t i = 0; i < c.shapes.size(); ++i) {
    const HouseAdShape& s = c.shapes[i];
    Object& o = Widget(scene, shapes.transform(), ("Shape" + std::to_string(i)).c_str(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, s.from, s.size});
    Fill(o, s.color, s.shape, std::min(s.size.x, s.size.y) * 0.25f);
    shapes_.emplace_back(o.GetComponent<WidgetRect>());
  }

  title_ = Label(Widget(scene, top, "Title", {{0.5f, 0.62f}, {0.5f, 0.62f}, {0.5f, 0.5f}, {0, 0}, {940, 300}}), c.title,
                 118, c.titleColor);
  Label(Widget(scene, top, "Tagline", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {880, 180}}), c.tagline, 54,
        c.textColor);

  Object& cta = Widget(scene, top, "Cta", {{0.5f, 0.24f}, {0.5f, 0.24f}, {0.5f, 0.5f}, {0, 0}, {660, 170}});
  Fill(cta, c.accent, ImageShape::RoundedRectangle, 85);
  Button* ctaButton = cta.AddComponent<Button>();
  Label(Widget(scene, cta.transform(), "Label", Stretch()), c.callToAction, 64, kDark)->shadow = false;
  // Calling an empty std::function throws, so the button works only if there is both a link and a
  // function to open it. Pressing it does not by itself end the video.
  if (c.storeLink >= 0 && openStoreLink_) {
    const int link = c.storeLink;
    ctaButton->AddClickHandler([this, link] { openStoreLink_(link); });
  } else {
    ctaButton->interactable = false;
  }
  cta_ = &cta;

  Object& badge = Widget(scene, top, "Badge", {{0, 1}, {0, 1}, {0, 1}, {36, -44}, {110, 64}});
  Fill(badge, {0, 0, 0, 0.45f}, ImageShape::RoundedRectangle, 18);
  Label(Widget(scene, badge.transform(), "Label", Stretch()), "AD", 38, {1, 1, 1, 1});

  Object& progress = Widget(scene, top, "Progress", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 14}});
  Fill(progress, {1, 1, 1, 0.25f});
  Object& fill = Widget(scene, progress.transform(), "Fill", Stretch());
  progressFill_ = Fill(fill, c.accent);

  // A dark pill keeps the countdown readable over light creatives.
  Fill(Widget(scene, top, "CountdownPill", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -44}, {460, 72}}), {0, 0, 0, 0.35f},
       ImageShape::RoundedRectangle, 36);
  countdown_ = Label(Widget(scene, top, "Countdown", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -44}, {620, 72}}),
                     CountdownText(c.duration), 44, {1, 1, 1, 1});

  Object& skip = Widget(scene, top, "Skip", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70}, {520, 96}});
  Fill(skip, {0, 0, 0, 0.35f}, ImageShape::RoundedRectangle, 48);
  // Skip and close run the same Close; whether the reward was earned depends only on EarnReward
  // having run before.
  skip.AddComponent<Button>()->AddClickHandler([this] { Close(); });
  Label(Widget(scene, skip.transform(), "Label", Stretch()), "SKIP - NO REWARD", 38, {1, 1, 1, 0.85f});
  skip_ = &skip;

  Object& close = Widget(scene, top, "Close", {{1, 1}, {1, 1}, {1, 1}, {-32, -30}, {124, 124}});
  Fill(close, {1, 1, 1, 1}, ImageShape::Circle);
  close.AddComponent<Button>()->AddClickHandler([this] { Close(); });
  Label(Widget(scene, close.transform(), "Label", Stretch()), "X", 64, kDark)->shadow = false;
  // Hidden until EarnReward activates it, so until then skip is the overlay's only way out.
  close.SetActive(false);
  close_ = &close;
}

// Everything is computed from the elapsed time and nothing is accumulated, so the motion does not
// depend on the frame rate.
void HouseAdsProvider::Animate(const HouseAdCreative& c, float elapsed) {
  for (size_t i = 0; i < shapes_.size() && i < c.shapes.size(); ++i) {
    WidgetRect* r = shapes_[i].get();
    if (!r) continue;
    const HouseAdShape& s = c.shapes[i];
    // With phase 0 and a period of 2 s, swing is 0 at the start, 0.5 after half a second, 1 at one
    // second and 0 again at two.
    const float swing = 0.5f - 0.5f * Wave(elapsed, s.period, s.phase + 0.25f);  // 0 at `from`, eased
    r->anchoredPosition = glm::mix(s.from, s.to, swing);
    // Pulses twice per swing, around the base size: 180 units with a pulse of 0.1 vary between 162
    // and 198.
    r->sizeDelta = s.size * (1.0f + s.pulse * Wave(elapsed, s.period * 0.5f, s.phase));
  }
  // 118 is the size the title was built with in BuildOverlay; the two must change together.
  if (Text* t = title_.get()) t->fontSize = 118.0f * (1.0f + 0.04f * Wave(elapsed, 1.6f, 0.0f));
  if (Object* o = cta_.get()) {
    const float s = 1.0f + 0.035f * Wave(elapsed, 1.2f, 0.0f);
    o->transform().set_localScale({s, s, 1.0f});
  }
  // Read admits no duration under 5 s, so a creative from a file cannot divide by zero here. 4 s
  // of 8 fill half the bar.
  if (Image* f = progressFill_.get()) f->fillAmount = std::clamp(elapsed / c.duration, 0.0f, 1.0f);
  if (Text* t = countdown_.get()) t->text = earned_ ? "REWARD EARNED" : CountdownText(c.duration - elapsed);
}

}  // namespace flipstick
