// Load on a cluster of room-service nodes sharing one Redis: bots join as the online scenes
// do (join random with the mode key, create when nothing fits, follow handovers), then play
// as the room load program's bots do (motion at 25 Hz, a room message a second).
//
//   bench_room_cluster_load [--nodes K] [--bots N] [--join-rate R] [--seconds S] [--threads T]
//                           [--connect-seconds C] [--fault | --alone]
//
// Bots connect for C seconds (default 3) before the joins start. It starts its own redis-server and K flipstick-server processes on free loopback ports and
// stops them at the end. Reported: joins per second and join time (from the join request to
// the joined answer, handovers included), Redis commands per join, peers held and served,
// relay latency bot to bot, and each node's CPU.
//
// --fault: under load, SIGKILL the first node, then restart Redis; players of the killed node
// join again on the others. --alone: one node without Redis, for comparison. Reported: players disconnected (by node), joins refused, and
// rooms orphaned in the directory once the node's expiry has passed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"
#include "process_cpu.h"
#include "support/redis_process.h"
#include "support/server_process.h"

namespace {

using namespace flipstick;
using Clock = std::chrono::steady_clock;

constexpr double kMotionInterval = 1.0 / 25.0;
constexpr size_t kRecordBytes = 52;  // position, rotation, velocity, angular velocity: 13 floats
constexpr double kNodeExpiry = 2.0;  // seconds; the nodes' --node-expiry
const std::string kKey = "KestravoTypeGame0SizeRoom2";

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

ENetAddress Address(const std::string& text) {
  ENetAddress address{};
  const size_t colon = text.rfind(':');
  enet_address_set_host_ip(&address, text.substr(0, colon).c_str());
  address.port = static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1));
  return address;
}

