// Online matches played to their end between engines over the in-process room: the tick of
// every mode (places, spectating, end conditions, the master's clock), the end panel (place,
// rating, coins), the quit penalty, the destroy mode's replacements and targets, the racing
// course for a late joiner, and a peer that would otherwise wait in a room that has closed.
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/preference_keys.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "match/race_progress.h"
#include "online/network_view.h"
#include "online/room_players.h"
#include "platform/preferences/preferences.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"
#include "throw/follow_camera.h"
#include "throw/throw_object.h"
#include "throw/template_data.h"

namespace flipstick::testing {
namespace {

constexpr float kFrame = 0.25f;  // one online tick per frame

const char* const kModeNames[] = {"Racing", "Flipping", "Survival", "Destroy"};

std::string Label(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "WidgetRect"}, {"type": "Text"}]})";
}

// An online scene of `mode`: matchmaking, the room's players, the match with its HUD, a
// camera, and in racing the course builder and the race markers.
std::string OnlineScene(GameMode mode, float matchSeconds) {
  const bool racing = mode == GameMode::Racing;
  return std::string(R"({"objects": [
    {"name": "Room", "components": [{"type": "Matchmaking"}]},
    {"name": "Players", "components": [{"type": "NetworkView", "viewID": 2}, {"type": "RoomPlayers", "slots": 6}]},
    {"name": "Skins", "components": [{"type": "SkinFamilies", "families": [["Player"]]}]},
    {"name": "Camera", "components": [{"type": "FollowCamera"}]},)") +
         (racing ? R"(
    {"name": "Course", "components": [{"type": "NetworkView", "viewID": 3}, {"type": "RoadBuilder",
      "roadTemplates": ["Road"], "propTemplates": ["Prop"], "goalObject": "Goal"}]},)"
                 : "") +
         R"(
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      )" + Label("Status") + "," + Label("Searching") + R"(,
      {"name": "SearchingBox", "components": [{"type": "WidgetRect"}], "children": [
        {"name": "Timer", "components": [{"type": "WidgetRect"}]}]},
      {"name": "Bar", "components": [{"type": "WidgetRect", "sizeDelta": [0, 40]}, {"type": "Image"}]},
      {"name": "Spectating", "active": false, "components": [{"type": "WidgetRect"}], "children": [)" +
         Label("Name") + R"(]},
      {"name": "End", "active": false, "components": [{"type": "WidgetRect"}], "children": [)" + Label("Place") +
         "," + Label("Coins") + "," + Label("Rating") + R"(]},
      {"name": "Track", "components": [{"type": "WidgetRect"}, {"type": "RaceProgress", "minPosX": -100,
        "maxPosX": 100, "playerMarker": "Canvas/Track/Me", "opponentMarker": "Canvas/Track/Them"}], "children": [
        {"name": "Me", "components": [{"type": "WidgetRect", "anchoredPosition": [-100, 7]}]},
        {"name": "Them", "components": [{"type": "WidgetRect", "anchoredPosition": [-100, 9]}]}]}
    ]},
    {"name": "Manager", "components": [
      {"type": "NetworkView", "viewID": 1},
      {"type": "MatchManager", "mode": ")" + kModeNames[static_cast<int>(mode)] + R"(", "online": true,
       "skins": "Skins", "followCamera": "Camera", "explosionTemplate": "Boom", "roadLength": 50,
       "onlineMatchSeconds": )" + std::to_string(matchSeconds) + R"(},
      {"type": "MatchHud", "progressBar": "Canvas/Bar",
       "onlineStatusText": "Canvas/Status", "searchTimeText": "Canvas/Searching",
       "searchingPanel": "Canvas/SearchingBox/Timer", "spectatingPanel": "Canvas/Spectating",
       "spectatingNameText": "Canvas/Spectating/Name", "onlineEndPanel": "Canvas/End",
       "onlineEndPlaceText": "Canvas/End/Place", "onlineEndCoinsText": "Canvas/End/Coins",
       "onlineEndRatingText": "Canvas/End/Rating"}]}
  ]})";
}

const char* SceneOf(GameMode mode) {
  switch (mode) {
    case GameMode::Racing: return "Gameplay1Multiplayer";
    case GameMode::Flipping: return "Gameplay2Multiplayer";
    case GameMode::Survival: return "Gameplay3Multiplayer";
    case GameMode::Destroy: return "Gameplay4Multiplayer";
  }
  return "";
}

