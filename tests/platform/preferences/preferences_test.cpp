#include "platform/preferences/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace flipstick {
namespace {

namespace fs = std::filesystem;

void Write(Preferences& prefs, std::string_view key, const PrefValue& value) {
  switch (value.type) {
    case PrefType::Int: prefs.SetInt(key, value.i); break;
    case PrefType::Float: prefs.SetFloat(key, value.f); break;
    case PrefType::String: prefs.SetString(key, value.s); break;
  }
}

PrefValue Read(const Preferences& prefs, std::string_view key, PrefType type) {
  switch (type) {
    case PrefType::Int: return {.type = type, .i = prefs.GetInt(key)};
    case PrefType::Float: return {.type = type, .f = prefs.GetFloat(key)};
    case PrefType::String: return {.type = type, .s = prefs.GetString(key)};
  }
  return {};
}

// Bitwise for floats, so -0.0f and 0.0f differ and NaN equals itself.
bool Identical(const PrefValue& a, const PrefValue& b) {
  return a.type == b.type && a.i == b.i && std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f) &&
         a.s == b.s;
}

std::string Describe(const PrefValue& v) {
  switch (v.type) {
    case PrefType::Int: return "int " + std::to_string(v.i);
    case PrefType::Float: {
      char text[64];
      std::snprintf(text, sizeof text, "float %a", static_cast<double>(v.f));
      return text;
    }
    case PrefType::String: return "string \"" + v.s + "\"";
  }
  return "?";
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a store file directly, as an outside tool would.
void Sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

int CountLines(const std::string& text) {
  int lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_NE(line.find("prefs: "), std::string::npos) << line;
    ++lines;
  }
  return lines;
}

