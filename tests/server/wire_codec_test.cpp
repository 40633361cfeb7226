// The wire codec: every packet survives a round trip with its exact types, and no prefix or
// byte flip of a valid packet can do more than fail to decode.
#include <random>

#include <gtest/gtest.h>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"

namespace flipstick::net {
namespace {

std::vector<ClientPacket> EveryClientPacket() {
  return {Hello{kProtocolVersion, "1.5"},
          CreateRoom{"", 6, {{"KestravoTypeGame1SizeRoom6", std::string("KestravoTypeGame1SizeRoom6")}, {"n", int32_t(-3)}},
                     {"KestravoTypeGame1SizeRoom6"}, true, false},
          CreateRoom{"", 2, {}, {}, true, true, true},  // protocol 2: placed by a handover
          JoinRoom{"local-1f"},
          JoinRoom{"n1-3a-1f", "5e1c0ffee"},  // protocol 2: with the ticket of a handover
          JoinRandomRoom{{{"k", 2.0f}, {"b", true}}, 4, MatchingMode::SerialMatching},
          LeaveRoom{},
          SetRoomProperties{{{"x", std::string("y")}}, false, std::nullopt},
          SendMessage{100001, "SetIDStartPositionAndSkin", {int32_t(100001), int32_t(0), std::string("Ann"), 1.0f, false}, true},
          Instantiate{200003, "Gameplay4/Object/Target", {1.5f, -2, 3}, {0, 0.7071f, 0, 0.7071f}, 3, true},
          Destroy{-5},
          Motion{4294967295u, {{100001, std::string("\0\1\2", 3)}, {100002, ""}}},
          SetInterestGroups{{0, 255}, {7}}};  // protocol 3
}

std::vector<ServerPacket> EveryServerPacket() {
  return {Welcome{kProtocolVersion, "node-a"},
          Refused{Reason::ProtocolMismatch, "speaks 1"},
          Joined{"r-1", 3, 1, 4, {{"k", std::string("v")}}, {"k"}, false, true, {1, 3}, false},
          Failed{PacketType::Destroy, Reason::NotAllowed, 100001, "not yours"},
          ActorJoined{7},
          ActorLeft{2},
          MasterChanged{3},
          RoomPropertiesChanged{{{"round", int32_t(2)}}, false, false},
          Instantiated{300001, 0, 3, "Goal", {40, 0, 0}, {0, 0, 0, 1}, 0},
          Destroyed{300001},
          Message{2, 4, "SyncTime", {int32_t(4), 12.25f}},
          MotionRelay{2, 17, {{200001, "state"}}},
          Left{},
          Redirect{"127.0.0.7:27650", "n2-4b-7", "9f00d1"}};
}

template <class Packet> void ExpectSame(const Packet& a, const Packet& b) {
  // Equal encodings of the decoded packet mean every field and type came back.
  EXPECT_EQ(Encode(a), Encode(b));
  EXPECT_EQ(a.index(), b.index());
}

TEST(WireCodec, EveryPacketRoundTripsWithItsTypes) {
  for (const ClientPacket& packet : EveryClientPacket()) {
    ClientPacket back;
    std::string error;
    ASSERT_TRUE(Decode(Encode(packet), back, error)) << packet.index() << ": " << error;
    ExpectSame(packet, back);
  }
  for (const ServerPacket& packet : EveryServerPacket()) {
    ServerPacket back;
    std::string error;
    ASSERT_TRUE(Decode(Encode(packet), back, error)) << packet.index() << ": " << error;
    ExpectSame(packet, back);
  }
}

// A whole-number float stays a float: int and float arguments must never trade places.
TEST(WireCodec, OutsideARedirectPacketsKeepTheirProtocolOneLayout) {
  // A protocol 1 node reads exactly these field counts (the first byte is the array header).
  EXPECT_EQ(static_cast<uint8_t>(Encode(ClientPacket{CreateRoom{"", 2, {}, {}, true, true, false}})[0]), 0x97);
  EXPECT_EQ(static_cast<uint8_t>(Encode(ClientPacket{JoinRoom{"r", ""}})[0]), 0x92);
  EXPECT_EQ(static_cast<uint8_t>(Encode(ClientPacket{CreateRoom{"", 2, {}, {}, true, true, true}})[0]), 0x98);
  EXPECT_EQ(static_cast<uint8_t>(Encode(ClientPacket{JoinRoom{"r", "t"}})[0]), 0x93);
}

TEST(WireCodec, ArgumentTypesAreKept) {
  const std::vector<Value> arguments = {2.0f, int32_t(2), 0.0f, int32_t(0), true, std::string("2"), -1.0f};
  ClientPacket back;
  std::string error;
  ASSERT_TRUE(Decode(Encode(ClientPacket{SendMessage{1, "m", arguments, false}}), back, error)) << error;
  EXPECT_EQ(std::get<SendMessage>(back).arguments, arguments);
}

TEST(WireCodec, LimitsAreEnforcedOnDecode) {
  std::string error;
  ClientPacket back;
  EXPECT_FALSE(Decode(Encode(ClientPacket{SendMessage{1, std::string(257, 'n'), {}, false}}), back, error));
  EXPECT_FALSE(Decode(Encode(ClientPacket{JoinRandomRoom{{}, 2, MatchingMode::RandomMatching}}).replace(4, 1, "\x03"), back, error));
  EXPECT_NE(error.find("matching mode"), std::string::npos) << error;
  Properties many;
  for (int i = 0; i < 33; ++i) many["p" + std::to_string(i)] = int32_t(i);
  EXPECT_FALSE(Decode(Encode(ClientPacket{SetRoomProperties{many, std::nullopt, std::nullopt}}), back, error));
}

TEST(WireCodec, NoPrefixOrMutationOfAValidPacketBreaksTheDecoder) {
  std::mt19937 random(12345);
  size_t decodedMutants = 0;
  for (const ClientPacket& packet : EveryClientPacket()) {
    const std::string bytes = Encode(packet);
    for (size_t n = 0; n < bytes.size(); ++n) {
      ClientPacket back;
      std::string error;
      EXPECT_FALSE(Decode(std::string_view(bytes).substr(0, n), back, error)) << "prefix " << n;
      EXPECT_FALSE(error.empty());
    }
    for (int i = 0; i < 2000; ++i) {
      std::string mutant = bytes;
      const int flips = 1 + static_cast<int>(random() % 3);
      for (int f = 0; f < flips; ++f) mutant[random() % mutant.size()] = static_cast<char>(random());
      ClientPacket back;
      std::string error;
      decodedMutants += Decode(mutant, back, error);  // either way, no crash and no leak (ASan)
    }
  }
  EXPECT_GT(decodedMutants, 0u);  // the mutations do reach the field checks
}

}  // namespace
}  // namespace flipstick::net
