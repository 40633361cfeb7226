#pragma once
// The components that make a player object known to the peers of a room. Offline play removes
// all three from the player object before its first frame; the room client (online play) fills
// them in. Until that client exists they carry only their data, so templates can hold them.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

// One object under one view id in every peer of a room; owned (isMine) on the peer that made
// it, and by the master client for room-owned objects.
class NetworkView : public Component {
 public:
  int viewID = 0;
  bool isMine = false;
  static void Describe(TypeBuilder<NetworkView>& t);
};

// Online: eases a remote copy towards the motion its owner last sent. No behaviour offline.
class NetworkSmoothing : public Component {
 public:
  static void Describe(TypeBuilder<NetworkSmoothing>&) {}
};

// Online: carries a remote copy's rigid-body state (velocity, spin) between peers. No
// behaviour offline.
class NetworkRigidbody : public Component {
 public:
  static void Describe(TypeBuilder<NetworkRigidbody>&) {}
};

}  // namespace flipstick
