#pragma once
// Match and player states shared by the match manager, the thrown object and the room code.
// The numeric values are part of the room protocol.
namespace flipstick {

enum class StatusNetwork : int { Offline = 0, Online = 1 };
enum class StatusGame : int { Nothing = 0, SearchingForPlayer = 1, Start = 2, Playing = 3, End = 4 };
enum class StatusPlayer : int { Nothing = 0, Start = 1, Playing = 2, End = 3 };
enum class Gameplay : int { Gameplay1 = 0, Gameplay2 = 1, Gameplay3 = 2, Gameplay4 = 3 };

}  // namespace flipstick