// Runs an action once, in its engine's next frame: play code reaches its own match and room
// only while its engine runs.
class FrameAction : public Component {
 public:
  std::function<void()> action;
  void OnFrame() override {
    if (action) std::exchange(action, nullptr)();
    engine().Destroy(&object());
  }
};

class OnlineMatchTest : public ::testing::Test {
 protected:
  using Peer = RoomPeerEngine;

  void SetUp() override {
    content_.Write("build.json", R"({"scenes": ["Menu", "Gameplay1Multiplayer", "Gameplay2Multiplayer",
                                    "Gameplay3Multiplayer", "Gameplay4Multiplayer"]})");
    content_.Write("scenes/Menu.json", R"({"objects": []})");
    content_.Write("templates/Player.json", R"({"name": "Player", "tag": "Player", "components": [
      {"type": "NetworkView"}, {"type": "ThrowObject"},
      {"type": "StartPoses", "destroyPosition": [7, 8, 0], "destroyRotation": [0, 0, 40]}],
      "children": [{"name": "PositionCamera", "position": [0, 1, 0]},
                   {"name": "FirstPositionCamera", "position": [0, 1, -10]}]})");
    content_.Write("templates/Target.json", R"({"name": "Target", "tag": "ObjectGameplay4", "components": [
      {"type": "NetworkView"}, {"type": "DestroyTarget"}]})");
    content_.Write("templates/Boom.json", R"({"name": "Boom"})");
    content_.Write("templates/Spinner.json", R"({"name": "Spinner", "components": [{"type": "NetworkView"},
      {"type": "SpinningProp", "speed": 90}]})");
    content_.Write("templates/Road.json", R"({"name": "Road"})");
    content_.Write("templates/Prop.json", R"({"name": "Prop", "components": [{"type": "NetworkView"},
      {"type": "PiecePlacement", "startPosition": [0, 0.5, 0.25], "startRotation": [0, 30, 0], "width": 1}]})");
    content_.Write("templates/Goal.json", R"({"name": "Goal", "tag": "Goal", "position": [0, 0.5, -1],
      "components": [{"type": "NetworkView"}]})");
  }

  void Write(GameMode mode, float matchSeconds = 90.0f) {
    content_.Write(std::string("scenes/") + SceneOf(mode) + ".json", OnlineScene(mode, matchSeconds));
  }

  // A player entering the online scene of `mode` this frame; names run P1, P2, ...
  Peer& Enter(GameMode mode, int sizeRoom) {
    Peer& p = peers_.emplace_back(StartRoomPeer(hub_, content_.path()));
    Preferences& prefs = p.engine->prefs();
    prefs.SetInt(keys::kTypeGame, static_cast<int>(mode));
    prefs.SetInt(keys::kSizeRoom, sizeRoom);
    prefs.SetInt(keys::kElo, 1000);
    prefs.SetString(keys::kNamePlayer, "P" + std::to_string(peers_.size()));
    EXPECT_TRUE(p.engine->LoadSceneNow(SceneOf(mode)));
    return p;
  }

  // Whole frames: each engine delivers what the room has for it, then runs its frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      for (Peer& p : peers_)
        if (p.engine) p.engine->RunFrame(kFrame);
  }
  // Frames until `done` holds (at most `limit`); the number run.
  int FramesUntil(const std::function<bool()>& done, int limit = 100) {
    int n = 0;
    while (!done() && n < limit) {
      Frames(1);
      ++n;
    }
    return n;
  }
  void PlayFromTheStart() {
    FramesUntil([&] {
      for (Peer& p : peers_)
        if (p.engine && Match(p).state() != MatchState::Playing) return false;
      return true;
    });
    for (Peer& p : peers_) ASSERT_EQ(Match(p).state(), MatchState::Playing);
  }
  // Quits the application: the components hear it, then the room is left as the process ends.
  void Quit(Peer& p) {
    p.engine->SendApplicationQuit();
    quitElo_ = p.engine->prefs().GetInt(keys::kElo);
    p.engine.reset();
  }

  static MatchManager& Match(Peer& p) { return *p.engine->FindObjectOfType<MatchManager>(); }
  static ThrowObject& Own(Peer& p) { return *Match(p).player(); }
  static int ViewOf(const ThrowObject& t) { return t.GetComponent<NetworkView>()->viewID; }
  // Peer `on`'s copy of the object with view `id`.
  static ThrowObject* CopyOn(Peer& on, int id) {
    NetworkView* view = on.room->FindView(id);
    return view ? view->GetComponent<ThrowObject>() : nullptr;
  }
  // A room message through the peer's own player object, as its play code sends it, in the
  // peer's next frame.
  static void SendFromOwn(Peer& p, const std::string& message, std::vector<net::Value> args) {
    p.engine->CreateObject("Action").AddComponent<FrameAction>()->action = [&p, message, args] {
      p.room->Send(*Own(p).GetComponent<NetworkView>(), message, args, false);
    };
  }
  static void MoveEverywhere(std::deque<Peer>& peers, int id, float x) {
    for (Peer& p : peers)
      if (p.engine)
        if (NetworkView* view = p.room->FindView(id)) view->transform().set_position(Vec3(x, 0, 0));
  }
  static const std::string& TextOn(Peer& p, const std::string& path) { return p.engine->Find(path)->GetComponent<Text>()->text; }
  static bool EndShown(Peer& p) { return p.engine->Find("Canvas/End")->activeSelf(); }
  void ExpectEnd(Peer& p, const std::string& place, const std::string& rating, int coins) {
    ASSERT_TRUE(EndShown(p));
    EXPECT_EQ(TextOn(p, "Canvas/End/Place"), place);
    EXPECT_EQ(TextOn(p, "Canvas/End/Rating"), rating);
    EXPECT_EQ(TextOn(p, "Canvas/End/Coins"), std::to_string(coins));
    EXPECT_EQ(p.engine->prefs().GetInt(keys::kCoin), coins);
  }

  TempDir content_;
  FakeRoomHub hub_;
  std::deque<Peer> peers_;  // after the hub: the peers go first
  int quitElo_ = 0;
};

