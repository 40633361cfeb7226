// The real flipstick-server program with several real clients: one room, a late joiner's
// cache order, a client killed with SIGKILL, and the server going away and coming back.
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/network/room_client.h"
#include "support/server_process.h"
#include "platform/network/room_test_clients.h"

namespace flipstick::net::testing {
namespace {

using flipstick::testing::ServerProcess;

// Runs a real server process for each test and connects clients to it over loopback, some living
// in the test process and one in a forked child. The in-process clients share one thread and
// advance when Service is called, so waiting is done through PumpUntil, which serves them all
// until a condition holds or time runs out. Tests bring clients into the room one after another
// with Enter, and the order of entry decides the actor numbers they check. The server's log serves
// as a second witness beside the events the clients record.
const std::string kKey = "KestravoTypeGame0SizeRoom4";
// The server gets the same value as the text "2" on its command line, in SetUp and at the restart;
// change them together.
constexpr float kPeerTimeout = 2.0f;  // the server's and the clients', so losses show quickly

// Owns the server, the clients and the pids of forked players. Clients are created through
// AddClient, which reads the server's address at that moment, so a test that replaces server_ must
// do so before adding clients meant for the new one.
class RoomServiceE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(0, std::vector<std::string>{"--peer-timeout", "2"});
    ASSERT_TRUE(server_->running()) << server_->log();
  }
  // Clients go first, while the server is still there. Forked players loop without end, so they
  // are killed and then reaped, which leaves no zombies behind.
  void TearDown() override {
    clients_.clear();
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  OnlineSettings Settings() const {
    OnlineSettings settings;
    settings.servers = {server_->address()};
    settings.connectTimeout = 5.0f;
    settings.disconnectTimeout = kPeerTimeout;
    return settings;
  }
  TestClient& AddClient() {
    clients_.push_back(std::make_unique<TestClient>(Settings()));
    return *clients_.back();
  }
  bool PumpUntil(const std::function<bool()>& done, double boundSeconds = 20.0) {
    // The qualifier is needed: a plain PumpUntil would find this member and not the shared helper.
    // It names this project's testing namespace, not GoogleTest's.
    return testing::PumpUntil(clients_, done, boundSeconds);
  }
  void Enter(TestClient& c) { EnterRoom(clients_, c, kKey, 4, "1.3"); }

  // A player in its own process: joins, makes its object, registers it (buffered), then plays
  // on until it is killed. Returns its pid; its view id comes back through the pipe.
  pid_t SpawnPlayer(int32_t& viewId) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      // The parent's clients share their sockets with this process: left alone, not closed.
      for (auto& c : clients_) (void)c.release();
      clients_.clear();
      // The child talks to the server through a client of its own, created after the fork, so it
      // shares no socket with the parent.
      TestClient& me = AddClient();
      Enter(me);
      // The child leaves with _exit, which runs no destructors or exit handlers; a normal return
      // would carry on with the test in two processes and tear down the parent's server. The codes
      // 2, 3 and 4 tell which step failed.
      if (!me.client.inRoom()) _exit(2);
      const auto made = me.client.Instantiate("Skin3", {0, 1, 0}, {0, 0, 0, 1}, 0, false);
      if (!made) _exit(3);
      me.client.SendRoomMessage(made->viewId, "SetIDStartPositionAndSkin", {made->viewId, int32_t(2), std::string("Kim")},
                                MessageTarget::AllBuffered);
      me.client.Service();
      // Sent last, after the registration has been handed to the client and served, so a parent
      // that has the id knows the child got this far.
      if (write(ready[1], &made->viewId, sizeof made->viewId) != sizeof made->viewId) _exit(4);
      for (;;) {
        me.client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    // With the parent's write end closed, a child that dies early ends the pipe, and the loop
    // below stops at once instead of waiting out its 20 seconds.
    close(ready[1]);
    // Recorded before the wait, so TearDown removes the child even if it never reports.
    children_.push_back(pid);
    // Keep the parent's clients served while the child joins.
    int32_t got = 0;
    size_t have = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (have < sizeof got && std::chrono::steady_clock::now() < until) {
      for (auto& c : clients_) c->client.Service();
      pollfd p{ready[0], POLLIN, 0};
      // The 2 ms wait paces the loop, yet is short enough to keep the parent's clients served.
      if (poll(&p, 1, 2) > 0) {
        // A read may bring fewer bytes than asked for, so each one continues where the last
        // stopped until the whole id is there.
        const ssize_t n = read(ready[0], reinterpret_cast<char*>(&got) + have, sizeof got - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
      }
    }
    close(ready[0]);
    // Stays 0 when the child sent nothing, which the caller has to check.
    viewId = got;
    return pid;
  }

  std::unique_ptr<ServerProcess> server_;
  std::vector<std::unique_ptr<TestClient>> clients_;
  std::vector<pid_t> children_;
};

TEST_F(RoomServiceE2e, LateJoinerGetsTheCacheInSendingOrder) {
  TestClient& a = AddClient();
  Enter(a);
  const auto goal = a.client.Instantiate("Goal", {42, 0, 0}, {0, 0, 0, 1}, 0, true);
  const auto cone = a.client.Instantiate("Gameplay1/Object/Cone", {10, 0, 0}, {0, 0, 0, 1}, 0, true);
  // Both are optionals that are dereferenced below, so the test stops here if either is empty.
  ASSERT_TRUE(goal && cone);
  constexpr int32_t kRoadView = 2, kManagerView = 3;
  a.client.SendRoomMessage(kRoadView, "SetPositionObject", {cone->viewId, 10.0f, 0.0f, 1.5f}, MessageTarget::AllBuffered);
  a.client.SendRoomMessage(kRoadView, "SetRotationObject", {cone->viewId, 0.0f, 90.0f, 0.0f}, MessageTarget::AllBuffered);
  a.client.SendRoomMessage(kManagerView, "SetActivePositionPlayer", {}, MessageTarget::AllBuffered);
  const auto playerA = a.client.Instantiate("Skin1", {0, 1, 0}, {0, 0, 0, 1}, 0, false);
  a.client.SendRoomMessage(playerA->viewId, "SetIDStartPositionAndSkin", {playerA->viewId, int32_t(0), std::string("Ann")},
                           MessageTarget::AllBuffered);

  TestClient& b = AddClient();
  Enter(b);
  // Waiting for all four of A's buffered messages before B sends anything fixes the order: what B
  // adds can only come after them.
  ASSERT_TRUE(PumpUntil([&] { return b.events.messages.size() == 4; }));
  b.client.SendRoomMessage(kManagerView, "SetActivePositionPlayer", {}, MessageTarget::AllBuffered);
  const auto playerB = b.client.Instantiate("Skin2", {0, 1, 0}, {0, 0, 0, 1}, 0, false);
  b.client.SendRoomMessage(playerB->viewId, "SetIDStartPositionAndSkin", {playerB->viewId, int32_t(1), std::string("Bo")},
                           MessageTarget::AllBuffered);
  // Sent to All without buffering, so it must not be replayed to C; it is missing from the
  // expected list for that reason.
  b.client.SendRoomMessage(playerB->viewId, "SyncScore", {playerB->viewId, int32_t(4)}, MessageTarget::All);

  TestClient& c = AddClient();
  Enter(c);
  // Four buffered messages from A and two from B make six. The wait accepts more, and the exact
  // comparison below catches any extra one.
  ASSERT_TRUE(PumpUntil([&] { return c.events.messages.size() >= 6; }));
  std::vector<std::string> lines;
  // Keeps object creations and messages in one list, since their order relative to each other is
  // what matters; other events, such as joining, are dropped.
  for (const std::string& line : c.events.lines)
    if (line.rfind("make", 0) == 0 || line.rfind("message", 0) == 0) lines.push_back(line);
  const auto make = [](const std::optional<NetworkObjectInfo>& o) { return "make " + std::to_string(o->viewId); };
  // Ten lines: four objects and six messages, with each player's object made before the message
  // that registers it. SetActivePositionPlayer appears twice because both players buffered it; the
  // second does not replace the first.
  EXPECT_EQ(lines, (std::vector<std::string>{make(goal), make(cone), "message SetPositionObject", "message SetRotationObject",
                                             "message SetActivePositionPlayer", make(playerA),
                                             "message SetIDStartPositionAndSkin", "message SetActivePositionPlayer",
                                             make(playerB), "message SetIDStartPositionAndSkin"}));
  EXPECT_EQ(c.client.playerCount(), 3);
  EXPECT_EQ(c.client.localActor(), 3);
}

TEST_F(RoomServiceE2e, AKilledPlayersObjectVanishesOnTheOthers) {
  TestClient& a = AddClient();
  Enter(a);
  TestClient& b = AddClient();
  Enter(b);
  int32_t childView = 0;
  const pid_t child = SpawnPlayer(childView);
  // Zero means the child never reported its object, and nothing below would make sense.
  ASSERT_NE(childView, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.client.FindObject(childView) && b.client.FindObject(childView); }));
  EXPECT_EQ(a.client.playerCount(), 3);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // The child is already reaped, so its pid may be given to another process; TearDown must not
  // signal it.
  children_.clear();
  const std::string gone = "destroy " + std::to_string(childView);
  // Within the server's peer timeout (2 s) and a margin; the bound only fails the wait.
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has(gone) && b.events.Has(gone); }, 15.0));
  EXPECT_TRUE(a.events.Has("player left 3"));
  EXPECT_EQ(a.client.playerCount(), 2);
  EXPECT_EQ(a.client.FindObject(childView), nullptr);
  // The log must give a lost connection as the reason, since a killed process cannot say goodbye.
  EXPECT_NE(server_->log().find("connection lost"), std::string::npos) << server_->log();

  // Its buffered registration left with it: a newcomer does not hear of it.
  TestClient& c = AddClient();
  Enter(c);
  ASSERT_TRUE(PumpUntil([&] { return c.client.playerCount() == 3; }));
  for (const RoomMessage& m : c.events.messages) EXPECT_NE(m.viewId, childView);
}

