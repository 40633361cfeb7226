// Load on the room service: N bots in 2-player rooms, each sending its motion record at
// 25 Hz and one room message a second, as online play does. Reports the relay latency, the
// server's CPU, and the bytes per second per player.
//
//   bench_room_load [--bots N] [--seconds S] [--threads T] [--server HOST:PORT] [--server-cpu C]
//
// Without --server it runs a node in this process on a free loopback port (one thread, so its
// CPU time is one core's work); --server-cpu pins that thread to CPU C and the bots to the
// others, to measure what one core serves. The latency is measured from a bot's send to its partner's
// receipt: two loopback hops, the bots' own polling, and what the server adds.
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"
#include "server/node/room_node.h"

namespace {

using namespace flipstick;
using Clock = std::chrono::steady_clock;

// At 0.04 s per record, each bot owes 25 records a second; both the send schedule and the expected
// total in main come from this value.
constexpr double kMotionInterval = 1.0 / 25.0;
// The first 8 bytes of each record are overwritten with its send time, so the size must not fall
// below sizeof(int64_t).
constexpr size_t kRecordBytes = 52;  // position, rotation, velocity, angular velocity: 13 floats
// A record that arrives later than this after it was sent counts as late: its bot was not
// served on time (two motion intervals: the partner would see a hitch).
constexpr double kOnTimeMs = 80;

// The steady clock is not moved by wall-clock changes. Its readings can be subtracted here because
// sender and receiver are in this process, even when the server is elsewhere.
int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// One simulated player. The handshake runs welcomed, joinSent, inRoom, and only bots with inRoom
// set send motion and messages. nextMotion and nextMessage are due times in seconds since the
// thread's start.
struct Bot {
  ENetPeer* peer = nullptr;
  int index = 0;
  bool creator = false;
  bool welcomed = false;
  bool joinSent = false;
  bool inRoom = false;
  int32_t view = 0;
  double nextMotion = 0;
  double nextMessage = 0;
  uint32_t sequence = 0;
  int32_t score = 0;
};

// Each bot thread fills its own copy without locking and adds it to Results at the end. The byte
// and packet totals are taken from the ENet host, not counted per send.
struct Counts {
  uint64_t motionSent = 0, motionReceived = 0, messagesSent = 0, messagesReceived = 0, refusals = 0, lost = 0;
  uint64_t bytesSent = 0, bytesReceived = 0, packetsSent = 0, packetsReceived = 0;
  uint64_t late = 0;
  int inRoom = 0;
};

// The sum over all bot threads. Each thread merges under the lock; main reads without it, after
// joining them.
struct Results : Counts {
  std::mutex lock;
  std::vector<double> latencyMs;
};

// ENet owns the packet once it is queued; if queueing fails, ownership stays here and the packet
// must be destroyed. Only the reliable channel gets the reliable flag, so a lost motion record is
// not sent again.
void Send(ENetPeer* peer, const net::ClientPacket& packet, uint8_t channel) {
  const std::string bytes = net::Encode(packet);
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

// One thread's bots: whole pairs, so a joiner can wait for its creator here.
void RunBots(int first, int count, const ENetAddress& server, double warmup, double measure, Results& results) {
  ENetHost* host = enet_host_create(nullptr, static_cast<size_t>(count), net::kChannelCount, 0, 0);
  if (!host) return;
  // Sized once and never resized: each peer's data pointer refers to an element, so a reallocation
  // would leave the event loop with dangling pointers.
  std::vector<Bot> bots(static_cast<size_t>(count));
  // Bots connect a few at a time: the node keeps few half-open connections per socket, and
  // these bots share one socket per thread (real players each have their own).
  constexpr int kConnectingAtOnce = 8;
  int connecting = 0, nextToConnect = 0;
  // Called on every pass to refill the free connection slots. With 250 bots the first call starts
  // 8, and each completed connection then lets one more start.
  const auto connectMore = [&] {
    for (; connecting < kConnectingAtOnce && nextToConnect < count; ++nextToConnect, ++connecting) {
      Bot& bot = bots[nextToConnect];
      bot.index = first + nextToConnect;
      // Even indexes create and odd ones join; index / 2 names the room, so bots 6 and 7 meet in
      // "load-3".
      bot.creator = bot.index % 2 == 0;
      bot.peer = enet_host_connect(host, &server, net::kChannelCount, 0);
      bot.peer->data = &bot;
      // 0 keeps ENet's default limit; equal minimum and maximum make a silent connection drop
      // after about 10 s, the same figure the in-process node is given.
      enet_peer_timeout(bot.peer, 0, 10000, 10000);
    }
  };
  std::vector<double> latency;
  // Room for about a million samples up front, so growing the vector does not stall the loop and
  // distort the latencies.
  latency.reserve(1 << 20);
  Counts local;
  const auto start = Clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  bool measuring = false;
  while (seconds() < warmup + measure) {
    // Read once per pass, so all bots in the pass are scheduled against the same time.
    const double now = seconds();
    // Runs once, when warm-up ends: connecting and joining traffic is dropped from the figures,
    // while the bots keep their rooms and schedules. The host's own totals must be zeroed along
    // with the local ones, as both are reported.
    if (!measuring && now >= warmup) {
      measuring = true;
      host->totalSentData = host->totalReceivedData = host->totalSentPackets = host->totalReceivedPackets = 0;
      local = Counts{};
      latency.clear();
    }
    connectMore();
    ENetEvent event;
    // Waits up to 1 ms for the first event, which keeps an idle loop from spinning; the events
    // already queued are then drained without waiting before any bot sends.
    int got = enet_host_service(host, &event, 1);
    while (got > 0) {
      Bot& bot = *static_cast<Bot*>(event.peer->data);
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        --connecting;
        Send(bot.peer, net::Hello{net::kProtocolVersion, "load"}, net::kReliableChannel);
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        ++local.lost;
        bot.inRoom = false;
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        net::ServerPacket packet;
        std::string error;
        // Packets that fail to decode are skipped without being counted.
        if (net::Decode(std::string_view(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength), packet,
                        error)) {
          if (std::holds_alternative<net::Welcome>(packet)) {
            bot.welcomed = true;
            if (bot.creator) {
              Send(bot.peer, net::CreateRoom{"load-" + std::to_string(bot.index / 2), 2, {}, {}, true, true}, net::kReliableChannel);
              bot.joinSent = true;
            }
          } else if (const auto* joined = std::get_if<net::Joined>(&packet)) {
            bot.inRoom = true;
            // The id is derived from the actor number the server assigned, so the two players of a
            // room use different views.
            bot.view = joined->actor * net::kViewsPerActor + 1;
            Send(bot.peer, net::Instantiate{bot.view, "Skin1", {0, 1, 0}, {0, 0, 0, 1}, 0, false}, net::kReliableChannel);
            // The offset steps by 1 ms and wraps after 40 bots: bot 45 starts 5 ms from now.
            // Without it, bots joining together would send in bursts.
            bot.nextMotion = now + (bot.index % 40) * kMotionInterval / 40;  // spread over the interval
            // Messages are spread in 10 ms steps over a second: bot 137 starts after 0.37 s.
            bot.nextMessage = now + (bot.index % 100) / 100.0;
          } else if (const auto* motion = std::get_if<net::MotionRelay>(&packet)) {
            for (const auto& record : motion->records) {
              // Reads back the time the partner wrote at the head of the record, which relies on
              // the server relaying the bytes unchanged. A difference of 2,500,000 ns becomes 2.5
              // ms.
              int64_t sentAt = 0;
              if (record.bytes.size() >= sizeof sentAt) std::memcpy(&sentAt, record.bytes.data(), sizeof sentAt);
              latency.push_back((NowNs() - sentAt) / 1e6);
              if (latency.back() > kOnTimeMs) ++local.late;
              ++local.motionReceived;
            }
          } else if (std::holds_alternative<net::Message>(packet)) {
            ++local.messagesReceived;
          } else if (std::holds_alternative<net::Failed>(packet) || std::holds_alternative<net::Refused>(packet)) {
            ++local.refusals;
          }
        }
        // A received packet belongs to the caller, and decoding reads from its buffer, so it is
        // freed only after handling.
        enet_packet_destroy(event.packet);
      }
      got = enet_host_check_events(host, &event);
    }
    for (Bot& bot : bots) {
      if (!bot.peer) continue;
      // The element before a joiner is its creator, because each thread starts at an even index
      // and holds whole pairs. Waiting for the creator's inRoom ensures the room exists before the
      // join; joinSent keeps the request from repeating.
      if (!bot.creator && bot.welcomed && !bot.joinSent && bots[&bot - &bots[0] - 1].inRoom) {
        Send(bot.peer, net::JoinRoom{"load-" + std::to_string(bot.index / 2)}, net::kReliableChannel);
        bot.joinSent = true;
      }
      if (!bot.inRoom) continue;
      if (now >= bot.nextMotion) {
        // Advances from the due time, not from now, so delays do not lower the rate: a record due
        // at 1.000 s and sent at 1.003 s is followed by one due at 1.040 s.
        bot.nextMotion += kMotionInterval;
        std::string record(kRecordBytes, '\0');
        // Stamped just before encoding, so the measured latency includes this bot's encoding and
        // queueing.
        const int64_t sentAt = NowNs();
        std::memcpy(record.data(), &sentAt, sizeof sentAt);
        Send(bot.peer, net::Motion{++bot.sequence, {{bot.view, std::move(record)}}}, net::kMotionChannel);
        ++local.motionSent;
      }
      if (now >= bot.nextMessage) {
        bot.nextMessage += 1.0;
        Send(bot.peer, net::SendMessage{bot.view, "SyncScore", {bot.view, ++bot.score}, false}, net::kReliableChannel);
        ++local.messagesSent;
      }
    }
    // Sends what this pass queued at once instead of leaving it for the next service call.
    enet_host_flush(host);
  }
  int inRoom = 0;
  for (const Bot& bot : bots) inRoom += bot.inRoom;
  std::lock_guard<std::mutex> guard(results.lock);
  results.latencyMs.insert(results.latencyMs.end(), latency.begin(), latency.end());
  results.motionSent += local.motionSent;
  results.motionReceived += local.motionReceived;
  results.messagesSent += local.messagesSent;
  results.messagesReceived += local.messagesReceived;
  results.refusals += local.refusals;
  results.lost += local.lost;
  results.late += local.late;
  // These host totals count from the end of warm-up and include ENet's own headers and
  // acknowledgements, not just the encoded packets.
  results.bytesSent += host->totalSentData;
  results.bytesReceived += host->totalReceivedData;
  results.packetsSent += host->totalSentPackets;
  results.packetsReceived += host->totalReceivedPackets;
  results.inRoom += inRoom;
  // Comes after the tallies, and disconnect_now raises no event here, so this shutdown is not
  // counted as lost connections.
  for (Bot& bot : bots)
    if (bot.peer) enet_peer_disconnect_now(bot.peer, 1);
  enet_host_flush(host);
  enet_host_destroy(host);
}

// Pins `thread` to `cpu` (only), or to every CPU but `cpu`.
void PinThread(pthread_t thread, int cpu, bool only) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  // With 4 CPUs and cpu 2, `only` gives the set {2}; otherwise it gives {0, 1, 3}.
  for (int c = 0; c < cpus; ++c)
    if ((c == cpu) == only) CPU_SET(c, &set);
  pthread_setaffinity_np(thread, sizeof set, &set);
}

