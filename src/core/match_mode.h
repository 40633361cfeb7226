#pragma once
// The game modes and the states of a match and of a player's object, shared by the match, the
// thrown object, the worlds and the room code. The numeric values are part of the room protocol.
namespace flipstick {

enum class GameMode : int { Racing = 0, Flipping = 1, Survival = 2, Destroy = 3 };

// What a gameplay scene plays: decided once when the scene loads, from the scene's own data
// (its match manager), and read by every component that plays differently by mode.
struct MatchMode {
  GameMode game = GameMode::Racing;
  bool online = false;

  bool is(GameMode g) const { return game == g; }
  // Racing and flipping share the landing rules: a landed object goes limp.
  bool racingOrFlipping() const { return game == GameMode::Racing || game == GameMode::Flipping; }
  friend bool operator==(const MatchMode&, const MatchMode&) = default;
};

// An online match goes Idle (not yet in a room) -> SearchingForPlayers -> Starting (the
// countdown) -> Playing -> Ended. An offline match stays Idle: its end is the player's.
enum class MatchState : int { Idle = 0, SearchingForPlayers = 1, Starting = 2, Playing = 3, Ended = 4 };

// A player object is Waiting for an online match to start, Playing, Ended when its play is
// over, or Spent: a destroy-mode object after its throw, waiting to be replaced.
enum class PlayerState : int { Spent = 0, Waiting = 1, Playing = 2, Ended = 3 };

}  // namespace flipstick
