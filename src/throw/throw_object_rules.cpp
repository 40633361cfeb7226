// The mode rules of the thrown object: survival hold, timers and lives, the destroy-mode
// replacement, the end of play (coins, records, result panels), the finish, and the room
// message handlers.
#include "core/labels.h"
#include "core/names.h"
#include "core/saturating.h"
#include "match/game_manager_gameplay1.h"
#include "online/network_view.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/preference_keys.h"
#include "throw/spawn_object.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"
#include "throw/throw_rules.h"

namespace flipstick {

namespace {
bool OnlineMatch() {
  const GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  return match && match->statusNetwork == StatusNetwork::Online;
}

void SetActive(const Ref<Object>& o, bool active) {
  if (Object* p = o.get()) p->SetActive(active);
}

void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->text = text;
}

void HideHeart(const std::vector<Ref<Object>>& hearts, size_t index) {
  if (index < hearts.size()) SetActive(hearts[index], false);
}
}  // namespace

void ThrowObject::FreeRotation() {
  // Only the rotation: a template's lock on the play plane stays, so the end-of-play push
  // along z cannot carry the object off the road (out of the camera's view, into the void).
  if (RigidBody* body = rigidbody.get()) {
    body->set_freezeRotation(false);
    Constraints c = body->constraints();
    c.mask &= static_cast<uint8_t>(~Constraints::kFreezeRotation);
    body->set_constraints(c);
  }
}

void ThrowObject::SurvivalHold() {
  RigidBody* body = rigidbody.get();
  if (!body) return;
  if (onceTime2) {
    body->set_useGravity(false);
    body->set_isKinematic(true);
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  } else {
    body->set_isKinematic(false);
    body->set_useGravity(true);
  }
}

void ThrowObject::SurvivalTimers() {
  const float dt = engine().clock().delta();
  if (onceTime2)
    if (Object* spawn = positionSpawnGameplay3.get()) transform().set_position(spawn->transform().position());
  timeSurvival += dt;
  if (onceTime2) {
    timeFalling += dt;
    if (timeFalling > 2.0f) {
      onceTime2 = false;
      timeFalling = 0.0f;
    }
  } else {
    timeFalling = 0.0f;
  }
}

void ThrowObject::ReplaceSpentObject() {
  if (!IsDestroyScene(engine().activeScene().name()) || !isSpawn || !onceTime3) return;
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  FreeRotation();

  Object* replacement = nullptr;
  if (!OnlineMatch()) {
    const StartTransform* start = GetComponent<StartTransform>();
    const Vec3 position = start ? start->startPositionGameplay4 : Vec3(0.0f);
    const Vec3 rotation = start ? start->startRotationGameplay4 : Vec3(0.0f);
    if (match && !match->playerOfflineGO.empty())
      replacement = engine().Instantiate(match->playerOfflineGO, position, FromEulerDegrees(rotation));
  }
  // Online the room player manager's template is network-instantiated at the player's start
  // slot, turned (0, 0, 210); that joins with the room player manager.
  if (replacement)
    if (ThrowObject* next = replacement->GetComponent<ThrowObject>()) {
      if (match) match->mainPlayer = next;
      next->statusPlayer = StatusPlayer::Playing;
    }

  if (OnlineMatch())
    SendToRoom("DestroyMultiplayer", {ViewId(), isDestroyImmediate ? 0.0f : 2.0f});
  else if (isDestroyImmediate)
    engine().Destroy(&object());
  else
    engine().Destroy(&object(), 2.0f);
  onceTime3 = false;
}

