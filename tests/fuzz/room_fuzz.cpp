// Fuzzing of the room protocol: random and mutated packets against the decoder, then against
// a live node on a free loopback port while two honest players keep playing in a room. Fails
// when the decoder disagrees with itself, or the node stops serving the honest players.
//
//   flipstick_room_fuzz [--seconds S] [--seed N]     (./test runs 10 s)
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <enet/enet.h>

#include "platform/network/local_service_host.h"
#include "platform/network/room_client.h"
#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"

namespace flipstick::net {
namespace {

using Clock = std::chrono::steady_clock;

// One engine feeds each draw, so a seed fixes the sequence of values for a given standard library.
// Any draw added, removed or reordered shifts all the values after it and changes what an old seed
// produces.
class Generator {
 public:
  explicit Generator(uint64_t seed) : random_(seed) {}

  // A number from 0 to n - 1. Zero is answered without a draw, which avoids a modulo by zero.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  // Usually 0 to 11 bytes, so empty strings are common; one time in twenty it is 240 to 279 bytes,
  // on both sides of the 255 that fit a one-byte count. About one character in ten is an arbitrary
  // byte, so the text may hold zeros or invalid UTF-8.
  std::string Text() {
    const uint32_t length = Chance(0.05) ? 240 + Below(40) : Below(12);
    std::string s;
    for (uint32_t i = 0; i < length; ++i) s.push_back(static_cast<char>(Chance(0.9) ? 'a' + Below(26) : Below(256)));
    return s;
  }
  // The cast keeps the low 32 bits of the draw, so negative integers come up as often as positive
  // ones. The floats are finite here; NaN or infinity can come only from a mutation.
  Value AnyValue() {
    switch (Below(4)) {
      case 0: return static_cast<int32_t>(random_());
      case 1: return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random_);
      case 2: return Chance(0.5);
      default: return Text();
    }
  }
  Properties Props() {
    Properties p;
    // A key drawn twice overwrites its earlier value, so the result can hold fewer entries than
    // the count drawn, which is at most 3, or 39 in the rare large case.
    for (uint32_t i = Below(Chance(0.05) ? 40 : 4); i > 0; --i) p["k" + Text()] = AnyValue();
    return p;
  }
  int32_t View() {
    // Mixes small ids, ids at the start of the ranges of actors 1 to 4, arbitrary 32-bit values,
    // and 0 down to -99, so both plausible and absurd views turn up.
    switch (Below(4)) {
      case 0: return static_cast<int32_t>(Below(20));
      case 1: return static_cast<int32_t>(1 + Below(4)) * kViewsPerActor + static_cast<int32_t>(Below(5));
      case 2: return static_cast<int32_t>(random_());
      default: return -static_cast<int32_t>(Below(100));
    }
  }