// Runs `body` in a forked child. Failures inside it are printed by the child and make it
// exit non-zero, which fails the test here.
void ExpectInChild(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    body();
    std::fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "flipstick-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";  // left for Open to create
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(data_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  fs::path File() const { return data_ / "prefs.sqlite3"; }

  std::vector<fs::path> CorruptCopies() const {
    static const std::regex kName(R"(prefs\.sqlite3\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data_)) {
      if (std::regex_match(entry.path().filename().string(), kName)) found.push_back(entry.path());
    }
    return found;
  }

  fs::path root_, data_;
};

TEST(PreferencesMemory, ReadsOnlyReturnWhatWasWrittenWithTheSameType) {
  const std::vector<std::pair<std::string, PrefValue>> written = {
      {"lives", {.type = PrefType::Int, .i = -3}},
      {"Lives", {.type = PrefType::Float, .f = 0.25f}},  // keys are case-sensitive
      {"player", {.type = PrefType::String, .s = "Ana"}},
  };
  auto prefs = Preferences::InMemory();
  EXPECT_FALSE(prefs->persistent());
  for (const auto& [key, value] : written) Write(*prefs, key, value);

  for (const auto type : {PrefType::Int, PrefType::Float, PrefType::String}) {
    const PrefValue unset{.type = type};
    EXPECT_TRUE(Identical(Read(*prefs, "never.written", type), unset));
    EXPECT_TRUE(Identical(Read(*prefs, "LIVES", type), unset));
    for (const auto& [key, value] : written) {
      SCOPED_TRACE(key + " read as " + Describe(unset));
      EXPECT_TRUE(Identical(Read(*prefs, key, type), value.type == type ? value : unset));
    }
  }

  // A new type replaces the old value rather than living beside it.
  prefs->SetString("lives", "many");
  EXPECT_EQ(prefs->GetInt("lives"), 0);
  EXPECT_EQ(prefs->GetString("lives"), "many");
  EXPECT_EQ(prefs->All().size(), written.size());
}

TEST_F(PreferencesTest, ValuesSurviveReopenExactly) {
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"int.min", {.type = PrefType::Int, .i = std::numeric_limits<int32_t>::min()}},
      {"int.max", {.type = PrefType::Int, .i = std::numeric_limits<int32_t>::max()}},
      {"int.minus_one", {.type = PrefType::Int, .i = -1}},
      {"int.zero", {.type = PrefType::Int, .i = 0}},
      {"float.tenth", {.type = PrefType::Float, .f = 0.1f}},
      {"float.negative", {.type = PrefType::Float, .f = -1234.5678f}},
      {"float.negative_zero", {.type = PrefType::Float, .f = -0.0f}},
      {"float.max", {.type = PrefType::Float, .f = FLT_MAX}},
      {"float.lowest", {.type = PrefType::Float, .f = -FLT_MAX}},
      {"float.denormal", {.type = PrefType::Float, .f = std::numeric_limits<float>::denorm_min()}},
      {"float.infinity", {.type = PrefType::Float, .f = std::numeric_limits<float>::infinity()}},
      {"float.minus_infinity", {.type = PrefType::Float, .f = -std::numeric_limits<float>::infinity()}},
      {"string.empty", {.type = PrefType::String, .s = ""}},
      {"string.utf8", {.type = PrefType::String, .s = "Straße · 日本語 · 🎯"}},
      {"string.sql", {.type = PrefType::String, .s = "it's \"quoted\"; DROP TABLE prefs; --"}},
      {"string.long", {.type = PrefType::String, .s = std::string(100000, 'x')}},
      {"ключ 🔑", {.type = PrefType::String, .s = "UTF-8 key"}},
      {"retyped", {.type = PrefType::Int, .i = 1}},
  };
  {
    auto prefs = Preferences::Open(data_ / "nested");  // missing folders are created
    ASSERT_TRUE(prefs->persistent());
    prefs->SetFloat("float.negative_zero", 0.0f);  // equal to -0.0f, yet the sign must be kept
    for (const auto& [key, value] : cases) Write(*prefs, key, value);
    prefs->SetString("retyped", "was an int");
  }
  auto reopened = Preferences::Open(data_ / "nested");
  ASSERT_TRUE(reopened->persistent());
  ASSERT_EQ(reopened->All().size(), cases.size());
  for (const auto& [key, value] : cases) {
    const PrefValue expected = key == "retyped" ? PrefValue{.type = PrefType::String, .s = "was an int"} : value;
    const PrefValue actual = Read(*reopened, key, expected.type);
    EXPECT_TRUE(Identical(actual, expected)) << key << ": " << Describe(actual) << " != " << Describe(expected);
    ASSERT_TRUE(reopened->All().contains(key)) << key;
    EXPECT_TRUE(Identical(reopened->All().find(key)->second, expected)) << key;
  }
  reopened.reset();

  // Other tools read the file: each type is stored with its own SQLite storage class.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_ / "nested" / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, typeof(value), count(*) FROM prefs GROUP BY 1, 2", -1, &rows, nullptr),
            SQLITE_OK);
  std::vector<std::string> classes;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    classes.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))) + "=" +
                      reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  EXPECT_EQ(classes, (std::vector<std::string>{"float=real", "int=integer", "string=text"}));
}

TEST_F(PreferencesTest, NanStaysInMemoryWithoutEndingPersistence) {
  {
    auto prefs = Preferences::Open(data_);
    prefs->SetFloat("sensitivity", 2.0f);
    testing::internal::CaptureStderr();
    prefs->SetFloat("sensitivity", std::nanf(""));
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_TRUE(std::isnan(prefs->GetFloat("sensitivity")));
    prefs->SetInt("after", 7);
    EXPECT_TRUE(prefs->persistent());
  }
  auto reopened = Preferences::Open(data_);
  EXPECT_EQ(reopened->GetInt("after"), 7);
  EXPECT_FALSE(reopened->All().contains("sensitivity"));
}