void ThrowObject::ShowResultPanels() {
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  if (!match) return;
  Preferences& prefs = engine().prefs();
  if (prefs.GetString(keys::kOfflineMode) == keys::kEndlessMode) {
    SetActive(match->endGamePanel, true);
  } else {
    SetActive(match->endGameLevelMode, true);
    if (isWin) {
      const int mode = prefs.GetInt(keys::kTypeGame);
      const int level = prefs.GetInt(keys::CurrentLevel(mode));
      const int next = SaturatingAdd(level, 1);
      prefs.SetString(keys::LevelMode(mode, next), keys::kOK);
      prefs.SetInt(keys::CurrentLevel(mode), next);
      SetText(match->resultLevelModeText, "WIN!");
      SetActive(match->nextButtonGO, true);
      SetActive(match->restartButtonGO, false);
    } else {
      SetText(match->resultLevelModeText, "LOSE!");
      SetActive(match->nextButtonGO, false);
      SetActive(match->restartButtonGO, true);
    }
  }
  SetText(match->coinEndGameText, std::to_string(coin));
}

void ThrowObject::EndOfPlay() {
  const std::string& scene = engine().activeScene().name();
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  Preferences& prefs = engine().prefs();
  const bool online = OnlineMatch();
  RigidBody* body = rigidbody.get();
  const auto push = [&](float z) {
    FreeRotation();
    if (body) body->AddForce(Vec3(0.0f, 0.0f, z));
  };
  const auto addCoins = [&] { prefs.SetInt(keys::kCoin, SaturatingAdd(prefs.GetInt(keys::kCoin), coin)); };
  const auto countMatch = [&] { prefs.SetInt(keys::kCountRateGame, SaturatingAdd(prefs.GetInt(keys::kCountRateGame), 1)); };

  if (IsRacingOrFlippingScene(scene) || IsDestroyScene(scene)) push(-4000.0f);

  if (scene == scenes::kRacing || scene == scenes::kRacingOnline) {
    if (online) SendToRoom("SyncDistance", {ViewId(), distance});
    coin = RacingCoins(distance);
    addCoins();
    if (!online) {
      ShowResultPanels();
      if (match) SetText(match->distanceEndGameText, DistanceLabel(distance));
      if (prefs.GetFloat(keys::kBestDistance) < distance) prefs.SetFloat(keys::kBestDistance, distance);
      if (match) SetText(match->bestDistanceEndGameText, DistanceLabel(prefs.GetFloat(keys::kBestDistance)));
      countMatch();
    }
  }

  if (scene == scenes::kFlipping || scene == scenes::kFlippingOnline) {
    coin = FlippingCoins(countFlipping);
    addCoins();
    if (!online) {
      ShowResultPanels();
      if (match) SetText(match->countFlippingEndGameText, std::to_string(countFlipping));
      if (prefs.GetInt(keys::kBestScore) < countFlipping) prefs.SetInt(keys::kBestScore, countFlipping);
      if (match) SetText(match->bestCountFlippingEndGameText, std::to_string(prefs.GetInt(keys::kBestScore)));
      countMatch();
    }
  }

  if (IsSurvivalScene(scene) && countDeath > 2) {
    push(-2000.0f);
    if (scene == scenes::kSurvival) HideHeart(listHeart, 2);
    coin = SurvivalCoins(timeSurvival);
    addCoins();
    if (!online && match) {
      // Survival has no levels: always the endless panel.
      SetActive(match->endGamePanel, true);
      SetText(match->coinEndGameText, std::to_string(coin));
      SetText(match->timeSurvivalEndGameText, ClockLabel(timeSurvival));
    }
    if (!online) {
      if (prefs.GetFloat(keys::kBestTime) < timeSurvival) prefs.SetFloat(keys::kBestTime, timeSurvival);
      if (match) SetText(match->bestTimeSurvivalEndGameText, ClockLabel(prefs.GetFloat(keys::kBestTime)));
      countMatch();
    }
  }

  if (IsDestroyScene(scene)) {
    push(-2000.0f);
    const int score = match ? match->countScoreGameplay4 : 0;
    coin = DestroyCoins(score);
    addCoins();
    if (!online) {
      if (SpawnObject* spawner = SpawnObject::Instance()) spawner->isStop = true;
      ShowResultPanels();
      if (match) SetText(match->countScoreEndGameText, std::to_string(score));
      if (prefs.GetInt(keys::kBestScoreGameplay4) < score) prefs.SetInt(keys::kBestScoreGameplay4, score);
      if (match) SetText(match->bestCountScoreEndGameText, std::to_string(prefs.GetInt(keys::kBestScoreGameplay4)));
      countMatch();
    }
  }

  onceTime1 = false;

  if (IsSurvivalScene(scene) && countDeath <= 2) {
    // A life lost, lives left: back to the spawn point, held there again.
    onceTime1 = true;
    statusPlayer = StatusPlayer::Playing;
    if (Object* spawn = positionSpawnGameplay3.get()) transform().set_position(spawn->transform().position());
    if (body) {
      body->set_velocity(Vec3(0.0f));
      body->set_angularVelocity(Vec3(0.0f));
    }
    onceTime2 = true;
    if (scene == scenes::kSurvival) {
      if (countDeath == 1) HideHeart(listHeart, 0);
      if (countDeath == 2) HideHeart(listHeart, 1);
    }
  }
}