// Flipping is timed: the master client's clock ends it at its 451st tick (90 s), every peer's
// bar follows the clock, and each peer's place and rating come from the flips.
TEST_F(OnlineMatchTest, TheMastersClockEndsAFlippingMatchAtItsFourHundredAndFiftyFirstTick) {
  Write(GameMode::Flipping);
  Peer& a = Enter(GameMode::Flipping, 2);
  Peer& b = Enter(GameMode::Flipping, 2);
  PlayFromTheStart();
  ASSERT_TRUE(a.link->isMasterClient());
  Own(a).flips = 3;
  SendFromOwn(a, "SyncScore", {int32_t{ViewOf(Own(a))}, int32_t{3}});
  Own(b).flips = 1;
  SendFromOwn(b, "SyncScore", {int32_t{ViewOf(Own(b))}, int32_t{1}});

  Frames(1);  // the first tick
  Frames(1);  // its clock reaches the other peer
  EXPECT_NEAR(Match(b).GetComponent<MatchHud>()->barSize().x, 2 * 770.0f * 0.2f / 90.0f, 0.01f);
  const int ticks = 2 + FramesUntil([&] { return Match(a).state() == MatchState::Ended; }, 500);
  EXPECT_EQ(ticks, 451);
  Frames(1);
  EXPECT_EQ(Match(b).state(), MatchState::Ended);
  EXPECT_EQ(Match(b).matchClock(), Match(a).matchClock());
  EXPECT_FLOAT_EQ(Match(b).GetComponent<MatchHud>()->barSize().x, 770.0f);
  Frames(2);
  EXPECT_FALSE(EndShown(a)) << "the end panel comes 0.6 s after the end";
  Frames(3);
  ExpectEnd(a, "1ST", "1005[+5]", 1);  // 3 flips pay 1 coin
  ExpectEnd(b, "2ND", "997[-3]", 0);
  EXPECT_EQ(a.engine->prefs().GetInt(keys::kElo), 1005);
  EXPECT_EQ(a.engine->prefs().GetInt(keys::kResultElo), 5);
  EXPECT_EQ(b.engine->prefs().GetInt(keys::kElo), 997);
  EXPECT_EQ(b.engine->prefs().GetInt(keys::kResultElo), -3);
}

