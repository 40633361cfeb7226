// The real binary against hostile and careless input: a second game on one profile, options out
// of range, numbers beyond float range, a profile the disk refuses, screenshots that cannot be
// written, a reader that goes away, content that would crash the game at start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Each test starts the real program as a child process and judges it from outside, by exit code,
// stderr or replies. Conversations go through AutomationClient, which sends one JSON command and
// gets one reply; runs that should end by themselves go through RunGame, which waits for the exit
// and returns a Finished. A TempDir holds the state of one test, and processes started on the same
// folder share its profile, so the first must be gone before the next can open it. The list built
// here starts with the display option, and the screenshot test relies on that position to replace
// it.
std::vector<std::string> Headless(const TempDir& data) {
  return {"--headless", "--data-dir", (data.path() / "profile").string(), "--seed", "1"};
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How one run ended. Exactly one of exitCode and signal is filled in after a normal exit or a
// kill; if the pipes could not be made, both keep their defaults, so a check for exit code 0 or 1
// fails.
struct Finished {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string err;
};

// Runs the binary with `args` and no input; `input` lines are written to its stdin, and with
// `closeReplies` nobody reads its stdout.
Finished RunGame(const TempDir& scratch, const std::vector<std::string>& args, const std::string& input = "",
             bool closeReplies = false) {
  // Stderr goes to a file, not a third pipe, so the parent has one stream to drain and the child
  // cannot block on unread errors. The file is truncated on every run, so the text belongs to the
  // latest one.
  const fs::path errFile = scratch.path() / "stderr.txt";
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  // Without this, writing to a child that has already exited would kill the test process; now
  // write returns an error instead.
  signal(SIGPIPE, SIG_IGN);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // The originals are closed once they are duplicated. If the child kept in[1] it would hold its
    // own stdin open and never see its end; if it kept out[0] its stdout would still have a
    // reader.
    close(in[0]); close(in[1]); close(out[0]); close(out[1]); close(err);
    ExecGame(args);
  }
  close(in[0]);
  // The parent's copy of the write end must go, or the read loop below would wait forever after
  // the child has exited.
  close(out[1]);
  // Closed before any input is sent, so no reply to that input can find a reader.
  if (closeReplies) close(out[0]);
  // A failed write is ignored on purpose: a child that stops early is judged by its exit status.
  // The input is written whole before any reply is read, so it has to stay small enough for the
  // pipe; the longest here is 200 lines of 16 bytes, 3200 in all.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {}
  close(in[1]);
  if (!closeReplies) {
    char chunk[4096];
    // The output is thrown away, but it must be drained, or a talkative child would block on a
    // full pipe and never exit.
    while (read(out[0], chunk, sizeof chunk) > 0) {}
    close(out[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Finished f;
  if (WIFEXITED(status)) f.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) f.signal = WTERMSIG(status);
  f.err = ReadFile(errFile);
  return f;
}

TEST(RobustnessE2E, ASecondGameOnTheSameProfileStopsAtOnceNamingTheFolder) {
  TempDir data;
  AutomationClient first(Headless(data));
  ASSERT_EQ(first.Send({{"op", "set_pref"}, {"key", "Coin"}, {"type", "int"}, {"value", 500}})["ok"], true);

  const std::string folder = (data.path() / "profile").string();
  const Finished second = RunGame(data, {"--headless", "--data-dir", folder, "--frames", "1"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find(folder), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("--data-dir"), std::string::npos) << second.err;
  // One newline means the message is a single line, with no further errors trailing behind it.
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;

  // The first game's coins are untouched, and another folder is fine alongside.
  EXPECT_EQ(first.Send({{"op", "prefs"}})["prefs"]["Coin"]["value"], 500);
  EXPECT_EQ(RunGame(data, {"--headless", "--data-dir", (data.path() / "other").string(), "--frames", "1"}).exitCode, 0);
  EXPECT_EQ(first.Quit(), 0);
  // The lock goes with the process.
  EXPECT_EQ(RunGame(data, {"--headless", "--data-dir", folder, "--frames", "1"}).exitCode, 0);
}

TEST(RobustnessE2E, EveryOptionIsValidatedWithAMessageThatNamesIt) {
  TempDir data;
  TempDir empty;
  const std::string profile = (data.path() / "profile").string();
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  // The two long numbers sit just past 64 bits: 18446744073709551617 is 2^64 + 1 and would wrap to
  // 1 frame, 18446744073709551616 would wrap to seed 0. The stderr.txt case names a regular file,
  // which RunGame itself creates before the game starts, so the data folder cannot be made there.
  const std::vector<Case> cases = {
      {{"--dt", "nan"}, "--dt"},
      {{"--dt", "inf"}, "--dt"},
      {{"--dt", "0"}, "--dt"},
      {{"--dt", "5"}, "--dt"},
      {{"--frames", "18446744073709551617"}, "--frames"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "1e3"}, "--frames"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--screen", "99999x99999"}, "--screen"},
      {{"--screen", "0x100"}, "--screen"},
      {{"--content-dir", "/nonexistent"}, "--content-dir"},
      {{"--content-dir", empty.path().string()}, "--content-dir"},
      {{"--data-dir", (data.path() / "stderr.txt").string()}, "--data-dir"},
      {{"--scene", "NoSuchScene"}, "--scene"},
      {{"--screenshot", "shot.png"}, "--screenshot"},
      {{"--screenshot", "shot.png", "--frames", "1", "--headless"}, "--screenshot"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--headless", "--data-dir", profile};
    // The default profile is left out here, so that the bad folder is the only --data-dir on the
    // command line.
    if (c.named == std::string("--data-dir")) args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A frame limit makes the run end even if the bad value were accepted, so the test fails
    // instead of hanging. Cases that test --frames, or --screenshot with and without it, are left
    // as written.
    if (std::find(c.args.begin(), c.args.end(), "--frames") == c.args.end() && c.named != std::string("--screenshot"))
      args.insert(args.end(), {"--frames", "1"});
    SCOPED_TRACE(::testing::PrintToString(args));
    const Finished f = RunGame(data, args);
    EXPECT_NE(f.exitCode, 0);
    EXPECT_EQ(f.signal, 0);
    EXPECT_NE(f.err.find(c.named), std::string::npos) << f.err;
  }
}

TEST(RobustnessE2E, NumbersBeyondFloatRangeAreRefusedAndPlayGoesOn) {
  TempDir data;
  AutomationClient game(Headless(data));
  ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "FirstTutorial"}, {"type", "string"}, {"value", "OK"}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Gameplay2"}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "step"}, {"frames", 60}})["ok"], true);
  // The largest float is about 3.4e38, so 3.5e38, 1e39 and 1e300 do not fit although they are
  // valid doubles. In the second swipe each end does fit, but the distance between them, 6.8e38,
  // does not; checking the coordinates one by one would miss it.
  for (const char* line : {
           R"({"op": "pointer", "phase": "down", "x": 3.5e38, "y": 100})",
           R"({"op": "pointer", "phase": "move", "x": 100, "y": -1e300})",
           R"({"op": "swipe", "from": [540, 300], "to": [540, 3.5e38]})",
           R"({"op": "swipe", "from": [-3.4e38, -3.4e38], "to": [3.4e38, 3.4e38]})",
           R"({"op": "step", "dt": 1e39})",
           R"({"op": "set_pref", "key": "BestDistance", "type": "float", "value": 1e300})",
       }) {
    SCOPED_TRACE(line);
    const Json reply = game.SendLine(line);
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    EXPECT_NE(reply.value("error", "").find("finite"), std::string::npos) << reply.dump();
  }
  // A real throw still flies and lands somewhere finite.
  ASSERT_EQ(game.Send({{"op", "swipe"}, {"from", {540, 300}}, {"to", {560, 1300}}, {"frames", 8}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "step"}, {"frames", 240}})["ok"], true);
  const Json players = game.Send({{"op", "objects"}, {"tag", "Player"}})["objects"];
  // With no players the loop below would check nothing and pass.
  ASSERT_FALSE(players.empty());
  for (const auto& p : players) {
    for (const auto& v : p["position"]) EXPECT_TRUE(v.is_number()) << p.dump();  // NaN would print as null
  }
  EXPECT_EQ(game.Quit(), 0);
}

TEST(RobustnessE2E, AWriteTheDiskRefusesIsReportedShownAndCaughtUp) {
  TempDir data;
  AutomationClient game(Headless(data));
  ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", "Coin"}, {"type", "int"}, {"value", 100}})["ok"], true);
  // Asks the running game for its widgets on every call, so it reports the interface as of the
  // last step.
  auto noticeShown = [&] {
    const Json ui = game.Send({{"op", "ui"}});
    for (const auto& w : ui["widgets"])
      if (w.value("text", "") == "progress not saved") return true;
    return false;
  };
  EXPECT_FALSE(noticeShown());

  // The profile file is taken away and a folder put in its place while the game runs.
  const fs::path file = data.path() / "profile" / "prefs.sqlite3";
  const fs::path away = data.path() / "profile" / "prefs.sqlite3.away";
  fs::rename(file, away);
  // A folder under the file's own name keeps the path occupied: the game can neither open it as a
  // database nor create a fresh one there.
  fs::create_directory(file);
  // The write is refused but the value stays in memory, as the prefs reply below shows.
  const Json refused = game.Send({{"op", "set_pref"}, {"key", "Coin"}, {"type", "int"}, {"value", 600}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_NE(refused.value("error", "").find("not on disk"), std::string::npos) << refused.dump();
  // A step is run before looking, to give the interface a frame in which to show the notice.
  ASSERT_EQ(game.Send({{"op", "step"}})["ok"], true);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(game.Send({{"op", "prefs"}})["prefs"]["Coin"]["value"], 600);  // play goes on from memory

  // The file comes back: the next write catches up with everything that waited.
  fs::remove(file);
  // The file that returns still holds 100 coins; 600 has so far existed only in the game's memory.
  fs::rename(away, file);
  EXPECT_EQ(game.Send({{"op", "set_pref"}, {"key", "NamePlayer"}, {"type", "string"}, {"value", "ANA"}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "step"}})["ok"], true);
  EXPECT_FALSE(noticeShown());
  // Killed, not asked to quit, so nothing can be saved on the way out: what the next process reads
  // was already on disk.
  game.Kill();

  AutomationClient again(Headless(data));
  const Json prefs = again.Send({{"op", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["Coin"]["value"], 600);
  EXPECT_EQ(prefs["NamePlayer"]["value"], "ANA");
  EXPECT_EQ(again.Quit(), 0);
}

TEST(RobustnessE2E, ScreenshotsThatCannotBeWrittenAreErrors) {
  TempDir data;
  std::vector<std::string> args = Headless(data);
  args[0] = "--offscreen";
  args.insert(args.end(), {"--screen", "90x160"});
  AutomationClient game(args);
  ASSERT_EQ(game.Send({{"op", "step"}, {"frames", 2}})["ok"], true);
  const std::string cut = (data.path() / "cut").string();
  // Four ways to fail: /dev/full opens but refuses every write, a NUL inside the name would cut it
  // short for C file calls, an empty name, and a folder that does not exist.
  for (const std::string& path : {std::string("/dev/full"), cut + std::string(1, '\0') + "other.png", std::string(),
                                  (data.path() / "no-such-folder" / "shot.png").string()}) {
    SCOPED_TRACE(path);
    const Json reply = game.Send({{"op", "screenshot"}, {"path", path}});
    EXPECT_EQ(reply["ok"], false) << reply.dump();
  }
  EXPECT_FALSE(fs::exists(cut));  // the name before the NUL is not written either
  const fs::path good = data.path() / "shot.png";
  ASSERT_EQ(game.Send({{"op", "screenshot"}, {"path", good.string()}})["ok"], true);
  // A PNG file starts with one non-text byte followed by these three letters. This also shows that
  // the game can still take a picture after the four refusals.
  EXPECT_EQ(ReadFile(good).substr(1, 3), "PNG");
  EXPECT_EQ(game.Quit(), 0);
}

TEST(RobustnessE2E, TheDriverExitsCleanlyWhenNobodyReadsItsReplies) {
  TempDir data;
  std::vector<std::string> args = Headless(data);
  // RunGame passes arguments as they are, so the automation mode has to be asked for here.
  args.insert(args.begin(), "--automation");
  std::string input;
  for (int i = 0; i < 200; ++i) input += R"({"op": "scene"})" "\n";
  const Finished f = RunGame(data, args, input, /*closeReplies=*/true);
  EXPECT_EQ(f.signal, 0) << "killed by signal " << f.signal;
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_NE(f.err.find("nobody reads the replies"), std::string::npos) << f.err;
}

TEST(RobustnessE2E, ContentThatWouldCrashTheGameStopsItWithAMessage) {
  TempDir data;
  TempDir content;
  std::string nested;
  // Each turn opens one object and its children list, and the second loop closes as many. With 2
  // in place of 10000 the result is N holding N holding Leaf. The counts must agree, or the file
  // would be refused as broken JSON and the depth never tried.
  for (int i = 0; i < 10000; ++i) nested += R"({"name": "N", "children": [)";
  nested += R"({"name": "Leaf"})";
  for (int i = 0; i < 10000; ++i) nested += "]}";
  content.Write("build.json", R"({"scenes": ["Deep"]})");
  content.Write("scenes/Deep.json", R"({"objects": [)" + nested + "]}");
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "--check-content" : "start");
    std::vector<std::string> args{"--headless", "--data-dir", (data.path() / "profile").string(), "--content-dir",
                                  content.path().string(), "--frames", "1"};
    // The check mode gets its own argument list, with neither profile nor frame limit; both ways
    // of reading the content must end with exit code 1 and no signal.
    if (check) args = {"--check-content", "--content-dir", content.path().string()};
    const Finished f = RunGame(data, args);
    EXPECT_EQ(f.signal, 0);
    EXPECT_EQ(f.exitCode, 1);
  }
}

}  // namespace
}  // namespace flipstick::testing
