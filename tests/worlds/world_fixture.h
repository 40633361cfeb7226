#pragma once
// Small headless worlds for the road, background, prop and destroy-mode tests: a match
// manager and player objects whose own steps are switched off (so only the component under
// test acts), and a room that records what is sent through it.
#include <string>
#include <vector>

#include "match/game_manager_gameplay1.h"
#include "online/network_view.h"
#include "platform/scene/engine.h"
#include "support/engine_fixture.h"
#include "throw/throw_object.h"
#include "worlds/room_link.h"

namespace flipstick::testing {

// The match manager's data without its behaviour.
class QuietMatch : public GameManagerGameplay1 {
 public:
  void OnCreate() override { TakeInstance(); }
  void OnStart() override {}
  void OnFrame() override {}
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
  // manager for `network`.
  QuietMatch& LoadWithMatch(const std::string& scene, StatusNetwork network = StatusNetwork::Offline) {
    content_.Write("build.json", "{\"scenes\": [\"" + scene + "\"]}");
    StartEngine();
    EXPECT_TRUE(engine_->LoadSceneNow(scene));
    Object& holder = engine_->CreateObject("Match");
    QuietMatch* match = holder.AddComponent<QuietMatch>();
    match->statusNetwork = network;
    return *match;
  }
  // A player object tagged "Player" at `position`, with a rigid body.
  QuietPlayer& AddPlayer(const Vec3& position, bool isMain = true) {
    Object& o = engine_->CreateObject("Player");
    o.set_tag("Player");
    o.transform().set_position(position);
    QuietPlayer* p = o.AddComponent<QuietPlayer>();
    p->isMainPlayer = isMain;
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
