// The thrown object's own mode rules: the survival hold, timers and lives, the destroy-mode
// replacement, the end of its play (reported to the match), the racing goal, and the room
// message handlers.
#include "core/labels.h"
#include "core/names.h"
#include "online/network_view.h"
#include "online/room_players.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
// Online destroy-mode replacements all come in at this turn.
const Vec3 kOnlineReplacementTurn(0.0f, 0.0f, 210.0f);

void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->text = text;
}

// An index past the end is ignored, so an object with fewer than three hearts, or none, needs no
// check by the caller.
void HideHeart(const std::vector<Ref<Object>>& hearts, size_t index) {
  if (index < hearts.size())
    if (Object* heart = hearts[index].get()) heart->SetActive(false);
}
}  // namespace

// Clears the body's freeze flag and then the rotation bits of its constraint mask, keeping the
// other bits.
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

// Called from OnFrame each frame the local object is not pinned, before the swipe and the timers
// are read. A release through either of those therefore reaches the body here on the next frame.
void ThrowObject::SurvivalHold() {
  RigidBody* body = rigidbody.get();
  if (!body) return;
  if (heldAtSpawn_) {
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
  if (heldAtSpawn_)
    if (Object* spawn = survivalSpawn_.get()) transform().set_position(spawn->transform().position());
  // Time held at the spawn point counts as survived time too.
  survivalSeconds += dt;
  if (heldAtSpawn_) {
    heldSeconds_ += dt;
    // Lets go by itself after more than 2 s; a press clears heldAtSpawn_ earlier, in ReadSwipe,
    // and the branch below then resets the count for the next life.
    if (heldSeconds_ > 2.0f) {
      heldAtSpawn_ = false;
      heldSeconds_ = 0.0f;
    }
  } else {
    heldSeconds_ = 0.0f;
  }
}

// OnFrame calls this every frame while the object is Spent. It waits for hitTarget, and
// replacementPending_ lets the swap happen once, even though the old object may stay for another 2
// s.
void ThrowObject::ReplaceSpentObject() {
  if (!mode_.is(GameMode::Destroy) || !hitTarget || !replacementPending_) return;
  MatchLink* match = MatchLink::Current();
  FreeRotation();

  const StartPoses* start = GetComponent<StartPoses>();
  const Vec3 position = start ? start->destroyPosition : Vec3(0.0f);
  Object* replacement = nullptr;
  if (mode_.online) {
    // An object of this player's own, announced in its start slot so every peer's list of the
    // room's players holds the object now in play.
    if (RoomPlayers* players = RoomPlayers::Of(engine()))
      replacement = players->SpawnLocalPlayer(position, FromEulerDegrees(kOnlineReplacementTurn));
  } else if (match && !match->playerTemplate().empty()) {
    const Vec3 rotation = start ? start->destroyRotation : Vec3(0.0f);
    replacement = engine().Instantiate(match->playerTemplate(), position, FromEulerDegrees(rotation));
  }
  if (replacement)
    if (ThrowObject* next = replacement->GetComponent<ThrowObject>()) {
      // The match is pointed at the new object before the old one is destroyed.
      if (match) match->set_player(next);
      // Online, OnCreate leaves a new object Waiting, and OnFrame reads swipes only while Playing.
      next->state = PlayerState::Playing;
    }

  if (mode_.online)
    SendToRoom("DestroyMultiplayer", {ViewId(), destroyAtOnce ? 0.0f : 2.0f});
  else if (destroyAtOnce)
    engine().Destroy(&object());
  else
    engine().Destroy(&object(), 2.0f);
  replacementPending_ = false;
}

// Does nothing if the play was already settled, so the match gets no second result. Passing
// lastLife skips LoseLife even when lives remain.
void ThrowObject::SettleAtMatchEnd() {
  if (!endPending_) return;
  state = PlayerState::Ended;
  SettlePlay(/*lastLife=*/true);
}

// Ends one play: in survival with lives left it respawns the object, otherwise it tips the object
// away and reports the result to the match.
void ThrowObject::SettlePlay(bool lastLife) {
  MatchLink* match = MatchLink::Current();
  RigidBody* body = rigidbody.get();
  const auto push = [&](float z) {
    FreeRotation();
    if (body) body->AddForce(Vec3(0.0f, 0.0f, z));
  };
  // Cleared first, so OnFrame does not settle the same play again; LoseLife sets it back for the
  // next life.
  endPending_ = false;

  // With deaths at 1 or 2 the play goes on; at 3 it falls through to the final settlement.
  if (mode_.is(GameMode::Survival) && deaths <= 2 && !lastLife) {
    LoseLife();
    return;
  }

  // The object tips off the play plane as its play ends.
  if (mode_.game != GameMode::Survival) push(-4000.0f);
  // In destroy mode both pushes apply, -6000 in total; survival gets only this -2000, racing and
  // flipping only the -4000 above.
  if (mode_.is(GameMode::Survival) || mode_.is(GameMode::Destroy)) push(-2000.0f);
  if (mode_.is(GameMode::Survival) && !mode_.online) HideHeart(hearts, 2);
  if (mode_.online && mode_.is(GameMode::Racing)) SendToRoom("SyncDistance", {ViewId(), distance});

  if (match) {
    PlayResult result;
    result.distance = distance;
    result.flips = flips;
    result.seconds = survivalSeconds;
    // Taken from the match, because destroy mode swaps the object during play while the match
    // keeps the running score.
    result.score = match->destroyScore();
    result.won = won;
    match->PlayEnded(result);
  }
}

void ThrowObject::LoseLife() {
  // Lives left: back to the spawn point in the mode's start pose (not the turn it died in),
  // held there again.
  endPending_ = true;
  state = PlayerState::Playing;
  if (Object* spawn = survivalSpawn_.get()) transform().set_position(spawn->transform().position());
  if (const StartPoses* start = GetComponent<StartPoses>())
    transform().set_rotation(FromEulerDegrees(start->PoseFor(mode_.game).rotation));
  // Speed and spin from the fall are cleared, or they would carry over into the new life.
  if (RigidBody* body = rigidbody.get()) {
    body->set_velocity(Vec3(0.0f));
    body->set_angularVelocity(Vec3(0.0f));
  }
  heldAtSpawn_ = true;
  if (!mode_.online) {
    // Offline hearts go one by one: the first two here, the third in SettlePlay. Online ones are
    // hidden by SyncDeath.
    if (deaths == 1) HideHeart(hearts, 0);
    if (deaths == 2) HideHeart(hearts, 1);
  }
  if (MatchLink* match = MatchLink::Current(); match && isLocalPlayer) match->LifeLost(deaths);
}

// Offline, the goal only marks the win and the end; OnFrame then settles the play. Online, the end
// goes through the room, so every peer runs SetEndGame.
void ThrowObject::OnContactBegin(const Contact& contact) {
  if (!contact.otherObject || !contact.CompareTag(tags::kGoal)) return;
  if (mode_.online) {
    SendToRoom("SetEndGame", {});
    return;
  }
  won = true;
  state = PlayerState::Ended;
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

// Called from OnCreate when there is a network view. Each name must match the string given to
// SendToRoom exactly, as the compiler cannot check the pairing.
void ThrowObject::TakeRoomMessages(NetworkView& view) {
  view.On("SyncIsKinematic", this, &ThrowObject::SyncIsKinematic);
  view.On("SyncUseGravity", this, &ThrowObject::SyncUseGravity);
  view.On("SetEndGame", this, &ThrowObject::SetEndGame);
  view.On("SetDeathPlayer", this, &ThrowObject::SetDeathPlayer);
  view.On("SetStatusNothing", this, &ThrowObject::SetStatusNothing);
  view.On("SyncDistance", this, &ThrowObject::SyncDistance);
  view.On("SyncScore", this, &ThrowObject::SyncScore);
  view.On("SyncScoreGameplay4", this, &ThrowObject::SyncScoreGameplay4);
  view.On("SyncPosition", this, &ThrowObject::SyncPosition);
  view.On("SyncDeath", this, &ThrowObject::SyncDeath);
  view.On("SetIDStartPositionAndSkin", this, &ThrowObject::SetIDStartPositionAndSkin);
  view.On("DestroyMultiplayer", this, &ThrowObject::DestroyMultiplayer);
}

void ThrowObject::SetEndGame() {
  state = PlayerState::Ended;
  if (MatchLink* match = MatchLink::Current()) match->EndOnlineMatch();
}

void ThrowObject::SetDeathPlayer(int idView) {
  if (IsMine(idView)) state = PlayerState::Ended;
}

// Spent is the state in which OnFrame calls ReplaceSpentObject; offline, ThrowRoutine sets it
// directly.
void ThrowObject::SetStatusNothing(int idView) {
  if (IsMine(idView)) state = PlayerState::Spent;
}

void ThrowObject::SyncDistance(int idView, float value) {
  // In an online race this lasts only once the copy is Ended; until then OnFrame recomputes
  // distance from the position each frame.
  if (IsMine(idView)) distance = value;
}

void ThrowObject::SyncScore(int idView, int score) {
  if (!IsMine(idView)) return;
  flips = score;
  SetText(scoreLabel, std::to_string(score));
}

void ThrowObject::SyncScoreGameplay4(int idView, int score) {
  if (!IsMine(idView)) return;
  destroyScore = score;
  SetText(scoreLabel, std::to_string(score));
}

void ThrowObject::SyncPosition(int idView, int position) {
  if (!IsMine(idView)) return;
  place = position;
  // Places count from 1; a lower value is stored but leaves the label as it was.
  if (position >= 1) SetText(scoreLabel, PlaceLabel(position));
}

void ThrowObject::SyncDeath(int idView, int death) {
  if (!IsMine(idView)) return;
  deaths = death;
  // Death N hides heart N - 1, so the second death hides hearts[1].
  if (death >= 1 && death <= 3) HideHeart(hearts, static_cast<size_t>(death - 1));
}

void ThrowObject::SetIDStartPositionAndSkin(int idView, int idStart, const std::string& name) {
  if (!IsMine(idView)) return;
  if (RoomPlayers* players = RoomPlayers::Of(engine())) players->Register(idStart, object(), name);
  playerName = name;  // the name spectators see
  SetText(nameLabel, name);
  if (mode_.online && mode_.is(GameMode::Racing)) {
    // Until SyncPosition brings a real place, the start slot stands in for it: slot 0 shows as
    // place 1.
    place = idStart + 1;
    SetText(scoreLabel, PlaceLabel(place));
  }
}

void ThrowObject::DestroyMultiplayer(int idView, float seconds) {
  const MatchLink* match = MatchLink::Current();
  // Tested when the message arrives, not after the delay, so a removal already waiting still goes
  // ahead if the match ends meanwhile.
  if (match && match->state() == MatchState::Ended) return;  // a finished match keeps its objects
  StartRoutine(DestroyAfter(idView, seconds));
}

// The arguments are taken by value because the routine outlives the call that started it. The id
// is compared after the wait, against the view the object has by then.
Routine ThrowObject::DestroyAfter(int idView, float seconds) {
  co_await WaitSeconds{seconds};
  if (IsMine(idView))
    if (RoomLink* room = RoomLink::Current()) room->DestroyRoomObject(object());
}

}  // namespace flipstick