  // Ten cases and the default share eleven equal chances. Fields lean towards plausible values,
  // because a packet refused at its first field would leave the handling behind it untested.
  ClientPacket AnyClientPacket() {
    switch (Below(11)) {
      case 0: return Hello{Chance(0.9) ? kProtocolVersion : Below(5), Chance(0.5) ? "1.5" : Text()};
      case 1: {
        std::vector<std::string> lobby;
        for (uint32_t i = Below(3); i > 0; --i) lobby.push_back(Text());
        return CreateRoom{Chance(0.5) ? "" : Text(), static_cast<uint8_t>(Below(256)), Props(), lobby, Chance(0.8), Chance(0.8)};
      }
      // Half of the joins name the room that FuzzLiveNode opens for its honest pair, so fuzzing
      // peers can land in the same room.
      case 2: return JoinRoom{Chance(0.5) ? "local-1" : Text()};
      case 3: return JoinRandomRoom{Props(), static_cast<uint8_t>(Below(8)), static_cast<MatchingMode>(Below(3))};
      case 4: return LeaveRoom{};
      case 5: return SetRoomProperties{Props(), Chance(0.5) ? std::optional<bool>(Chance(0.5)) : std::nullopt, std::nullopt};
      case 6: {
        std::vector<Value> arguments;
        for (uint32_t i = Below(Chance(0.05) ? 20 : 5); i > 0; --i) arguments.push_back(AnyValue());
        return SendMessage{View(), Chance(0.9) ? "SyncScore" : Text(), arguments, Chance(0.5)};
      }
      case 7: return Instantiate{View(), Text(), {1, 2, 3}, {0, 0, 0, 1}, static_cast<uint8_t>(Below(256)), Chance(0.3)};
      case 8: return Destroy{View()};
      case 9: return SetInterestGroups{{static_cast<uint8_t>(Below(256))}, {static_cast<uint8_t>(Below(4)), static_cast<uint8_t>(Below(256))}};
      default: {
        Motion m{static_cast<uint32_t>(random_()), {}};
        for (uint32_t i = Below(4); i > 0; --i) m.records.push_back({View(), Text()});
        return m;
      }
    }
  }
  // These go to the decoder test alone; the live node is sent client packets, whole or mutated.
  ServerPacket AnyServerPacket() {
    switch (Below(6)) {
      case 0: return Joined{Text(), static_cast<int32_t>(Below(9)), 1, 4, Props(), {Text()}, true, true, {1, 2}, Chance(0.5)};
      case 1: return Failed{static_cast<PacketType>(Below(12)), static_cast<Reason>(Below(21)), View(), Text()};
      case 2: return Message{1, View(), Text(), {AnyValue(), AnyValue()}};
      case 3: return Instantiated{View(), 0, 1, Text(), {0, 0, 0}, {0, 0, 0, 1}, 0};
      case 4: return MotionRelay{2, static_cast<uint32_t>(random_()), {{View(), Text()}}};
      default: return RoomPropertiesChanged{Props(), Chance(0.5), Chance(0.5)};
    }
  }

  // Byte flips, cuts, insertions and splices of `bytes`, or pure noise.
  std::string Mutate(std::string bytes) {
    // One packet in ten becomes noise with nothing left of the original: 0 to 63 bytes, or now and
    // then up to 5999.
    if (Chance(0.1)) {
      std::string noise(Below(Chance(0.1) ? 6000 : 64), '\0');
      for (char& c : noise) c = static_cast<char>(random_());
      return noise;
    }
    // Applies one to four edits. A cut at position 0 empties the string, and the loop must then
    // stop because there is no position left to pick.
    for (uint32_t n = 1 + Below(4); n > 0 && !bytes.empty(); --n) {
      const size_t at = Below(static_cast<uint32_t>(bytes.size()));
      switch (Below(4)) {
        case 0: bytes[at] = static_cast<char>(random_()); break;
        case 1: bytes.resize(at); break;
        case 2: bytes.insert(at, 1, static_cast<char>(random_())); break;
        // The bound of 12 must match the number of bytes in the literal; a larger one would reach
        // its terminating zero and then run past it.
        default: bytes[at] = static_cast<char>("\x90\xc0\xcc\xd0\xdc\xdd\xde\xdf\xca\xcb\xc4\xd9"[Below(12)]);
      }
    }
    return bytes;
  }