void Send(ENetPeer* peer, const net::ClientPacket& packet, uint8_t channel) {
  const std::string bytes = net::Encode(packet);
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

// What every bot thread shares: the nodes' addresses, which one is dead, and the results.
struct Shared {
  std::vector<std::string> nodes;
  std::atomic<int> killed{-1};
  std::mutex lock;
  std::vector<double> joinMs, latencyMs;
  uint64_t motionSent = 0, motionReceived = 0, messagesSent = 0, messagesReceived = 0;
  uint64_t joins = 0, refused = 0, handovers = 0, rejoins = 0;
  int64_t firstAskNs = INT64_MAX, lastJoinedNs = 0;  // of the first round of joins
  std::map<std::string, uint64_t> lostByNode;  // node address -> players disconnected
  int inRoom = 0, alone = 0;
};

struct Bot {
  int index = 0;
  ENetPeer* peer = nullptr;
  std::string node;  // address of the node it is connected to
  enum class Phase { Connecting, Ready, Joining, InRoom } phase = Phase::Connecting;
  double joinAt = 0;  // when it asks for a room
  int64_t joinStartedNs = 0;
  bool moving = false;
  net::Redirect move;
  bool everJoined = false;
  bool rejoining = false;  // its node died: it plays again elsewhere
  int64_t firstAskNs = 0;
  int32_t view = 0, actor = 0, players = 0;
  double nextMotion = 0, nextMessage = 0;
  uint32_t sequence = 0;
  int32_t score = 0;
};

class BotThread {
 public:
  BotThread(Shared& shared, int first, int count, double joinRate, double joinStart)
      : shared_(shared), bots_(static_cast<size_t>(count)) {
    host_ = enet_host_create(nullptr, static_cast<size_t>(count) * 4, net::kChannelCount, 0, 0);
    for (int i = 0; i < count; ++i) {
      Bot& bot = bots_[i];
      bot.index = first + i;
      bot.joinAt = joinStart + bot.index / joinRate;
      Connect(bot, shared_.nodes[bot.index % shared_.nodes.size()]);
    }
  }
  ~BotThread() {
    for (Bot& bot : bots_)
      if (bot.peer) enet_peer_disconnect_now(bot.peer, 1);
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }

  // Runs until `until` (seconds on `clock`); measures from `measureFrom` on.
  void Run(double until, double measureFrom, const std::function<double()>& clock) {
    while (clock() < until) {
      const double now = clock();
      if (!measuring_ && now >= measureFrom) {
        measuring_ = true;
        latency_.clear();
        motionSent_ = motionReceived_ = messagesSent_ = messagesReceived_ = 0;
      }
      ENetEvent event;
      for (int got = enet_host_service(host_, &event, 1); got > 0; got = enet_host_check_events(host_, &event)) Handle(event, now);
      for (Bot& bot : bots_) Step(bot, now);
      enet_host_flush(host_);
    }
  }

  void Report() {
    std::lock_guard<std::mutex> guard(shared_.lock);
    shared_.latencyMs.insert(shared_.latencyMs.end(), latency_.begin(), latency_.end());
    shared_.joinMs.insert(shared_.joinMs.end(), joinMs_.begin(), joinMs_.end());
    shared_.motionSent += motionSent_;
    shared_.motionReceived += motionReceived_;
    shared_.messagesSent += messagesSent_;
    shared_.messagesReceived += messagesReceived_;
    shared_.joins += joinMs_.size();
    shared_.refused += refused_;
    shared_.handovers += handovers_;
    shared_.rejoins += rejoins_;
    shared_.firstAskNs = std::min(shared_.firstAskNs, firstAskNs_);
    shared_.lastJoinedNs = std::max(shared_.lastJoinedNs, lastJoinedNs_);
    for (const auto& [node, lost] : lost_) shared_.lostByNode[node] += lost;
    for (const Bot& bot : bots_) {
      shared_.inRoom += bot.phase == Bot::Phase::InRoom;
      shared_.alone += bot.phase == Bot::Phase::InRoom && bot.players < 2;
    }
  }

 private:
  void Connect(Bot& bot, const std::string& node) {
    const ENetAddress address = Address(node);
    bot.node = node;
    bot.peer = enet_host_connect(host_, &address, net::kChannelCount, 0);
    if (!bot.peer) return;
    bot.peer->data = &bot;
    enet_peer_timeout(bot.peer, 0, 3000, 3000);
  }

  void AskForRoom(Bot& bot) {
    bot.phase = Bot::Phase::Joining;
    bot.joinStartedNs = NowNs();
    if (!bot.firstAskNs) bot.firstAskNs = bot.joinStartedNs;
    Send(bot.peer, net::JoinRandomRoom{{{kKey, kKey}}, 2, net::MatchingMode::SerialMatching}, net::kReliableChannel);
  }

  void Handle(ENetEvent& event, double now) {
    Bot* owner = static_cast<Bot*>(event.peer->data);
    if (!owner || owner->peer != event.peer) {  // a connection given up in a handover
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      return;
    }
    Bot& bot = *owner;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: Send(bot.peer, net::Hello{net::kProtocolVersion, "load"}, net::kReliableChannel); break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (bot.everJoined || bot.phase != Bot::Phase::Connecting) ++lost_[bot.node];
        // A player whose node went away plays again on a live one.
        const int killed = shared_.killed.load();
        std::string next = shared_.nodes[(bot.index + 1) % shared_.nodes.size()];
        for (size_t i = 0; i < shared_.nodes.size() && killed >= 0 && next == shared_.nodes[killed]; ++i)
          next = shared_.nodes[(bot.index + 2 + i) % shared_.nodes.size()];
        bot.phase = Bot::Phase::Connecting;
        bot.moving = false;
        bot.joinAt = bot.everJoined ? now : bot.joinAt;
        if (bot.everJoined) ++rejoins_;
        bot.rejoining |= bot.everJoined;
        Connect(bot, next);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        net::ServerPacket packet;
        std::string error;
        if (net::Decode(std::string_view(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength), packet, error))
          Handle(bot, packet, now);
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }

  void Handle(Bot& bot, const net::ServerPacket& packet, double now) {
    if (std::holds_alternative<net::Welcome>(packet)) {
      if (!bot.moving) {
        bot.phase = Bot::Phase::Ready;
        return;
      }
      bot.moving = false;
      if (bot.move.room.empty()) Send(bot.peer, net::CreateRoom{"", 2, {{kKey, kKey}}, {kKey}, true, true, true}, net::kReliableChannel);
      else Send(bot.peer, net::JoinRoom{bot.move.room, bot.move.ticket}, net::kReliableChannel);
    } else if (const auto* move = std::get_if<net::Redirect>(&packet)) {
      ++handovers_;
      bot.move = *move;
      bot.moving = true;
      bot.peer->data = nullptr;
      enet_peer_disconnect_now(bot.peer, 1);
      Connect(bot, move->address);
    } else if (const auto* failed = std::get_if<net::Failed>(&packet)) {
      if (failed->operation == net::PacketType::JoinRandomRoom && failed->reason == net::Reason::NoMatch)
        Send(bot.peer, net::CreateRoom{"", 2, {{kKey, kKey}}, {kKey}, true, true, false}, net::kReliableChannel);
      else if (failed->operation == net::PacketType::JoinRoom || failed->operation == net::PacketType::CreateRoom) {
        ++refused_;  // the held place was gone: ask again
        AskForRoom(bot);
      }
    } else if (const auto* joined = std::get_if<net::Joined>(&packet)) {
      bot.phase = Bot::Phase::InRoom;
      bot.everJoined = true;
      bot.actor = joined->actor;
      bot.players = static_cast<int32_t>(joined->actors.size());
      const int64_t joinedNs = NowNs();
      joinMs_.push_back((joinedNs - bot.joinStartedNs) / 1e6);
      if (!bot.rejoining) {
        firstAskNs_ = std::min(firstAskNs_, bot.firstAskNs);
        lastJoinedNs_ = std::max(lastJoinedNs_, joinedNs);
      }
      bot.view = joined->actor * net::kViewsPerActor + 1;
      Send(bot.peer, net::Instantiate{bot.view, "Skin1", {0, 1, 0}, {0, 0, 0, 1}, 0, false}, net::kReliableChannel);
      bot.nextMotion = now + (bot.index % 40) * kMotionInterval / 40;  // spread over the interval
      bot.nextMessage = now + (bot.index % 100) / 100.0;
    } else if (std::holds_alternative<net::ActorJoined>(packet)) {
      ++bot.players;
    } else if (std::holds_alternative<net::ActorLeft>(packet)) {
      --bot.players;
    } else if (const auto* motion = std::get_if<net::MotionRelay>(&packet)) {
      for (const auto& record : motion->records) {
        int64_t sentAt = 0;
        if (record.bytes.size() >= sizeof sentAt) std::memcpy(&sentAt, record.bytes.data(), sizeof sentAt);
        latency_.push_back((NowNs() - sentAt) / 1e6);
        ++motionReceived_;
      }
    } else if (std::holds_alternative<net::Message>(packet)) {
      ++messagesReceived_;
    }
  }

  void Step(Bot& bot, double now) {
    if (bot.phase == Bot::Phase::Ready && !bot.moving && now >= bot.joinAt) AskForRoom(bot);
    if (bot.phase != Bot::Phase::InRoom) return;
    if (now >= bot.nextMotion) {
      bot.nextMotion += kMotionInterval;
      if (bot.nextMotion < now) bot.nextMotion = now + kMotionInterval;  // fell behind: no burst
      std::string record(kRecordBytes, '\0');
      const int64_t sentAt = NowNs();
      std::memcpy(record.data(), &sentAt, sizeof sentAt);
      Send(bot.peer, net::Motion{++bot.sequence, {{bot.view, std::move(record)}}}, net::kMotionChannel);
      ++motionSent_;
    }
    if (now >= bot.nextMessage) {
      bot.nextMessage += 1.0;
      Send(bot.peer, net::SendMessage{bot.view, "SyncScore", {bot.view, ++bot.score}, false}, net::kReliableChannel);
      ++messagesSent_;
    }
  }

  Shared& shared_;
  ENetHost* host_ = nullptr;
  std::vector<Bot> bots_;
  bool measuring_ = false;
  std::vector<double> latency_, joinMs_;
  uint64_t motionSent_ = 0, motionReceived_ = 0, messagesSent_ = 0, messagesReceived_ = 0;
  uint64_t refused_ = 0, handovers_ = 0, rejoins_ = 0;
  int64_t firstAskNs_ = INT64_MAX, lastJoinedNs_ = 0;
  std::map<std::string, uint64_t> lost_;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  std::nth_element(values.begin(), values.begin() + at, values.end());
  return values[at];
}

// Commands Redis has run: those the nodes sent (round trips), and every command counted,
// the ones scripts run inside Redis included.
struct RedisWork {
  long long roundTrips = 0, commands = 0;
  double cpuSeconds = 0;  // Redis's own CPU time
};

RedisWork RedisCounters(testing::RedisProcess& redis) {
  RedisWork work;
  const auto stats = redis.Command({"INFO", "stats"});
  const auto calls = redis.Command({"INFO", "commandstats"});
  if (!stats || !calls) return work;
  const auto number = [](const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? 0LL : std::atoll(text.c_str() + at + name.size());
  };
  work.commands = number(stats->text, "total_commands_processed:");
  if (const auto cpu = redis.Command({"INFO", "cpu"})) {
    const auto seconds = [&](const char* name) {
      const size_t at = cpu->text.find(name);
      return at == std::string::npos ? 0.0 : std::atof(cpu->text.c_str() + at + std::strlen(name));
    };
    work.cpuSeconds = seconds("used_cpu_sys:") + seconds("used_cpu_user:");
  }
  for (const char* command : {"evalsha", "eval", "script|load"})
    work.roundTrips += number(calls->text, std::string("cmdstat_") + command + ":calls=");
  return work;
}

// Rooms the directory still lists whose node is no longer live.
int OrphanedRooms(testing::RedisProcess& redis) {
  const auto keys = redis.Command({"KEYS", "fs:room:*"});
  int orphaned = 0;
  if (!keys) return -1;
  for (const auto& key : keys->elements) {
    const auto node = redis.Command({"HGET", key.text, "node"});
    const auto live = node && !node->nil() ? redis.Command({"EXISTS", "fs:node:" + node->text}) : std::nullopt;
    orphaned += !live || live->integer == 0;
  }
  return orphaned;
}

}  // namespace