TEST_F(RoomServiceE2e, ServerStopOrCrashLeavesClientsDisconnectedAndARestartServesAgain) {
  TestClient& a = AddClient();
  Enter(a);
  TestClient& b = AddClient();
  Enter(b);
  // Read while the server is up, because the restart has to listen where the clients expect it.
  const uint16_t port = server_->port();
  // SIGTERM asks for an orderly stop: exit code 0, a closing log line, and clients told that the
  // server is shutting down.
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
  EXPECT_NE(server_->log().find("stopped"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] {
    return a.client.state() == ConnectionState::Disconnected && b.client.state() == ConnectionState::Disconnected;
  }));
  EXPECT_TRUE(a.events.Has("disconnected ShuttingDown")) << a.events.lines.back();

  // Back on the same port; the clients come in again. Then it crashes outright.
  server_ = std::make_unique<ServerProcess>(port, std::vector<std::string>{"--peer-timeout", "2"});
  ASSERT_TRUE(server_->running()) << server_->log();
  // The same client objects come back, so a client must be able to connect again after a
  // disconnect.
  Enter(a);
  Enter(b);
  EXPECT_EQ(a.client.roomName(), b.client.roomName());
  // Nothing is announced this time; the clients notice only through their own 2 s timeout. The 30
  // s below merely limit the wait.
  server_->Stop(SIGKILL);
  ASSERT_TRUE(PumpUntil([&] {
    return a.client.state() == ConnectionState::Disconnected && b.client.state() == ConnectionState::Disconnected;
  }, 30.0));
  // Event lines from the first stop are still in the list, but that one was recorded as
  // ShuttingDown, so only the crash can satisfy this check.
  EXPECT_TRUE(a.events.Has("disconnected ConnectionLost"));
  EXPECT_FALSE(a.client.inRoom());
}