 private:
  std::mt19937_64 random_;
};

// A refusal passes only if it comes with an error text. Encodings are compared instead of packets,
// so a NaN that keeps its bits counts as equal to itself. The input is not compared with its
// re-encoding, since mutated bytes may spell the same packet in another way.
template <class Packet> bool SelfConsistent(const std::string& bytes, uint64_t& decoded) {
  Packet packet;
  std::string error;
  if (!Decode(bytes, packet, error)) return !error.empty();
  ++decoded;
  // What decodes must encode to something that decodes to the same.
  const std::string again = Encode(packet);
  Packet back;
  return Decode(again, back, error) && Encode(back) == again;
}

// The clock is read once per 256 cases, so a run may go slightly past its time. The bytes are
// tried as both packet kinds, so one case can add two to the decoded count.
bool FuzzDecoder(Generator& gen, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  uint64_t cases = 0, decoded = 0;
  while (Clock::now() < until) {
    for (int i = 0; i < 256; ++i, ++cases) {
      const bool client = gen.Chance(0.7);
      std::string bytes = client ? Encode(gen.AnyClientPacket()) : Encode(gen.AnyServerPacket());
      if (gen.Chance(0.8)) bytes = gen.Mutate(std::move(bytes));
      if (!SelfConsistent<ClientPacket>(bytes, decoded) || !SelfConsistent<ServerPacket>(bytes, decoded)) {
        std::fprintf(stderr, "fuzz: decoder disagrees with itself on a %zu-byte packet\n", bytes.size());
        return false;
      }
    }
  }
  std::printf("fuzz: decoder: %llu cases, %llu decoded\n", static_cast<unsigned long long>(cases),
              static_cast<unsigned long long>(decoded));
  return true;
}

// Two honest players in a room; true while they can still hear each other.
struct HonestPair : RoomEvents {
  explicit HonestPair(const OnlineSettings& settings) : a(settings), b(settings) {}
  RoomClient a, b;
  int heard = 0;
  void OnRoomMessage(const RoomMessage& message) override {
    // The sender check keeps a fuzzer's message from being counted, even if it happened to carry
    // the same name.
    if (message.sender != b.localActor() || message.name != "Ping") return;
    ++heard;
  }
};

bool FuzzLiveNode(Generator& gen, double seconds) {
  std::string error;
  // Port 0 asks the system for any free port; the real one is read back from the host below, so
  // parallel runs do not collide.
  auto host = LocalServiceHost::Start(0, error);
  if (!host) {
    std::fprintf(stderr, "fuzz: cannot start a node: %s\n", error.c_str());
    return false;
  }
  OnlineSettings settings;
  settings.servers = {"127.0.0.1:" + std::to_string(host->port())};
  HonestPair pair(settings);
  RoomEvents quiet;
  pair.a.SetListener(&quiet);
  pair.b.SetListener(&pair);  // b's own Ping runs inside the send: counted by b itself
  const auto serviceBoth = [&] {
    pair.a.Service();
    pair.b.Service();
  };
  // Services the honest pair for up to ten seconds until the condition holds. The condition is
  // tested once more at the end, so success in the last pass still counts.
  const auto waitFor = [&](const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && !done()) {
      serviceBoth();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  pair.a.ConnectToBestRegion("1.5");
  pair.b.ConnectToBestRegion("1.5");
  if (!waitFor([&] { return pair.a.connected() && pair.b.connected(); })) return false;
  RoomOptions options;
  options.name = "local-1";  // the name the fuzzers aim at too
  // Two seats go to the honest pair, which leaves six that fuzzing peers can take.
  options.maxPlayers = 8;
  pair.a.CreateRoom(options);
  if (!waitFor([&] { return pair.a.inRoom(); })) return false;
  // The join waits until the first player is inside, because before that there is no room of this
  // name to enter.
  pair.b.JoinRoom("local-1");
  if (!waitFor([&] { return pair.b.inRoom(); })) return false;

  constexpr size_t kFuzzers = 16;
  // Without an address the host accepts no incoming connections and can only connect out; the two
  // zeros leave bandwidth unlimited.
  ENetHost* fuzzHost = enet_host_create(nullptr, kFuzzers, kChannelCount, 0, 0);
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = host->port();
  // A peer is set as soon as a connection is begun, but its flag in `up` turns true only on the
  // connect event. Sending is tied to the flag, and a null peer means the slot may connect again.
  std::vector<ENetPeer*> peers(kFuzzers, nullptr);
  std::vector<bool> up(kFuzzers, false);
  uint64_t sent = 0, drops = 0;
  int pings = 0;
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  auto nextPing = Clock::now();
  auto nextReport = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    for (size_t i = 0; i < kFuzzers; ++i) {
      if (!peers[i]) peers[i] = enet_host_connect(fuzzHost, &address, kChannelCount, 0);
      if (!up[i]) continue;
      // Normally 0 to 5 packets per peer and pass; one time in fifty the range widens to 599,
      // which gives bursts.
      for (uint32_t n = gen.Below(gen.Chance(0.02) ? 600 : 6); n > 0; --n) {
        std::string bytes = Encode(gen.AnyClientPacket());
        if (gen.Chance(0.5)) bytes = gen.Mutate(std::move(bytes));
        const uint8_t channel = static_cast<uint8_t>(gen.Below(kChannelCount));
        // ENet copies the bytes here, so the string may go out of scope before the packet leaves.
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet owns the packet only when the send succeeds; after a refusal it has to be destroyed
        // here or it leaks. Refused packets are still counted as sent.
        if (enet_peer_send(peers[i], channel, packet) != 0) enet_packet_destroy(packet);
        ++sent;
      }
    }
    ENetEvent event;
    // A timeout of 0 never waits: it flushes what was queued and drains the pending events, so the
    // honest pair below is not held up.
    while (enet_host_service(fuzzHost, &event, 0) > 0) {
      const size_t i = std::find(peers.begin(), peers.end(), event.peer) - peers.begin();
      if (i >= kFuzzers) continue;
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        up[i] = true;
        if (gen.Chance(0.9)) {  // mostly a proper Hello, so the rules past it are reached
          const std::string hello = Encode(ClientPacket{Hello{kProtocolVersion, "1.5"}});
          enet_peer_send(event.peer, 0, enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
        }
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        up[i] = false;
        // Clearing the slot makes the next pass connect it again, so the node also faces constant
        // reconnects.
        peers[i] = nullptr;
        ++drops;
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(event.packet);
      }
    }
    if (Clock::now() >= nextReport) {  // progress, for the long runs
      nextReport = Clock::now() + std::chrono::seconds(10);
      std::printf("fuzz: live node: %llu packets so far, %ld of %zu fuzzing peers connected\n",
                  static_cast<unsigned long long>(sent), std::count(up.begin(), up.end(), true), kFuzzers);
      std::fflush(stdout);
    }
    if (Clock::now() >= nextPing) {
      nextPing = Clock::now() + std::chrono::milliseconds(100);
      // Counts a ping only if the client accepted it; the final check needs at least one.
      if (pair.b.SendRoomMessage(3, "Ping", {int32_t(pings)}, MessageTarget::All)) ++pings;
    }
    serviceBoth();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A newcomer still gets in: no slot is held by what the fuzzers left behind.
  RoomClient newcomer(settings);
  newcomer.ConnectToBestRegion("1.5");
  // The wait also services the honest pair, so the two do not time out while the newcomer
  // connects.
  const bool admitted = waitFor([&] {
    newcomer.Service();
    return newcomer.connected();
  });
  // This comes after the admission test, so the newcomer has to get in before the fuzzing host is
  // torn down. It frees the peers too, and the pointers in `peers` must not be used afterwards.
  enet_host_destroy(fuzzHost);
  // The honest pair is still in its room and still heard.
  const int before = pair.heard;
  pair.b.SendRoomMessage(3, "Ping", {int32_t(-1)}, MessageTarget::All);
  // The last ping must raise the count by exactly one: a lost message and a doubled one both fail.
  // No service call is needed in between, as b hears its own message during the send.
  const bool serving = pair.a.inRoom() && pair.b.inRoom() && pair.heard == before + 1 && pings > 0 && admitted;
  std::printf("fuzz: live node: %llu packets from %zu fuzzing peers, %llu of them dropped; honest players %s, "
              "a newcomer %s\n",
              static_cast<unsigned long long>(sent), kFuzzers, static_cast<unsigned long long>(drops),
              serving ? "still served" : "NOT SERVED", admitted ? "admitted" : "NOT ADMITTED");
  return serving;
}

}  // namespace
}  // namespace flipstick::net

int main(int argc, char** argv) {
  double seconds = 10;
  uint64_t seed = 20261224;
  // Reads arguments in pairs: an unknown flag is skipped together with its value, and a last flag
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  // Both halves draw from this generator. How far the decoder half gets depends on the machine's
  // speed, so the live half may start at another point of the sequence even with the same seed.
  flipstick::net::Generator gen(seed);
  std::printf("fuzz: seed %llu, %.0f s\n", static_cast<unsigned long long>(seed), seconds);
  // The live node is not started if the decoder half fails. Each half gets half the time, so the
  // default 10 s means 5 s each.
  const bool ok = flipstick::net::FuzzDecoder(gen, seconds / 2) && flipstick::net::FuzzLiveNode(gen, seconds / 2);
  return ok ? 0 : 1;
}
