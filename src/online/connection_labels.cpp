/*
 * Builds the status and ping texts and has two components write them, each polling the engine's
 * RoomScene anew on every frame instead of listening for events. The text builders take plain
 * values and touch no scene. Without a RoomScene the status reads as disconnected and the ping as
 * 0.
 */
#include "online/connection_labels.h"

#include <cctype>
#include <cmath>

#include "platform/content/component_types.h"
#include "platform/room/room_scene.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

std::string SpacedStateName(std::string_view name) {
  std::string out;
  for (char c : name) {
    // The cast matters: std::isupper is undefined for a negative char.
    if (std::isupper(static_cast<unsigned char>(c))) out += ' ';
    out += c;
  }
  return out;
}

std::string ConnectingDots(float secondsSinceSceneLoad) {
  // At 1.1 s, 3.3 mod 4 floors to 3 groups; at 1.4 s, 4.2 mod 4 is 0.2, so the dots start over at
  // none.
  const int n = static_cast<int>(std::floor(std::fmod(secondsSinceSceneLoad * 3.0f, 4.0f)));
  std::string dots;
  for (int i = 0; i < n; ++i) dots += " .";
  return dots;
}

std::string PingLabel(int roundTripMs) { return "PING: " + std::to_string(roundTripMs); }

void ConnectionStatusLabel::Describe(TypeBuilder<ConnectionStatusLabel>& t) {
  t.Field("statusNetworkText", &ConnectionStatusLabel::statusNetworkText);
}

void ConnectionStatusLabel::OnFrame() {
  RoomScene* room = RoomScene::Of(engine());
  const char* state = room ? room->connection().stateName() : "Disconnected";
  if (Text* label = statusNetworkText.get())
    label->text = SpacedStateName(state) + ConnectingDots(engine().clock().timeSinceSceneLoad());
  if (room && room->connection().inRoom()) set_enabled(false);
}

void PingLabelWriter::OnStart() { pingText_ = GetComponent<Text>(); }

void PingLabelWriter::OnFrame() {
  RoomScene* room = RoomScene::Of(engine());
  if (Text* label = pingText_.get()) label->text = PingLabel(room ? room->connection().roundTripMs() : 0);
}

}  // namespace flipstick