TEST_F(RoomServiceE2e, ServerLogsPeersRoomsAndStats) {
  // Replaces the server from SetUp before any client exists. The new one starts before the old is
  // destroyed, so it cannot take over the same port and asks for 0 again.
  server_ = std::make_unique<ServerProcess>(0, std::vector<std::string>{"--stats-interval", "0.2"});
  ASSERT_TRUE(server_->running());
  TestClient& a = AddClient();
  Enter(a);
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.client.state() == ConnectionState::Disconnected; }));
  // The log is filled by another process and may lag behind the client's own state, so it is
  // polled, not read once.
  ASSERT_TRUE(PumpUntil([&] { return server_->log().find("client disconnected") != std::string::npos; }));
  ASSERT_TRUE(PumpUntil([&] { return server_->log().find("stats: 0 rooms, 0 peers") != std::string::npos; }));
  const std::string& log = server_->log();
  EXPECT_NE(log.find("peer 127.0.0.1:"), std::string::npos);
  EXPECT_NE(log.find(" connected"), std::string::npos);
  EXPECT_NE(log.find("created by 127.0.0.1:"), std::string::npos);
  // The room closes with its last player, and the log carries that player's reason for leaving.
  EXPECT_NE(log.find("closed (last player client disconnected)"), std::string::npos);
}

}  // namespace
}  // namespace flipstick::net::testing