// Racing: places go out as they change; a finished player watches the leader among those still
// racing, named as it announced itself; the race ends when the last one finishes.
TEST_F(OnlineMatchTest, RacingPlacesSpectatingAndTheEnd) {
  Write(GameMode::Racing);
  Peer& a = Enter(GameMode::Racing, 2);
  Peer& b = Enter(GameMode::Racing, 2);
  PlayFromTheStart();
  const int idA = ViewOf(Own(a)), idB = ViewOf(Own(b));
  MoveEverywhere(peers_, idA, 10);
  MoveEverywhere(peers_, idB, 45);
  Frames(3);
  EXPECT_EQ(CopyOn(b, idA)->place, 2);
  EXPECT_EQ(CopyOn(a, idB)->place, 1);
  // The race markers: the local player's and the opponent's, 2 short of the road's 50.
  const auto markerX = [](Peer& p, const char* marker) {
    return p.engine->Find(std::string("Canvas/Track/") + marker)->GetComponent<WidgetRect>()->anchoredPosition;
  };
  EXPECT_NEAR(markerX(a, "Me").x, -100 + 200 * 10 / 48.0f, 0.01f);
  EXPECT_EQ(markerX(a, "Them"), Vec2(-100 + 200 * 45 / 48.0f, 9));

  // The leader falls out: the one still racing trails it, so the race goes on.
  SendFromOwn(b, "SetDeathPlayer", {int32_t{idB}});
  Frames(8);
  EXPECT_EQ(Match(a).state(), MatchState::Playing);
  ASSERT_EQ(Match(b).state(), MatchState::Playing);
  const FollowCamera* camera = b.engine->Find("Camera")->GetComponent<FollowCamera>();
  EXPECT_EQ(camera->target.get(), &CopyOn(b, idA)->transform().Find("PositionCamera")->object());
  // The camera jumped beside the leader, at the depth of the leader's first view.
  const Vec3 eye = b.engine->Find("Camera")->transform().position();
  EXPECT_NEAR(eye.x, 10 + 2, 0.01f);
  EXPECT_NEAR(eye.z, -10, 0.01f);
  EXPECT_TRUE(b.engine->Find("Canvas/Spectating")->activeSelf());
  EXPECT_EQ(TextOn(b, "Canvas/Spectating/Name"), "P1");
  EXPECT_FALSE(a.engine->Find("Canvas/Spectating")->activeSelf());

  SendFromOwn(a, "SetDeathPlayer", {int32_t{idA}});  // everybody has finished
  FramesUntil([&] { return EndShown(a) && EndShown(b); }, 20);
  ExpectEnd(a, "2ND", "997[-3]", 0);
  ExpectEnd(b, "1ST", "1005[+5]", 2);  // 45 units pay 2 coins
}

// Survival in a room of three: the first out is third, out on its own device at once; the last
// one alive ends the match for everyone and takes first place.
TEST_F(OnlineMatchTest, SurvivalPlacesTheLastOneAliveFirst) {
  Write(GameMode::Survival);
  Peer& a = Enter(GameMode::Survival, 3);
  Peer& b = Enter(GameMode::Survival, 3);
  Peer& c = Enter(GameMode::Survival, 3);
  PlayFromTheStart();
  const auto outOfLives = [](Peer& p) {
    Own(p).deaths = 3;
    SendFromOwn(p, "SyncDeath", {int32_t{ViewOf(Own(p))}, int32_t{3}});
    SendFromOwn(p, "SetDeathPlayer", {int32_t{ViewOf(Own(p))}});
  };
  outOfLives(b);
  Frames(8);
  EXPECT_EQ(Match(b).state(), MatchState::Ended);
  EXPECT_EQ(Match(a).state(), MatchState::Playing);
  outOfLives(c);
  FramesUntil([&] { return EndShown(a) && EndShown(b) && EndShown(c); }, 20);
  for (Peer* p : {&a, &b, &c}) EXPECT_EQ(Match(*p).state(), MatchState::Ended);
  EXPECT_EQ(TextOn(a, "Canvas/End/Place"), "1ST");
  EXPECT_EQ(TextOn(c, "Canvas/End/Place"), "2ND");
  EXPECT_EQ(TextOn(b, "Canvas/End/Place"), "3RD");
  EXPECT_EQ(TextOn(a, "Canvas/End/Rating"), "1000[+0]");  // a room of three has no row
}