TEST_F(PreferencesTest, WritesSurviveSigkillRightAfterTheyReturn) {
  constexpr int kKeys = 300;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    close(pipeFds[0]);
    auto prefs = Preferences::Open(data_);
    for (int i = 0; i < kKeys; ++i) {
      const std::string n = std::to_string(i);
      prefs->SetInt("int." + n, i);
      prefs->SetInt("int." + n, -i);  // the last write wins
      prefs->SetFloat("float." + n, static_cast<float>(i) / 7.0f);
      prefs->SetString("string." + n, "value " + n);
    }
    const char persisted = prefs->persistent() ? 'y' : 'n';
    if (write(pipeFds[1], &persisted, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(pipeFds[1]);
  char persisted = 0;
  const ssize_t got = read(pipeFds[0], &persisted, 1);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(pipeFds[0]);
  ASSERT_EQ(got, 1);
  ASSERT_EQ(persisted, 'y');
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The store never closed, so the writes live only in the write-ahead log.
  EXPECT_TRUE(fs::exists(data_ / "prefs.sqlite3-wal"));

  auto prefs = Preferences::Open(data_);
  ASSERT_EQ(prefs->All().size(), 3u * kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(prefs->GetInt("int." + n), -i);
    ASSERT_EQ(prefs->GetFloat("float." + n), static_cast<float>(i) / 7.0f);
    ASSERT_EQ(prefs->GetString("string." + n), "value " + n);
  }
}

TEST_F(PreferencesTest, InvalidFileIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* wal = nullptr;  // a write-ahead log left beside the file, which must travel with it
  };
  const std::string garbage = "this is not a database\n" + std::string(5000, '\x9c');
  const std::vector<Case> cases = {
      {"garbage bytes", [&](const fs::path& f) { WriteBytes(f, garbage); }},
      {"garbage with a write-ahead log", [&](const fs::path& f) { WriteBytes(f, garbage); }, "old log"},
      {"another program's database", [](const fs::path& f) { Sql(f, "CREATE TABLE scores(name TEXT, best INT)"); }},
      {"prefs table with other columns", [](const fs::path& f) {
         Sql(f, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL);"
                "INSERT INTO prefs VALUES('a', 'int', 1)");
       }},
      {"damaged pages",
       [](const fs::path& f) {
         {
           auto prefs = Preferences::Open(f.parent_path());
           for (int i = 0; i < 200; ++i) prefs->SetString("key." + std::to_string(i), std::string(100, 'v'));
         }
         // Wipe the key index only: reading the table still works, so only an integrity
         // check finds the damage.
         sqlite3* db = nullptr;
         sqlite3_stmt* root = nullptr;
         ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
         const char* query = "SELECT rootpage FROM sqlite_master WHERE type = 'index'";
         ASSERT_EQ(sqlite3_prepare_v2(db, query, -1, &root, nullptr), SQLITE_OK);
         ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
         const size_t page = static_cast<size_t>(sqlite3_column_int(root, 0));
         sqlite3_finalize(root);
         sqlite3_close(db);
         std::string bytes = ReadBytes(f);
         ASSERT_GE(bytes.size(), page * 4096);
         std::fill(bytes.begin() + static_cast<std::ptrdiff_t>((page - 1) * 4096),
                   bytes.begin() + static_cast<std::ptrdiff_t>(page * 4096), '\x5a');
         WriteBytes(f, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    fs::create_directories(data_);
    c.make(File());
    if (c.wal != nullptr) WriteBytes(fs::path(File()) += "-wal", c.wal);
    const std::string original = ReadBytes(File());

    testing::internal::CaptureStderr();
    auto prefs = Preferences::Open(data_);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_TRUE(prefs->persistent());
    EXPECT_TRUE(prefs->All().empty());
    const auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), original);
    if (c.wal != nullptr) {
      EXPECT_EQ(ReadBytes(fs::path(copies[0]) += "-wal"), c.wal);
    }

    prefs->SetInt("fresh", 1);
    prefs.reset();
    auto reopened = Preferences::Open(data_);
    EXPECT_EQ(reopened->GetInt("fresh"), 1);
    EXPECT_EQ(CorruptCopies().size(), 1u);
  }
}

TEST_F(PreferencesTest, RepeatedRecoveryKeepsEveryCopy) {
  fs::create_directories(data_);
  for (const char* bytes : {"first garbage", "second garbage"}) {
    WriteBytes(File(), bytes);
    Preferences::Open(data_);
  }
  std::vector<std::string> contents;
  for (const auto& copy : CorruptCopies()) contents.push_back(ReadBytes(copy));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(PreferencesTest, RowsWhoseValueDoesNotFitTheirTypeAreSkipped) {
  fs::create_directories(data_);
  Sql(File(),
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN ('int','float','string')), "
      "value NOT NULL);"
      "INSERT INTO prefs VALUES"
      "('good.int', 'int', -5), ('good.float', 'float', 0.5), ('good.string', 'string', 'ok'),"
      "('int.as.text', 'int', 'five'), ('int.as.real', 'int', 1.5), ('int.too.big', 'int', 4294967296),"
      "('float.as.text', 'float', 'half'), ('float.too.big', 'float', 1e300),"
      "('string.as.int', 'string', 5), ('string.as.blob', 'string', x'00ff'),"
      "(x'01', 'int', 7)");
  testing::internal::CaptureStderr();
  auto prefs = Preferences::Open(data_);
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 8);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_TRUE(CorruptCopies().empty());
  EXPECT_EQ(prefs->All(), (PrefMap{{"good.float", {.type = PrefType::Float, .f = 0.5f}},
                                   {"good.int", {.type = PrefType::Int, .i = -5}},
                                   {"good.string", {.type = PrefType::String, .s = "ok"}}}));

  // Writing a skipped key replaces its bad row.
  prefs->SetInt("int.as.text", 5);
  prefs.reset();
  EXPECT_EQ(Preferences::Open(data_)->GetInt("int.as.text"), 5);
}

