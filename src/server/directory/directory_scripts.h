#pragma once
// The Lua scripts that read and change the room directory in Redis. Each runs atomically in
// Redis, so a place held by one node's joiner cannot be taken by another's, and each is one
// round trip for the node. Layout and arguments: docs/scaling.md, "The directory in Redis".
#include <string>

namespace flipstick::server::directory_scripts {

std::string Publish();    // a room of this node, new or changed
std::string Withdraw();   // a room of this node closed
std::string Find();       // join random: choose a room and hold a place in it
std::string FindNamed();  // join by name a room of another node: hold a place in it
std::string Take();       // a peer enters a room of this node: its held place, or a free one
std::string ClaimName();  // a room name chosen by a client, unique across the nodes
std::string Heartbeat();  // renew this node's entry; clear the rooms of nodes that expired
std::string Leave();      // this node stops: its entry and rooms go
std::string PlaceNode();  // the least loaded live node, for a new room

}  // namespace flipstick::server::directory_scripts