// Quitting the application once the match has started (the countdown too) costs 15 points;
// the player left alone ends the match at its next tick and is placed first.
TEST_F(OnlineMatchTest, AQuitterIsChargedAndThePlayerLeftAloneWins) {
  struct Case {
    const char* when;
    GameMode mode;
    MatchState quitIn;
    int quitterElo;
    bool otherWins;
  } cases[] = {
      {"racing, mid-match", GameMode::Racing, MatchState::Playing, 985, true},
      {"destroy, mid-match", GameMode::Destroy, MatchState::Playing, 985, true},
      {"flipping, in the countdown", GameMode::Flipping, MatchState::Starting, 985, true},
      {"survival, mid-match", GameMode::Survival, MatchState::Playing, 985, true},
      {"racing, while searching", GameMode::Racing, MatchState::SearchingForPlayers, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    peers_.clear();
    Write(c.mode);
    const int size = c.quitIn == MatchState::SearchingForPlayers ? 3 : 2;
    Peer& a = Enter(c.mode, size);
    Peer& b = Enter(c.mode, size);
    FramesUntil([&] { return Match(b).state() == c.quitIn; });
    ASSERT_EQ(Match(b).state(), c.quitIn);
    if (c.quitIn == MatchState::Starting) Frames(1);  // the countdown has begun: the room is closed
    Quit(b);
    EXPECT_EQ(quitElo_, c.quitterElo);
    Frames(20);
    if (c.otherWins) {
      EXPECT_EQ(Match(a).state(), MatchState::Ended);
      ExpectEnd(a, "1ST", "1005[+5]", 0);
    } else {
      EXPECT_EQ(Match(a).state(), MatchState::SearchingForPlayers);
      EXPECT_TRUE(a.link->roomOpen()) << "a room still searching takes the next player";
    }
  }
}

// An end that arrives during the countdown (from a peer that started first) is final: the
// countdown does not turn the match back into play.
TEST_F(OnlineMatchTest, AnEndDuringTheCountdownIsFinal) {
  Write(GameMode::Flipping);
  Peer& a = Enter(GameMode::Flipping, 2);
  Peer& b = Enter(GameMode::Flipping, 2);
  FramesUntil([&] { return Match(a).state() == MatchState::Starting && Match(b).state() == MatchState::Starting; });
  Frames(1);
  SendFromOwn(a, "SetEndGame", {});
  Frames(12);
  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(p == &a ? "the sender" : "the other");
    EXPECT_EQ(Match(*p).state(), MatchState::Ended);
    EXPECT_NE(Own(*p).state, PlayerState::Playing);
    EXPECT_TRUE(EndShown(*p));
  }
}

// Another peer started the match (only a start closes the room) and left before this one had
// counted it: rather than wait in a room nobody can join, this peer starts too, after a grace.
TEST_F(OnlineMatchTest, APeerSearchingInAClosedRoomStartsAfterAGrace) {
  Write(GameMode::Racing);
  Peer& a = Enter(GameMode::Racing, 2);
  Frames(4);
  ASSERT_EQ(Match(a).state(), MatchState::SearchingForPlayers);
  a.link->SetRoomOpen(false);
  Frames(3);
  EXPECT_EQ(Match(a).state(), MatchState::SearchingForPlayers) << "within the grace";
  Frames(20);
  EXPECT_EQ(Match(a).state(), MatchState::Ended);
  EXPECT_EQ(TextOn(a, "Canvas/End/Place"), "1ST");
}

