#pragma once
// The match of the active scene as the thrown object, the props and the worlds see it. The
// match manager (match/) implements it and publishes itself while its scene lives; a scene
// without one (the menu, small test scenes) has none, and Current() is null.
//
// The thrown object reports the end of its play here; the match owns what follows from it
// (coins, records, level unlocks, the end panels).
#include <string>
#include <vector>

#include "core/match_mode.h"
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/handle.h"

namespace flipstick {

class Object;
class ThrowObject;

// What one play of the local player came to, reported once when it ends.
struct PlayResult {
  float distance = 0;  // racing: along the road from the start
  int flips = 0;       // flipping: full turns in the air
  float seconds = 0;   // survival: time alive
  int score = 0;       // destroy: targets hit
  bool won = false;    // a level's target reached (racing: the goal touched)
};

class MatchLink {
 public:
  static MatchLink* Current();

  virtual const MatchMode& mode() const = 0;
  virtual MatchState state() const = 0;
  // Scene settings the play reads.
  virtual Vec3 playerStart() const = 0;  // where racing distance is measured from
  virtual const std::string& playerTemplate() const = 0;     // the local player's skin (destroy: its replacements)
  virtual const std::string& explosionTemplate() const = 0;  // the effect of a hit destroy-mode target
  virtual Object* survivalSpawn() const = 0;                 // survival: held there at the start of each life
  virtual const std::vector<Ref<Object>>& hearts() const = 0;  // survival: the lives on screen, first lost first
  virtual float roadLength() const = 0;                      // racing levels: the goal stands 2 units beyond it
  // The local player's current object (destroy mode replaces it after each throw).
  virtual ThrowObject* player() const = 0;
  virtual void set_player(ThrowObject* player) = 0;
  // Destroy mode: targets the local player has hit in this match.
  virtual int destroyScore() const = 0;
  virtual void AddDestroyHit() = 0;
  // The local player's play is over: the match settles it.
  virtual void PlayEnded(const PlayResult& result) = 0;
  // Online: a peer announced the end of the match.
  virtual void EndOnlineMatch() = 0;
  // Survival: the local player lost a life and has lives left (`lost` of them gone so far); the
  // match tells the player why the object is back at the start.
  virtual void LifeLost(int lost) { (void)lost; }

  // Throws are taken offline always, online only while the match is being played.
  bool ThrowsOpen() const { return !mode().online || state() == MatchState::Playing; }

 protected:
  ~MatchLink() = default;
  static void Publish(MatchLink* match);
  static void Withdraw(MatchLink* match);
};

// The match of the active scene is an online one (offline when the scene has no match).
bool IsOnlineMatch();
// This peer decides for room-owned things: always offline, online only on the master client.
bool OwnsRoomObjects();

template <> struct EnumNames<GameMode> {
  static constexpr std::array values{std::pair{GameMode::Racing, "Racing"}, std::pair{GameMode::Flipping, "Flipping"},
                                     std::pair{GameMode::Survival, "Survival"}, std::pair{GameMode::Destroy, "Destroy"}};
};
template <> struct EnumNames<MatchState> {
  static constexpr std::array values{std::pair{MatchState::Idle, "Idle"},
                                     std::pair{MatchState::SearchingForPlayers, "SearchingForPlayers"},
                                     std::pair{MatchState::Starting, "Starting"}, std::pair{MatchState::Playing, "Playing"},
                                     std::pair{MatchState::Ended, "Ended"}};
};
template <> struct EnumNames<PlayerState> {
  static constexpr std::array values{std::pair{PlayerState::Spent, "Spent"}, std::pair{PlayerState::Waiting, "Waiting"},
                                     std::pair{PlayerState::Playing, "Playing"}, std::pair{PlayerState::Ended, "Ended"}};
};

}  // namespace flipstick
