#pragma once
// Small headless worlds for the road, background, prop and destroy-mode tests: a match
// manager and player objects whose own steps are switched off (so only the component under
// test acts), and a room that records what is sent through it.
#include <string>
#include <vector>

#include "throw/match_link.h"
#include "online/network_view.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"
#include "throw/throw_object.h"
#include "online/room_link.h"

namespace flipstick::testing {

// The match as play sees it, with every setting in plain view and no behaviour of its own.
class QuietMatch : public Component, public MatchLink {
 public:
  MatchMode matchMode;
  MatchState matchState = MatchState::Idle;
  Ref<ThrowObject> current;
  Vec3 start{0};
  std::string skinTemplate, explosion;
  Ref<Object> spawn;
  std::vector<Ref<Object>> lives;
  float road = 0;
  int score = 0;
  std::vector<PlayResult> ended;

  void OnCreate() override { Publish(this); }
  void OnDestroy() override { Withdraw(this); }
  const MatchMode& mode() const override { return matchMode; }
  MatchState state() const override { return matchState; }
  Vec3 playerStart() const override { return start; }
  const std::string& playerTemplate() const override { return skinTemplate; }
  const std::string& explosionTemplate() const override { return explosion; }
  Object* survivalSpawn() const override { return spawn.get(); }
  const std::vector<Ref<Object>>& hearts() const override { return lives; }
  float roadLength() const override { return road; }
  ThrowObject* player() const override { return current.get(); }
  void set_player(ThrowObject* p) override { current = p; }
  int destroyScore() const override { return score; }
  void AddDestroyHit() override { ++score; }
  void PlayEnded(const PlayResult& result) override { ended.push_back(result); }
  void EndOnlineMatch() override { matchState = MatchState::Ended; }
  static void Describe(TypeBuilder<QuietMatch>&) {}
};


// A player object's data without its behaviour.
class QuietPlayer : public ThrowObject {
 public:
  void OnCreate() override {}
  void OnStart() override {}
  void OnFrame() override {}
  void OnContactBegin(const Contact&) override {}
};

struct SentMessage {
  std::string sender;  // path of the object whose view sent it
  std::string name;
  std::vector<RoomArg> args;
  bool buffered;
};

// A room this peer is in. Room objects are plain instances given fresh view ids.
class FakeRoom : public RoomLink {
 public:
  explicit FakeRoom(Engine& engine, bool master) : engine_(engine), master_(master) { RoomLink::Install(this); }
  ~FakeRoom() override { RoomLink::Install(nullptr); }

  bool IsMasterClient() const override { return master_; }
  Object* InstantiateRoomObject(std::string_view path, const Vec3& position, const Quat& rotation) override {
    instantiated.emplace_back(path);
    // The network template path of a prop ends in the template's own name.
    const std::string name(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    Object* o = engine_.Instantiate(name, position, rotation);
    if (o) o->AddComponent<NetworkView>()->viewID = nextViewId_++;
    return o;
  }
  Object* InstantiateOwnedObject(std::string_view path, const Vec3& position, const Quat& rotation) override {
    return InstantiateRoomObject(path, position, rotation);
  }
  void DestroyRoomObject(Object& object) override {
    destroyed.push_back(object.name());
    engine_.Destroy(&object);
  }
  void SendToAll(Object& sender, std::string_view message, std::vector<RoomArg> args, bool buffered) override {
    sent.push_back({sender.path(), std::string(message), std::move(args), buffered});
  }

  std::vector<std::string> instantiated;
  std::vector<std::string> destroyed;
  std::vector<SentMessage> sent;

 private:
  Engine& engine_;
  bool master_;
  int nextViewId_ = 1001;
};

class WorldsFixture : public EngineTest {
 protected:
  // Loads `scene` (written with WriteScene, alone in the build list) and adds a quiet match
  // match of the mode the scene name stands for.
  QuietMatch& LoadWithMatch(const std::string& scene) { return LoadWithMatch(scene, ModeOfScene(scene).online); }
  QuietMatch& LoadWithMatch(const std::string& scene, bool online) {
    content_.Write("build.json", "{\"scenes\": [\"" + scene + "\"]}");
    StartEngine();
    EXPECT_TRUE(engine_->LoadSceneNow(scene));
    Object& holder = engine_->CreateObject("Match");
    const bool held = engine_->HoldCreation(true);
    QuietMatch* match = holder.AddComponent<QuietMatch>();
    match->matchMode = ModeOfScene(scene);
    match->matchMode.online = online;
    engine_->HoldCreation(held);
    engine_->Create(*match);
    return *match;
  }
  // A player object tagged "Player" at `position`, with a rigid body.
  QuietPlayer& AddPlayer(const Vec3& position, bool isMain = true) {
    Object& o = engine_->CreateObject("Player");
    o.set_tag("Player");
    o.transform().set_position(position);
    QuietPlayer* p = o.AddComponent<QuietPlayer>();
    p->isLocalPlayer = isMain;
    return *p;
  }
  // Live root objects named `name`, in creation order.
  std::vector<Object*> Roots(const std::string& name) const {
    std::vector<Object*> out;
    for (Object* o : engine_->activeScene().roots())
      if (!o->destroyed() && o->name() == name) out.push_back(o);
    return out;
  }
  std::vector<Object*> RootsStartingWith(const std::string& prefix) const {
    std::vector<Object*> out;
    for (Object* o : engine_->activeScene().roots())
      if (!o->destroyed() && o->name().rfind(prefix, 0) == 0) out.push_back(o);
    return out;
  }
};

}  // namespace flipstick::testing