int main(int argc, char** argv) {
  int nodeCount = 1, botCount = 1000, threads = 4;
  double seconds = 10, joinRate = 500, connectSeconds = 3;
  bool fault = false, alone = false;  // alone: one node without Redis, for comparison
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "0";
    if (flag == "--nodes") nodeCount = std::clamp(std::atoi(value), 1, 8), ++i;
    else if (flag == "--bots") botCount = std::max(2, std::atoi(value) / 2 * 2), ++i;
    else if (flag == "--join-rate") joinRate = std::max(1.0, std::atof(value)), ++i;
    else if (flag == "--seconds") seconds = std::max(1.0, std::atof(value)), ++i;
    else if (flag == "--threads") threads = std::max(1, std::atoi(value)), ++i;
    else if (flag == "--connect-seconds") connectSeconds = std::max(0.5, std::atof(value)), ++i;
    else if (flag == "--fault") fault = true;
    else if (flag == "--alone") alone = true;
  }
  if (fault && nodeCount < 2) nodeCount = 2;
  if (alone) nodeCount = 1, fault = false;
  if (enet_initialize() != 0) return 1;

  testing::RedisProcess redis;
  if (!redis.running()) {
    std::fprintf(stderr, "room cluster load: redis-server did not start\n");
    return 1;
  }
  std::vector<std::unique_ptr<testing::ServerProcess>> nodes;
  Shared shared;
  for (int i = 0; i < nodeCount; ++i) {
    std::vector<std::string> arguments = {"--name", "n" + std::to_string(i), "--max-peers", "4095", "--peer-timeout", "3"};
    if (!alone) arguments.insert(arguments.end(), {"--redis", redis.url(), "--node-expiry", std::to_string(kNodeExpiry)});
    nodes.push_back(std::make_unique<testing::ServerProcess>(0, arguments));
    if (!nodes.back()->running()) {
      std::fprintf(stderr, "room cluster load: node %d did not start:\n%s\n", i, nodes.back()->log().c_str());
      return 1;
    }
    shared.nodes.push_back(nodes.back()->address());
  }

  // Every bot connects first; joins then come at the offered rate; the steady phase follows.
  const auto start = Clock::now();
  const auto clock = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const double joinStart = connectSeconds, joinEnd = joinStart + botCount / joinRate;
  const double measureFrom = joinEnd + 2.0, until = measureFrom + seconds;
  std::vector<std::unique_ptr<BotThread>> botThreads;
  const int perThread = (botCount / threads + 1) / 2 * 2;
  for (int first = 0; first < botCount; first += perThread)
    botThreads.push_back(std::make_unique<BotThread>(shared, first, std::min(perThread, botCount - first), joinRate, joinStart));
  std::vector<std::thread> running;
  for (auto& t : botThreads) running.emplace_back([&, bots = t.get()] { bots->Run(until, measureFrom, clock); });

  // The nodes log a line per connect and room: read them as they come, or their pipe fills.
  const auto waitUntil = [&](double moment) {
    while (clock() < moment) {
      for (auto& node : nodes)
        if (node->running()) node->log();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // The join phase: Redis commands are counted over it.
  waitUntil(joinStart);
  const RedisWork before = RedisCounters(redis);
  waitUntil(joinEnd + 1.0);
  const RedisWork after = RedisCounters(redis);
  const double joinPhase = joinEnd + 1.0 - joinStart;

  waitUntil(measureFrom);
  std::vector<double> cpuBefore;
  for (auto& node : nodes) cpuBefore.push_back(ProcessCpuSeconds(node->pid()));
  int orphanedAfterKill = -1;
  if (fault) {
    // A node dies mid-match; after its expiry Redis restarts (empty).
    waitUntil(measureFrom + 1.0);
    shared.killed = 0;
    nodes[0]->Stop(SIGKILL);
    waitUntil(measureFrom + 1.0 + kNodeExpiry + 1.5);
    orphanedAfterKill = OrphanedRooms(redis);
    redis.Restart();
  }
  waitUntil(until);
  for (std::thread& t : running) t.join();
  std::vector<double> cpu;
  for (size_t i = 0; i < nodes.size(); ++i)
    cpu.push_back(nodes[i]->running() ? ProcessCpuSeconds(nodes[i]->pid()) - cpuBefore[i] : -1);
  for (auto& t : botThreads) t->Report();
  const int orphanedAtEnd = fault ? OrphanedRooms(redis) : 0;

  std::printf("room cluster load: %d node(s), %d bots, joins offered at %.0f/s, %.0f s measured\n", nodeCount, botCount,
              joinRate, seconds);
  const double joinSeconds = std::max(1e-9, (shared.lastJoinedNs - shared.firstAskNs) / 1e9);
  std::printf("  joins: %llu, first round at %.0f/s (offered %.0f/s); join time p50 %.2f ms, p99 %.2f ms; handovers %llu; "
              "refused %llu\n",
              static_cast<unsigned long long>(shared.joins), botCount / joinSeconds, joinRate, Percentile(shared.joinMs, 0.5),
              Percentile(shared.joinMs, 0.99), static_cast<unsigned long long>(shared.handovers),
              static_cast<unsigned long long>(shared.refused));
  // The nodes' heartbeats (one round trip a node per third of the expiry) are taken out.
  const double heartbeats = nodeCount * joinPhase / (kNodeExpiry / 3.0);
  std::printf("  Redis per join: %.2f round trips, %.1f commands run in Redis (scripts' own included), %.0f us of its CPU\n",
              (after.roundTrips - before.roundTrips - heartbeats) / botCount,
              static_cast<double>(after.commands - before.commands) / botCount,
              1e6 * (after.cpuSeconds - before.cpuSeconds) / botCount);
  std::printf("  peers held in a room at the end: %d of %d (%d waiting alone for a partner)\n", shared.inRoom, botCount,
              shared.alone);
  std::printf("  motion: sent %llu, received %llu (%.1f%%); messages sent %llu, received %llu\n",
              static_cast<unsigned long long>(shared.motionSent), static_cast<unsigned long long>(shared.motionReceived),
              100.0 * shared.motionReceived / std::max<uint64_t>(1, shared.motionSent),
              static_cast<unsigned long long>(shared.messagesSent), static_cast<unsigned long long>(shared.messagesReceived));
  std::printf("  relay latency bot to bot: p50 %.3f ms, p99 %.3f ms\n", Percentile(shared.latencyMs, 0.5),
              Percentile(shared.latencyMs, 0.99));
  for (size_t i = 0; i < nodes.size(); ++i)
    if (cpu[i] >= 0) std::printf("  node %zu CPU: %.1f%% of one core\n", i, 100.0 * cpu[i] / seconds);
  for (size_t i = fault ? 1 : 0; i < nodes.size(); ++i) {
    int status = 0;
    if (waitpid(nodes[i]->pid(), &status, WNOHANG) == nodes[i]->pid())
      std::printf("  node %zu ENDED (status %d):\n%s\n", i, status, nodes[i]->log().c_str());
  }
  if (fault) {
    std::printf("  fault: node 0 killed, then Redis restarted; players re-joined elsewhere %llu\n",
                static_cast<unsigned long long>(shared.rejoins));
    for (size_t i = 0; i < shared.nodes.size(); ++i) {
      // What the node itself says: peers it dropped for a rule, peers whose connection it lost.
      const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = nodes[i]->log().find(what); at != std::string::npos; at = nodes[i]->log().find(what, at + 1)) ++n;
        return n;
      };
      std::printf("    players disconnected from node %zu%s: %llu (node's log: %zu dropped, %zu connections lost)\n", i,
                  i == 0 ? " (killed)" : "", static_cast<unsigned long long>(shared.lostByNode[shared.nodes[i]]),
                  count(" dropped: "), count("disconnected: connection lost"));
    }
    std::printf("    rooms orphaned in the directory: %d after the expiry, %d at the end\n", orphanedAfterKill, orphanedAtEnd);
  }
  botThreads.clear();
  nodes.clear();
  enet_deinitialize();
  return 0;
}