void ThrowObject::OnContactBegin(const Contact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kGoal)) return;
  if (OnlineMatch()) {
    SendToRoom("SetEndGame", {});
    return;
  }
  isWin = true;
  statusPlayer = StatusPlayer::End;
}

// Room message handlers.

void ThrowObject::SyncIsKinematic(int idView, bool value) {
  if (IsMine(idView))
    if (RigidBody* body = rigidbody.get()) body->set_isKinematic(value);
}

void ThrowObject::SyncUseGravity(int idView, bool value) {
  if (IsMine(idView))
    if (RigidBody* body = rigidbody.get()) body->set_useGravity(value);
}

void ThrowObject::SetEndGame() {
  statusPlayer = StatusPlayer::End;
  if (GameManagerGameplay1* match = GameManagerGameplay1::Instance()) match->statusGame = StatusGame::End;
}

void ThrowObject::SetDeathPlayer(int idView) {
  if (IsMine(idView)) statusPlayer = StatusPlayer::End;
}

void ThrowObject::SetStatusNothing(int idView) {
  if (IsMine(idView)) statusPlayer = StatusPlayer::Nothing;
}

void ThrowObject::SyncDistance(int idView, float value) {
  if (IsMine(idView)) distance = value;
}

void ThrowObject::SyncScore(int idView, int score) {
  if (!IsMine(idView)) return;
  countFlipping = score;
  SetText(scoreAndPositionPlayer, std::to_string(score));
}

void ThrowObject::SyncScoreGameplay4(int idView, int score) {
  if (!IsMine(idView)) return;
  countScore = score;
  SetText(scoreAndPositionPlayer, std::to_string(score));
}

void ThrowObject::SyncPosition(int idView, int position) {
  if (!IsMine(idView)) return;
  positionGoal = position;
  if (position >= 1) SetText(scoreAndPositionPlayer, PlaceLabel(position));
}

void ThrowObject::SyncDeath(int idView, int death) {
  if (!IsMine(idView)) return;
  countDeath = death;
  if (death >= 1 && death <= 3) HideHeart(listHeart, static_cast<size_t>(death - 1));
}

void ThrowObject::SetIDStartPositionAndSkin(int idView, int idStart, const std::string& name) {
  if (!IsMine(idView)) return;
  // The room player manager files this object under slot idStart when it handles the message.
  SetText(namePlayerText, name);
  if (engine().activeScene().name() == scenes::kRacingOnline) {
    positionGoal = idStart + 1;
    SetText(scoreAndPositionPlayer, PlaceLabel(positionGoal));
  }
}

void ThrowObject::DestroyMultiplayer(int idView, float seconds) {
  const GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  if (match && match->statusGame == StatusGame::End) return;  // a finished match keeps its objects
  StartRoutine(DestroyAfter(idView, seconds));
}

Routine ThrowObject::DestroyAfter(int idView, float seconds) {
  co_await WaitSeconds{seconds};
  if (IsMine(idView))
    if (RoomLink* room = RoomLink::Current()) room->DestroyRoomObject(object());
}

}  // namespace flipstick
