// The "online" section of config.json and the --server option.
#include <gtest/gtest.h>

#include "app/options.h"
#include "platform/app/app_config.h"
#include "support/engine_fixture.h"

namespace flipstick {
namespace {

using testing::TempDir;

// Reads the config.json shipped with the game, not built-in defaults. The empty server list
// matters: with no servers configured, the first game hosts the service on this port and later
// ones join it.
TEST(OnlineSettings, ShippedDefaultsAreTheLoopbackDefault) {
  std::vector<std::string> errors;
  const AppConfig config = AppConfig::Load(testing::ShippedContentDir() / "config.json", errors);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(config.online.servers.empty());
  EXPECT_EQ(config.online.port, 27650);
  EXPECT_FLOAT_EQ(config.online.connectTimeout, 3.0f);
  EXPECT_FLOAT_EQ(config.online.disconnectTimeout, 5.0f);
}

TEST(OnlineSettings, GoodEntriesOverrideAndBadOnesKeepTheirDefaults) {
  TempDir dir;
  dir.Write("config.json", R"({"online": {"servers": ["127.0.0.1:27650", "127.0.0.2:4000"], "port": 28000,
                               "connectTimeout": 1.5, "disconnectTimeout": 9}})");
  std::vector<std::string> errors;
  AppConfig config = AppConfig::Load(dir.path() / "config.json", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(config.online.servers, (std::vector<std::string>{"127.0.0.1:27650", "127.0.0.2:4000"}));
  EXPECT_EQ(config.online.port, 28000);
  EXPECT_FLOAT_EQ(config.online.connectTimeout, 1.5f);
  EXPECT_FLOAT_EQ(config.online.disconnectTimeout, 9.0f);

  // The error field holds only the start of the expected message, so a case may stop before the
  // wording ends.
  struct Case { const char* json; const char* error; };
  // Each document breaks one rule. Ports 70000 and 0 fall on either side of 1 to 65535, while
  // 27650.5 lies within the range but is not whole.
  const Case cases[] = {
      {R"({"online": {"servers": "a:1"}})", "config.json: /online/servers: expected an array of \"host:port\" strings"},
      {R"({"online": {"servers": ["no-port"]}})", "config.json: /online/servers: expected an array"},
      {R"({"online": {"servers": ["h:70000"]}})", "config.json: /online/servers: expected an array"},
      {R"({"online": {"servers": ["h:0"]}})", "config.json: /online/servers: expected an array"},
      {R"({"online": {"port": 0}})", "config.json: /online/port: expected a number from 1 to 65535"},
      {R"({"online": {"port": 27650.5}})", "config.json: /online/port: expected a whole number"},
      {R"({"online": {"connectTimeout": 0}})", "config.json: /online/connectTimeout: expected a number from 0.1 to 60"},
      {R"({"online": {"disconnectTimeout": 500}})", "config.json: /online/disconnectTimeout: expected a number from 1 to 120"},
      {R"({"online": {"server": []}})", "config.json: /online/server: unknown setting"},
      {R"({"online": []})", "config.json: /online: expected an object"},
  };
  // Freshly constructed settings are the yardstick, so a value left in config by the good file
  // above, such as port 28000, would fail the comparisons.
  const net::OnlineSettings defaults;
  for (const auto& c : cases) {
    dir.Write("config.json", c.json);
    errors.clear();
    config = AppConfig::Load(dir.path() / "config.json", errors);
    // Exactly one error is required, and the assert stops the test before errors[0] is read from
    // an empty list.
    ASSERT_EQ(errors.size(), 1u) << c.json;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    EXPECT_EQ(config.online.servers, defaults.servers) << c.json;
    EXPECT_EQ(config.online.port, defaults.port) << c.json;
    EXPECT_FLOAT_EQ(config.online.connectTimeout, defaults.connectTimeout) << c.json;
  }
}

// A false result from ParseOptions means that the arguments were accepted, a true one that they
// were rejected.
TEST(OnlineSettings, ServerOptionTakesHostAndPortOnly) {
  const auto parse = [](std::vector<std::string> args, Options& options) {
    // The program name takes argv[0]. It goes in before the pointers are collected, because
    // inserting into the vector moves its strings.
    args.insert(args.begin(), "flipstick");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
  };
  Options options;
  EXPECT_FALSE(parse({"--server", "127.0.0.1:27650"}, options));
  EXPECT_EQ(options.server, "127.0.0.1:27650");
  EXPECT_FALSE(parse({"--server", "localhost:4000"}, options));
  for (const char* bad : {"127.0.0.1", "host:", ":27650", "host:0", "host:65536", "host:27650; rm -rf", "a b:1"}) {
    // New options for each bad value, so an empty server afterwards shows that the rejected text
    // was not stored.
    Options rejected;
    EXPECT_TRUE(parse({"--server", bad}, rejected)) << bad;
    EXPECT_TRUE(rejected.server.empty()) << bad;
  }
}

}  // namespace
}  // namespace flipstick
