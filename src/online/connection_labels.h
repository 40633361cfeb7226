#pragma once
// The labels that keep a player informed while an online scene connects and plays: the
// connection state in words with animated dots until the client is in a room, and the round
// trip to the room service.
#include <string>
#include <string_view>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Text;

// "ConnectedToServer" -> " Connected To Server": a space before every capital.
std::string SpacedStateName(std::string_view name);
// n = floor((seconds x 3) mod 4) groups of " .": 0..3, one more every third of a second.
std::string ConnectingDots(float secondsSinceSceneLoad);
// "PING: 87".
std::string PingLabel(int roundTripMs);

// Writes the connection state every frame until the client is in a room; the frame that finds
// it in a room still writes the joined state, then the component switches itself off (the
// match's search takes over the status from there).
class ConnectionStatusLabel : public Component {
 public:
  Ref<Text> statusNetworkText;
  void OnFrame() override;
  static void Describe(TypeBuilder<ConnectionStatusLabel>& t);
};

// Writes "PING: <ms>" into the label on its own object every frame.
class PingLabelWriter : public Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<PingLabelWriter>&) {}

 private:
  Ref<Text> pingText_;
};

}  // namespace flipstick
