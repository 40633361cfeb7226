#pragma once
// The room client as an engine system: its events are delivered in the frame's "service
// events delivered" step, between frames, like every other service's.
#include "platform/network/room_client.h"
#include "platform/scene/system.h"

namespace flipstick::net {

class RoomClientSystem : public EngineSystem {
 public:
  explicit RoomClientSystem(OnlineSettings settings) : client_(std::move(settings)) {}
  void DeliverEvents() override { client_.Service(); }
  RoomClient& client() { return client_; }

 private:
  RoomClient client_;
};

}  // namespace flipstick::net