// CPU time the thread has used since it started, or 0 if its clock is unavailable. The thread must
// not have been joined yet; callers subtract two readings.
double ThreadCpuSeconds(pthread_t thread) {
  clockid_t clock;
  if (pthread_getcpuclockid(thread, &clock) != 0) return 0;
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Selects one value without a full sort, so it reorders the vector. Of 1000 values, p 0.5 takes
// index 500; the clamp keeps p = 1 at index 999. Empty input gives 0.
double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  int botCount = 1000, threads = 4;
  double seconds = 10, warmup = 5;
  std::string serverAddress;
  int serverCpu = -1;
  // Flags are read with their values in pairs; an unknown flag is skipped with its value, and a
  // last flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    // Rounded down to whole pairs, with at least one pair: 7 becomes 6, and 1 becomes 2.
    if (flag == "--bots") botCount = std::max(2, std::atoi(argv[i + 1]) / 2 * 2);
    else if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (flag == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--server") serverAddress = argv[i + 1];
    else if (flag == "--server-cpu") serverCpu = std::atoi(argv[i + 1]);
  }
  if (enet_initialize() != 0) return 1;

  std::unique_ptr<server::RoomNode> node;
  std::atomic<bool> stop{false};
  std::thread nodeThread;
  ENetAddress address{};
  if (serverAddress.empty()) {
    server::NodeOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    // 1000 bots give 4095, and 5000 give 5064, which leaves 64 places to spare.
    options.maxPeers = std::max(4095, botCount + 64);  // over 4095: several hosts on the one port
    options.statsSeconds = 0;
    options.peerTimeoutMs = 10000;
    std::string error;
    node = server::RoomNode::Open(options, [](const std::string&) {}, error);
    if (!node) {
      std::fprintf(stderr, "room_load: %s\n", error.c_str());
      return 1;
    }
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = node->port();
    // The thread uses node and stop by reference, so both must outlive it; it is joined before
    // main reads the node's turnaround figures.
    nodeThread = std::thread([&] { node->Run(stop); });
    if (serverCpu >= 0) PinThread(nodeThread.native_handle(), serverCpu, true);
  } else {
    const size_t colon = serverAddress.rfind(':');
    enet_address_set_host(&address, serverAddress.substr(0, colon).c_str());
    address.port = static_cast<uint16_t>(std::atoi(serverAddress.c_str() + colon + 1));
  }

  Results results;
  std::vector<std::thread> botThreads;
  // Rounded up to an even share so no pair is split between threads: 10 bots on 3 threads become
  // 4, 4 and 2.
  const int perThread = (botCount / threads + 1) / 2 * 2;
  double cpuBefore = 0;
  for (int first = 0; first < botCount; first += perThread)
    botThreads.emplace_back(RunBots, first, std::min(perThread, botCount - first), address, warmup, seconds, std::ref(results));
  if (serverCpu >= 0 && node)
    for (std::thread& t : botThreads) PinThread(t.native_handle(), serverCpu, false);
  // Sleeps through the bots' warm-up so the CPU baseline is taken at about the moment they reset
  // their counters.
  std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
  if (nodeThread.joinable()) cpuBefore = ThreadCpuSeconds(nodeThread.native_handle());
  for (std::thread& t : botThreads) t.join();
  // Must be read before the node thread is stopped and joined. -1 marks an external server, whose
  // CPU time cannot be read here, and suppresses that line of the report.
  const double serverSeconds = nodeThread.joinable() ? ThreadCpuSeconds(nodeThread.native_handle()) - cpuBefore : -1;
  stop = true;
  if (nodeThread.joinable()) nodeThread.join();

  const double p50 = Percentile(results.latencyMs, 0.50);
  const double p99 = Percentile(results.latencyMs, 0.99);
  // 1000 bots over 10 s should send 250,000 records.
  const double expectedMotion = botCount * seconds / kMotionInterval;
  std::printf("room load: %d bots in %d rooms of 2 (%d in a room at the end), %.0f s measured after %.0f s warm-up\n",
              botCount, botCount / 2, results.inRoom, seconds, warmup);
  std::printf("  motion records: sent %llu (expected %.0f), received %llu (%.1f%%); room messages sent %llu, received %llu\n",
              static_cast<unsigned long long>(results.motionSent), expectedMotion,
              static_cast<unsigned long long>(results.motionReceived),
              100.0 * results.motionReceived / std::max<uint64_t>(1, results.motionSent),
              static_cast<unsigned long long>(results.messagesSent), static_cast<unsigned long long>(results.messagesReceived));
  std::printf("  relay latency bot to bot through the server: p50 %.3f ms, p99 %.3f ms; late (over %.0f ms) %.2f%%\n", p50,
              p99, kOnTimeMs, 100.0 * results.late / std::max<uint64_t>(1, results.motionReceived));
  if (node)
    std::printf("  held by the server (packets taken off the socket to relays queued): p50 %.3f ms, p99 %.3f ms\n",
                node->turnaround().Percentile(0.5) * 1e3, node->turnaround().Percentile(0.99) * 1e3);
  // 5 s of CPU over a 10 s run is 50% of a core; with 1000 bots that scales to 2000 peers per
  // core. The small floor avoids dividing by zero.
  if (serverSeconds >= 0)
    std::printf("  server thread CPU: %.1f%% of one core%s (%.0f peers per core at this load, by proportion)\n",
                100.0 * serverSeconds / seconds, serverCpu >= 0 ? (" (pinned to CPU " + std::to_string(serverCpu) + ")").c_str() : "",
                botCount / std::max(1e-9, serverSeconds / seconds));
  // Turns run totals into a rate for one player. The 28 bytes added per packet are 20 for the IPv4
  // header and 8 for UDP.
  const double perPlayer = 1.0 / (botCount * seconds);
  std::printf("  per player: sent %.0f B/s, received %.0f B/s (UDP payload); with IPv4+UDP headers %.0f + %.0f B/s\n",
              results.bytesSent * perPlayer, results.bytesReceived * perPlayer,
              (results.bytesSent + 28.0 * results.packetsSent) * perPlayer,
              (results.bytesReceived + 28.0 * results.packetsReceived) * perPlayer);
  std::printf("  refusals %llu, connections lost %llu\n", static_cast<unsigned long long>(results.refusals),
              static_cast<unsigned long long>(results.lost));
  enet_deinitialize();
  // Any lost connection or refusal after warm-up makes the exit code 1, so a script can detect a
  // failed run.
  return results.lost == 0 && results.refusals == 0 ? 0 : 1;
}