// Destroy mode: a spent object that scored is replaced by an object of the player's own,
// announced in the player's slot; a target hit on any peer goes from the room; the scores
// decide the places, and a player who did not send the end is paid too.
TEST_F(OnlineMatchTest, DestroyReplacementsTargetsAndScores) {
  Write(GameMode::Destroy, 4.0f);
  Peer& a = Enter(GameMode::Destroy, 2);
  Peer& b = Enter(GameMode::Destroy, 2);
  PlayFromTheStart();

  // B's throw scored: its object is spent and replaced.
  ThrowObject* spent = &Own(b);
  const int spentId = ViewOf(*spent);
  spent->hitTarget = true;
  SendFromOwn(b, "SetStatusNothing", {int32_t{spentId}});
  Frames(2);
  ThrowObject& next = Own(b);
  ASSERT_NE(&next, spent);
  EXPECT_EQ(next.state, PlayerState::Playing);
  EXPECT_EQ(next.GetComponent<NetworkView>()->ownerActor, b.link->localActor());
  EXPECT_EQ(next.transform().position(), Vec3(7, 8, 0));
  EXPECT_NEAR(next.transform().eulerAngles().z, 210.0f, 0.01f);
  Frames(1);
  const int slot = RoomPlayers::Of(*b.engine)->localSlot();
  for (Peer* p : {&a, &b})
    EXPECT_EQ(RoomPlayers::Of(*p->engine)->players()[static_cast<size_t>(slot)]->GetComponent<NetworkView>()->viewID,
              ViewOf(next))
        << "every peer's list holds the object in play";
  EXPECT_NE(CopyOn(a, spentId), nullptr) << "the spent object stays 2 s";

  // A target of the room, hit on the peer that is not the master.
  Object* target = a.room->Instantiate("Gameplay4/Object/Target", Vec3(0, 3, 0), kIdentityRotation, true);
  ASSERT_NE(target, nullptr);
  const int targetId = target->GetComponent<NetworkView>()->viewID;
  Frames(1);
  ASSERT_NE(b.room->FindView(targetId), nullptr);
  b.room->Send(*b.room->FindView(targetId), "DestroyMultiplayer", {int32_t{targetId}}, false);
  Frames(2);
  for (Peer* p : {&a, &b}) {
    EXPECT_EQ(p->room->FindView(targetId), nullptr);
    EXPECT_NE(p->engine->Find("Boom"), nullptr) << "every peer shows the explosion";
  }

  // A spinning obstacle of the room: "DestroyObject" from any peer, carried out by the master.
  Object* spinner = a.room->Instantiate("Gameplay1/Object/Spinner", Vec3(0), kIdentityRotation, true);
  ASSERT_NE(spinner, nullptr);
  const int spinnerId = spinner->GetComponent<NetworkView>()->viewID;
  Frames(1);
  ASSERT_NE(b.room->FindView(spinnerId), nullptr);
  b.room->Send(*b.room->FindView(spinnerId), "DestroyObject", {}, false);
  EXPECT_NE(b.room->FindView(spinnerId), nullptr) << "a peer that is not the master removes nothing itself";
  Frames(2);
  for (Peer* p : {&a, &b}) EXPECT_EQ(p->room->FindView(spinnerId), nullptr);

  // B hits three, A one; the four-second clock ends the match.
  ASSERT_EQ(Match(a).state(), MatchState::Playing);
  for (int i = 0; i < 3; ++i) Match(b).AddDestroyHit();
  Match(a).AddDestroyHit();
  FramesUntil([&] { return EndShown(a) && EndShown(b); }, 40);
  EXPECT_EQ(CopyOn(a, spentId), nullptr);
  EXPECT_EQ(CopyOn(a, ViewOf(next))->destroyScore, 3);
  ExpectEnd(b, "1ST", "1005[+5]", 1);  // 3 targets pay 1 coin, though B's peer did not end the match
  ExpectEnd(a, "2ND", "997[-3]", 0);
}

// The master client lays the course once, as room objects with buffered placements: a player
// who joins later sees every prop where the master put it, and the goal.
TEST_F(OnlineMatchTest, ALateJoinerGetsTheCourseTheMasterLaid) {
  Write(GameMode::Racing);
  Peer& a = Enter(GameMode::Racing, 3);
  Frames(4);
  const auto props = [](Peer& p) {
    std::vector<Object*> out;
    for (Object* o : p.engine->activeScene().roots())
      if (!o->destroyed() && o->name() == "Prop") out.push_back(o);
    return out;
  };
  ASSERT_EQ(props(a).size(), 85u);
  Peer& b = Enter(GameMode::Racing, 3);
  Frames(4);
  const std::vector<Object*> mine = props(a), theirs = props(b);
  ASSERT_EQ(theirs.size(), 85u) << "the joiner laid none of its own";
  for (Object* prop : mine) {
    const int id = prop->GetComponent<NetworkView>()->viewID;
    NetworkView* copy = b.room->FindView(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position(), prop->transform().position());
    EXPECT_LT(Length(copy->transform().eulerAngles() - prop->transform().eulerAngles()), 1e-3f);
  }
  EXPECT_EQ(mine.front()->transform().position().y, 0.5f);
  ASSERT_NE(b.engine->FindWithTag("Goal"), nullptr);
  EXPECT_EQ(b.engine->FindWithTag("Goal")->transform().position(), Vec3(48, 0.5f, -1));
}

}  // namespace
}  // namespace flipstick::testing