TEST_F(PreferencesTest, ReadOnlyStoreKeepsPlayingFromMemory) {
  for (const bool lockFile : {false, true}) {
    SCOPED_TRACE(lockFile ? "read-only file" : "read-only folder");
    fs::remove_all(data_);
    {
      auto prefs = Preferences::Open(data_);
      prefs->SetFloat("volume", 0.5f);
      prefs->SetString("player", "Ana");
    }
    const fs::path locked = lockFile ? File() : data_;
    const fs::perms before = fs::status(locked).permissions();
    ExpectInChild([&] {
      // Root ignores permissions, so the child becomes an ordinary user for this.
      if (geteuid() == 0) {
        ASSERT_EQ(chown(root_.c_str(), 65534, 65534), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
          ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
      }
      fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

      testing::internal::CaptureStderr();
      auto prefs = Preferences::Open(data_);
      EXPECT_FALSE(prefs->persistent());
      EXPECT_EQ(prefs->GetFloat("volume"), 0.5f);
      EXPECT_EQ(prefs->GetString("player"), "Ana");
      prefs->SetFloat("volume", 0.75f);
      prefs->SetInt("level", 3);
      EXPECT_EQ(prefs->GetFloat("volume"), 0.75f);
      EXPECT_EQ(prefs->GetInt("level"), 3);
      EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    });

    fs::permissions(locked, before);
    auto prefs = Preferences::Open(data_);
    EXPECT_TRUE(prefs->persistent());
    EXPECT_TRUE(CorruptCopies().empty());
    EXPECT_EQ(prefs->All(), (PrefMap{{"player", {.type = PrefType::String, .s = "Ana"}},
                                     {"volume", {.type = PrefType::Float, .f = 0.5f}}}));
  }
}

TEST_F(PreferencesTest, FailingWriteKeepsPlayingFromMemory) {
  ExpectInChild([&] {
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("saved", 1);
    ASSERT_TRUE(prefs->persistent());

    // A file size limit makes the next log append fail the way a full disk does, while
    // the few bytes captured from stderr still fit.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    prefs->SetInt("lost", 2);
    prefs->SetInt("also.lost", 3);
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_EQ(prefs->GetInt("lost"), 2);
    EXPECT_EQ(prefs->GetInt("also.lost"), 3);
  });

  auto prefs = Preferences::Open(data_);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(prefs->All(), (PrefMap{{"saved", {.type = PrefType::Int, .i = 1}}}));
}

TEST_F(PreferencesTest, DataDirThatCannotBeCreatedKeepsPlayingFromMemory) {
  WriteBytes(root_ / "file", "not a folder");
  testing::internal::CaptureStderr();
  auto prefs = Preferences::Open(root_ / "file" / "data");
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_FALSE(prefs->persistent());
  prefs->SetString("player", "Ana");
  EXPECT_EQ(prefs->GetString("player"), "Ana");
}

}  // namespace
}  // namespace flipstick
