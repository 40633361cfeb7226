/*
 * Checks the preference store by comparing three views of it: what a live store returns from
 * memory, what a reopened store loads, and what SQLite reads from the file directly. The fixture
 * gives each of its tests a new temporary root, inside which the store makes its own folder. Steps
 * that change the whole process, such as dropping root, limiting file sizes or mounting a disk,
 * run in a forked child so that they end with it. Failure tests capture stderr and count its
 * lines, so how often the store speaks is part of what they fix. The sync tests put a counting
 * file system under SQLite, which sees only files opened while it is registered.
 */
#include "platform/preferences/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <limits>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/preferences/profile_lock.h"
#include "platform/scene/engine.h"

namespace flipstick {
namespace {

namespace fs = std::filesystem;

// Goes through the typed setters, so the tables of cases below use the same calls a game would.
// Only the member that matches the type is passed on; the other two are ignored.
void Write(Preferences& prefs, std::string_view key, const PrefValue& value) {
  switch (value.type) {
    case PrefType::Int: prefs.SetInt(key, value.i); break;
    case PrefType::Float: prefs.SetFloat(key, value.f); break;
    case PrefType::String: prefs.SetString(key, value.s); break;
  }
}

// Leaves the members of the other types at their defaults, which lets Identical compare whole
// values. The key is read as the type asked for, whatever type it was written with.
PrefValue Read(const Preferences& prefs, std::string_view key, PrefType type) {
  switch (type) {
    case PrefType::Int: return {.type = type, .i = prefs.GetInt(key)};
    case PrefType::Float: return {.type = type, .f = prefs.GetFloat(key)};
    case PrefType::String: return {.type = type, .s = prefs.GetString(key)};
  }
  // Reached only if the type holds none of the three enumerators.
  return {};
}

// Bitwise for floats, so -0.0f and 0.0f differ and NaN equals itself.
bool Identical(const PrefValue& a, const PrefValue& b) {
  // Compares every member, not just the one the type selects. The bits of 0.0f are 0 and those of
  // -0.0f are 0x80000000, so a lost sign shows up here although == would call the two equal.
  return a.type == b.type && a.i == b.i && std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f) &&
         a.s == b.s;
}

// Floats are printed in hexadecimal because that is exact: 0.1f gives 0x1.99999ap-4, so two values
// that differ in the last bit never look alike in a failure message.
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

// A file that is missing or cannot be opened reads as an empty string, not as an error.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content of the file. The temporary stream closes at the end of the statement,
// so the bytes can be read back on the next line.
void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a store file directly, as an outside tool would.
void Sql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // Creates the database if the file does not exist yet, which the invalid-file cases rely on. A
  // failed assertion here leaves this helper only; the test that called it goes on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Besides counting, requires the store's prefix on each line, so a message from elsewhere fails
// the test instead of being counted as one of the store's. Empty text gives 0, and a last line
// without a newline still counts.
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
constexpr int kChildSkipped = 77;

// Whatever the body does to its process (user, limits, mounts, signal handling) ends with the
// child, while its changes to files on the shared disk stay for the parent to inspect. Changes to
// captured variables are made in the child's copy and do not come back.
void ExpectInChild(const std::function<void()>& body) {
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    body();
    std::fflush(stdout);
    // Ends the child without unwinding into the test runner, so neither TearDown nor the
    // destructors of objects inherited from the parent run here. Without it the child would go on
    // to run the remaining tests. It also skips the stdio flush, hence the one just above.
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child that could not set up its surroundings leaves with 77, which becomes a skip. The skip
  // returns from this helper, not from the test that called it.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSkipped) GTEST_SKIP() << "see the child's message above";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// What the file itself holds for `key`, read with SQLite directly as the next run would.
std::optional<std::string> ValueInFile(const fs::path& file, const char* key, int flags = 0) {
  sqlite3* db = nullptr;
  std::optional<std::string> value;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | flags, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    // Must come before the close, since SQLite refuses to close a connection with a live
    // statement. If preparing failed the pointer is still null, which finalize accepts.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// Owns one temporary folder per test. Everything a test writes belongs under root_, which is
// deleted afterwards; data_ is the folder handed to the store.
class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "flipstick-prefs-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in the string itself, so the root is
    // taken from the pattern only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";  // left for Open to create
  }
  void TearDown() override {
    std::error_code ec;
    // A test that locked the folder may have stopped early, and without write permission its
    // entries could not be removed. Errors go into ec because in some tests data_ never exists.
    fs::permissions(data_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  fs::path File() const { return data_ / "prefs.sqlite3"; }

  std::vector<fs::path> CorruptCopies() const {
    // The whole name has to match, so a log kept beside a copy is not counted as another copy: a
    // name ending in Z or Z-1 matches, one ending in Z-wal does not.
    static const std::regex kName(R"(prefs\.sqlite3\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data_)) {
      if (std::regex_match(entry.path().filename().string(), kName)) found.push_back(entry.path());
    }
    return found;
  }

  fs::path root_, data_;
};

// Needs no folder, since the in-memory store has no file. It fixes the typed reading rules that
// the file-backed tests build on.
TEST(PreferencesMemory, ReadsOnlyReturnWhatWasWrittenWithTheSameType) {
  const std::vector<std::pair<std::string, PrefValue>> written = {
      {"lives", {.type = PrefType::Int, .i = -3}},
      {"Lives", {.type = PrefType::Float, .f = 0.25f}},  // keys are case-sensitive
      {"player", {.type = PrefType::String, .s = "Ana"}},
  };
  auto prefs = Preferences::InMemory();
  EXPECT_FALSE(prefs->persistent());
  for (const auto& [key, value] : written) Write(*prefs, key, value);

  // Reads each of the 3 keys as each of the 3 types. Of those 9 reads, 3 return the written value
  // and 6 must return the type's default.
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
  // Still 3: the string written to "lives" took the place of the integer and did not add an entry.
  EXPECT_EQ(prefs->All().size(), written.size());
}

// Writes values at the edges of each type, closes the store and compares bit for bit after
// reopening. Comparing with == would miss a lost sign on zero.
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
      {std::string(80, 'k'), {.type = PrefType::Int, .i = 80}},  // longer than a spare entry's room
      {"retyped", {.type = PrefType::Int, .i = 1}},
  };
  {
    // The inner scope closes this store before the second one opens, so everything compared below
    // has been through the file.
    auto prefs = Preferences::Open(data_ / "nested");  // missing folders are created
    ASSERT_TRUE(prefs->persistent());
    prefs->SetFloat("float.negative_zero", 0.0f);  // equal to -0.0f, yet the sign must be kept
    // New keys take the spare entries, then allocate, then take the spares made again.
    for (size_t i = 0; i < cases.size(); ++i) {
      // Counted from the end, so that the last kSpareEntries / 2 cases are written after the
      // refill and use the spares it made.
      if (i == cases.size() - Preferences::kSpareEntries / 2) prefs->KeepRoomForNewKeys();
      Write(*prefs, cases[i].first, cases[i].second);
    }
    prefs->SetString("retyped", "was an int");
  }
  auto reopened = Preferences::Open(data_ / "nested");
  ASSERT_TRUE(reopened->persistent());
  ASSERT_EQ(reopened->All().size(), cases.size());
  for (const auto& [key, value] : cases) {
    const PrefValue expected = key == "retyped" ? PrefValue{.type = PrefType::String, .s = "was an int"} : value;
    const PrefValue actual = Read(*reopened, key, expected.type);
    EXPECT_TRUE(Identical(actual, expected)) << key << ": " << Describe(actual) << " != " << Describe(expected);
    // Stops the test if the key is absent, because the next line dereferences the result of find.
    ASSERT_TRUE(reopened->All().contains(key)) << key;
    EXPECT_TRUE(Identical(reopened->All().find(key)->second, expected)) << key;
  }
  reopened.reset();

  // Other tools read the file: each type is stored with its own SQLite storage class.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_ / "nested" / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  // Groups by declared type and by SQLite's own storage class. If one type were stored in two
  // classes it would give two rows, so exactly three rows proves one class for each.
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

// SQLite turns a bound NaN into NULL, so the file cannot hold one as a number. The store must
// report that once, keep the NaN for reads in this run and go on saving other keys.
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
  // The 2.0 written first must be gone as well: the next run finds no value rather than one the
  // game had already replaced.
  EXPECT_FALSE(reopened->All().contains("sensitivity"));
}

// The child writes, reports through a pipe that its calls have returned, and is then killed with
// the store still open, so no destructor can finish the work for it.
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
    // Keeps the store alive until the signal arrives; returning would close it and hide what the
    // test is about.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking for ever.
  close(pipeFds[1]);
  char persisted = 0;
  const ssize_t got = read(pipeFds[0], &persisted, 1);
  // Kills and reaps the child before any result is asserted, so a failed check cannot leave it
  // paused for ever.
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
  // Three keys for each of 300 numbers make 900. The second write to each int key replaces the
  // first and adds nothing.
  ASSERT_EQ(prefs->All().size(), 3u * kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(prefs->GetInt("int." + n), -i);
    ASSERT_EQ(prefs->GetFloat("float." + n), static_cast<float>(i) / 7.0f);
    ASSERT_EQ(prefs->GetString("string." + n), "value " + n);
  }
}

// Each case puts a different unusable file where the store expects its own. The store must set it
// aside byte for byte, say so in one line, start empty and save normally from then on.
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
           // Lets the store build a file with its real layout, so that the damage is the only
           // thing wrong with it. The scope closes the store before its bytes are changed.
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
         // SQLite numbers pages from 1. With pages of 4096 bytes, page 3 covers bytes 8192 to
         // 12287, which is why the fill below starts at (page - 1) * 4096.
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
    // Each case starts from an empty folder; a copy left by the case before would break the count
    // of one below.
    fs::remove_all(data_);
    fs::create_directories(data_);
    c.make(File());
    if (c.wal != nullptr) WriteBytes(fs::path(File()) += "-wal", c.wal);
    // Taken after the damage is done and before the store opens, so it is the exact content the
    // moved copy must have.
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
    // The replacement has to be a valid store in its own right: reopening it finds the new value
    // and sets nothing further aside.
    auto reopened = Preferences::Open(data_);
    EXPECT_EQ(reopened->GetInt("fresh"), 1);
    EXPECT_EQ(CorruptCopies().size(), 1u);
  }
}

// Both recoveries can fall within the same second, where a timestamp alone would give the two
// copies one name and the second would overwrite the first.
TEST_F(PreferencesTest, RepeatedRecoveryKeepsEveryCopy) {
  fs::create_directories(data_);
  for (const char* bytes : {"first garbage", "second garbage"}) {
    WriteBytes(File(), bytes);
    // The returned store is destroyed at the end of this statement, so the file is closed before
    // the next round overwrites it.
    Preferences::Open(data_);
  }
  std::vector<std::string> contents;
  for (const auto& copy : CorruptCopies()) contents.push_back(ReadBytes(copy));
  // The order in which a folder lists its entries is unspecified.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

// Builds a file that passes the table's own CHECK, which looks only at the type name, yet holds
// values that do not suit it. The value column has no declared type, so SQLite keeps each value in
// the class it was given.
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
  // One line for each bad row: three ints, two floats, two strings and the key that is a blob. For
  // example, 4294967296 is 2^32, beyond 32 bits, and 1e300 is beyond the largest float.
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 8);
  EXPECT_TRUE(prefs->persistent());
  // Bad rows alone do not condemn the file; it stays in place and its good rows are used.
  EXPECT_TRUE(CorruptCopies().empty());
  EXPECT_EQ(prefs->All(), (PrefMap{{"good.float", {.type = PrefType::Float, .f = 0.5f}},
                                   {"good.int", {.type = PrefType::Int, .i = -5}},
                                   {"good.string", {.type = PrefType::String, .s = "ok"}}}));

  // Writing a skipped key replaces its bad row.
  prefs->SetInt("int.as.text", 5);
  prefs.reset();
  EXPECT_EQ(Preferences::Open(data_)->GetInt("int.as.text"), 5);
}

// Runs once with the folder locked and once with just the file. In both, the store must read what
// is there, keep new values in memory and write them once permissions return.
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
        // The order matters: files are handed over while still root, then the group is given up,
        // then the user. After setuid the process could no longer do either of the other two.
        ASSERT_EQ(chown(root_.c_str(), 65534, 65534), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
          ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
      }
      // Execute permission stays so that the folder can still be entered; without it even reading
      // the file would fail.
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
      // A value can be readable in memory and still unsaved, and a retry while locked must report
      // failure rather than drop it.
      EXPECT_FALSE(prefs->saved());
      EXPECT_FALSE(prefs->SavePending());
      EXPECT_EQ(ValueInFile(File(), "level"), std::nullopt);

      // Writable again: what waited is written, next to what the file already held.
      fs::permissions(locked, before);
      EXPECT_TRUE(prefs->SavePending()) << prefs->saveError();
      EXPECT_TRUE(prefs->persistent());
      EXPECT_EQ(ValueInFile(File(), "level"), "3");
      EXPECT_EQ(ValueInFile(File(), "volume"), "0.75");
      EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 2);  // the failure and the recovery
    });

    // The child changed permissions on the shared disk and may have stopped before restoring them.
    // The parent then opens the store itself, to see what a later run would find.
    fs::permissions(locked, before);
    auto prefs = Preferences::Open(data_);
    EXPECT_TRUE(prefs->persistent());
    EXPECT_TRUE(CorruptCopies().empty());
    EXPECT_EQ(prefs->All(), (PrefMap{{"level", {.type = PrefType::Int, .i = 3}},
                                     {"player", {.type = PrefType::String, .s = "Ana"}},
                                     {"volume", {.type = PrefType::Float, .f = 0.75f}}}));
  }
}

// A store that first loaded stale values must not write them back over newer ones. Only what was
// set in this run may be written once the folder opens up.
TEST_F(PreferencesTest, AStoreReadWithoutItsLogKeepsTheLogsValuesOnceItCanBeWritten) {
  {
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("Coin", 100);
  }
  // A newer write that lives only in the write-ahead log, as after a killed run; without its
  // index, a reader in a read-only folder cannot use the log and sees the older value.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  // Normally the last connection to close folds the log into the file and deletes it. Switching
  // that off leaves 100 in the file and 500 in the log.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 500 WHERE key = 'Coin'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  fs::remove(fs::path(File()) += "-shm");
  ASSERT_TRUE(fs::exists(fs::path(File()) += "-wal"));

  const fs::perms before = fs::status(data_).permissions();
  ExpectInChild([&] {
    if (geteuid() == 0) {
      for (const auto& entry : fs::recursive_directory_iterator(root_)) ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(root_.c_str(), 65534, 65534), 0);
      ASSERT_EQ(setgid(65534), 0);
      ASSERT_EQ(setuid(65534), 0);
    }
    fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("level", 3);
    EXPECT_FALSE(prefs->saved());
    fs::permissions(data_, before);
    EXPECT_TRUE(prefs->SavePending()) << prefs->saveError();
    // Ends the capture and drops the text, since the number of messages is not checked here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs->GetInt("Coin"), 500);
    EXPECT_EQ(ValueInFile(File(), "Coin"), "500");  // not the older copy read while locked out
    EXPECT_EQ(ValueInFile(File(), "level"), "3");
  });
}

// The failed writes must cost persistence and nothing else: the game still reads them, and the
// earlier value stays intact in the file.
TEST_F(PreferencesTest, FailingWriteKeepsPlayingFromMemory) {
  ExpectInChild([&] {
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("saved", 1);
    ASSERT_TRUE(prefs->persistent());
    ASSERT_TRUE(prefs->Flush());  // its sync in the background is done, and says nothing below

    // A file size limit makes the next log append fail the way a full disk does, while
    // the few bytes captured from stderr still fit.
    signal(SIGXFSZ, SIG_IGN);
    // No file may grow past 1024 bytes by a write from this process. With the signal ignored, such
    // a write returns an error instead of killing the child.
    const rlimit limit{1024, 1024};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    prefs->SetInt("lost", 2);
    prefs->SetInt("also.lost", 3);
    // Two writes fail but one line is printed, so a game that saves often does not flood its
    // output.
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_FALSE(prefs->persistent());
    EXPECT_EQ(prefs->GetInt("lost"), 2);
    EXPECT_EQ(prefs->GetInt("also.lost"), 3);
  });

  auto prefs = Preferences::Open(data_);
  EXPECT_TRUE(prefs->persistent());
  // The parent has no size limit, so it sees the real state on disk: the value flushed before the
  // limit is there, the two later ones are not.
  EXPECT_EQ(prefs->All(), (PrefMap{{"saved", {.type = PrefType::Int, .i = 1}}}));
}

TEST_F(PreferencesTest, DataDirThatCannotBeCreatedKeepsPlayingFromMemory) {
  // A plain file stands where a parent folder is needed. Creating the folder then fails for root
  // too, so no child with fewer rights is required.
  WriteBytes(root_ / "file", "not a folder");
  testing::internal::CaptureStderr();
  auto prefs = Preferences::Open(root_ / "file" / "data");
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_FALSE(prefs->persistent());
  prefs->SetString("player", "Ana");
  EXPECT_EQ(prefs->GetString("player"), "Ana");
}

TEST_F(PreferencesTest, FullDiskKeepsWritesPendingUntilThereIsRoom) {
  fs::create_directories(data_);
  // The namespace is made private before mounting, so the 512k disk is seen by this child alone
  // and disappears with it. The parent's data_ stays an ordinary empty folder.
  ExpectInChild([&] {
    // A small disk of its own, mounted in a mount namespace that ends with this child.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("flipstick-test", data_.c_str(), "tmpfs", 0, "size=512k") != 0) {
      // The three calls are chained with ||, so errno belongs to the first one that failed.
      std::printf("skipped: cannot mount a small tmpfs (%s); this test needs root\n", std::strerror(errno));
      std::fflush(stdout);
      _exit(kChildSkipped);
    }
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("Coin", 100);
    ASSERT_TRUE(prefs->persistent());
    ASSERT_TRUE(prefs->Flush());  // its sync in the background is done before the disk fills
    {
      std::ofstream filler(data_ / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      // Writes blocks of 4096 bytes until the stream fails, which is the point where the disk is
      // full. The scope then closes the file, but its space stays taken until it is removed.
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }

    testing::internal::CaptureStderr();
    const std::string name(64 * 1024, 'n');  // needs pages the full disk does not have
    prefs->SetString("NamePlayer", name);
    prefs->SetInt("Coin", 600);
    EXPECT_FALSE(prefs->saved());
    EXPECT_FALSE(prefs->saveError().empty());
    EXPECT_EQ(prefs->GetInt("Coin"), 600);  // play goes on from memory
    EXPECT_FALSE(prefs->SavePending());
    // The file keeps its last complete state: neither the long name nor the new coin value has
    // reached it in part.
    EXPECT_EQ(ValueInFile(File(), "Coin"), "100");

    fs::remove(data_ / "filler");
    // Removing the filler is not enough by itself for this test; the explicit retry is what writes
    // both waiting keys.
    EXPECT_TRUE(prefs->SavePending());
    EXPECT_TRUE(prefs->saved());
    EXPECT_TRUE(prefs->saveError().empty());
    EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 2);  // the failure and the recovery, once each
    EXPECT_EQ(ValueInFile(File(), "Coin"), "600");
    EXPECT_EQ(ValueInFile(File(), "NamePlayer"), name);
  });
}

TEST_F(PreferencesTest, WriteBehindAnotherProgramsLockCatchesUpWhenItIsReleased) {
  auto prefs = Preferences::Open(data_);
  prefs->SetInt("Coin", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // Takes the write lock at once without changing anything, so the store's next write finds the
  // database locked.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  testing::internal::CaptureStderr();
  prefs->SetInt("Coin", 2);  // waits out the store's patience, then keeps the value pending
  EXPECT_FALSE(prefs->saved());
  EXPECT_NE(prefs->saveError().find("locked"), std::string::npos) << prefs->saveError();
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(prefs->SavePending());
  // One line for the failure and one for the catching up.
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 2);
  EXPECT_EQ(ValueInFile(File(), "Coin"), "2");
}

// Tries three obstacles, each both before the store opens and while it is running, which makes six
// rounds. The store must neither hang nor lose values, and must create its file again once the
// path is free.
TEST_F(PreferencesTest, SomethingElseInPlaceOfTheFileIsWaitedOut) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"folder", [](const fs::path& f) { fs::create_directory(f); }},
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},  // would block a reader for ever
      {"broken symlink", [&](const fs::path& f) { fs::create_symlink(root_ / "nowhere", f); }},
  };
  for (const bool midSession : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (midSession ? ", put there while the game runs" : ", found at start"));
      fs::remove_all(data_);
      fs::create_directories(data_);
      std::unique_ptr<Preferences> prefs;
      if (midSession) {
        prefs = Preferences::Open(data_);
        prefs->SetInt("Coin", 500);
        // Unlinks the file under the running store, whose open connection would still refer to the
        // old, now nameless file. Writes going there would succeed and be lost, so saved() must be
        // false below.
        fs::remove(File());
      }
      c.make(File());
      if (!midSession) prefs = Preferences::Open(data_);

      // Starts after the store has opened, so messages printed while opening are not in the count.
      testing::internal::CaptureStderr();
      prefs->SetInt("Coin", 700);
      prefs->SetString("NamePlayer", "Ana");
      EXPECT_FALSE(prefs->saved());
      EXPECT_EQ(prefs->GetInt("Coin"), 700);
      // Removes the empty folder, the FIFO or the link itself; a link's target is not touched.
      fs::remove(File());
      EXPECT_TRUE(prefs->SavePending());
      EXPECT_LE(CountLines(testing::internal::GetCapturedStderr()), 3);
      EXPECT_EQ(ValueInFile(File(), "Coin"), "700");
      EXPECT_EQ(ValueInFile(File(), "NamePlayer"), "Ana");
    }
  }
}

// Only the foreign log is at fault, so only it may be moved. Setting the whole store aside would
// throw away a good coin count.
TEST_F(PreferencesTest, StrayWriteAheadLogIsMovedAsideAndTheValidStoreKept) {
  {
    auto prefs = Preferences::Open(data_);
    prefs->SetInt("Coin", 500);
  }
  // Another database's log, left beside ours (a copied folder, another tool).
  const fs::path other = root_ / "other.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, best INT);"
                             "INSERT INTO scores VALUES('x', 1)", nullptr, nullptr, nullptr), SQLITE_OK);
  const fs::path wal = fs::path(File()) += "-wal";
  // Copied while the other database is still open, when its log is sure to be there.
  fs::copy_file(fs::path(other) += "-wal", wal);
  sqlite3_close(db);
  const std::string stray = ReadBytes(wal);

  testing::internal::CaptureStderr();
  auto prefs = Preferences::Open(data_);
  EXPECT_EQ(CountLines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_TRUE(prefs->persistent());
  EXPECT_EQ(prefs->GetInt("Coin"), 500);
  EXPECT_TRUE(CorruptCopies().empty());
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(data_)) {
    // A log moved alone carries its own name in front of the suffix, which CorruptCopies does not
    // match; hence the separate search and the check above that there are no store copies.
    if (entry.path().filename().string().starts_with("prefs.sqlite3-wal.corrupt-")) kept.push_back(ReadBytes(entry.path()));
  }
  EXPECT_EQ(kept, std::vector<std::string>{stray});

  prefs->SetInt("Coin", 510);
  prefs.reset();
  EXPECT_EQ(Preferences::Open(data_)->GetInt("Coin"), 510);
}

// Counts the syncs SQLite asks of the files it opens (on any thread, and on the calling one)
// and the write transactions begun on the calling thread, by wrapping the default file system.
class SyncCounter {
 public:
  // Registers a copy of the default file system as the new default, with just the open call, the
  // name and the file size changed. A connection chooses its file system when it opens, so the
  // counter has to exist before the store whose syncs are to be counted.
  SyncCounter() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "sync-counter";
    // SQLite allocates this many bytes for each file it opens: the wrapper first, then room for
    // the real file's own structure right behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(Wrapped)) + base_->szOsFile;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Stores opened through the counter must be closed by now. Tests declare the counter before the
  // store, so that it is destroyed after it.
  ~SyncCounter() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  // The counts are never reset and carry over from test to test, so callers take a reading before
  // and after and use the difference.
  static int syncs() { return syncs_.load(); }
  static int syncsHere() { return syncsHere_; }
  static int transactionsHere() { return transactionsHere_; }

 private:
  // The sqlite3_file has to be the first member: SQLite passes a pointer to it, and Real casts
  // that same address back to the wrapper.
  struct Wrapped {
    sqlite3_file file;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<Wrapped*>(f)->real; }
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* opened, int openFlags, int* outFlags) {
    auto* w = reinterpret_cast<Wrapped*>(opened);
    // The real file lives just past the wrapper in the same allocation, so it needs no memory of
    // its own and goes away with it.
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    const int rc = base_->xOpen(base_, name, w->real, openFlags, outFlags);
    if (rc != SQLITE_OK || w->real->pMethods == nullptr) {
      // Without methods SQLite treats the file as not open and makes no calls on it, not even a
      // close.
      w->file.pMethods = nullptr;
      return rc;
    }
    // Made once: the store's sync thread calls through it while the test opens other files.
    std::call_once(methodsMade_, [&] { MakeMethods(*w->real->pMethods); });
    w->file.pMethods = &methods_;
    return SQLITE_OK;
  }
  static void MakeMethods(const sqlite3_io_methods& real) {
    // Copying first keeps the version number and fills every slot. Each call is then replaced by
    // one that forwards to the real file; a slot left as copied would be handed a wrapper where
    // the real code expects its own structure.
    methods_ = real;
    methods_.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
    methods_.xSync = [](sqlite3_file* f, int flags) {
      // Two counts for one sync: a sync on the store's background thread raises the total but not
      // the caller's own count, which is how a test tells whether a write itself waited for the
      // disk.
      ++syncs_;
      ++syncsHere_;
      return Real(f)->pMethods->xSync(Real(f), flags);
    };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
    methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
    methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    methods_.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) { return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p); };
    methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
      // A write-ahead log's write transaction takes its lock 0 alone, exclusively.
      if (o == 0 && n == 1 && fl == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE)) ++transactionsHere_;
      return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
    };
    methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    methods_.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
    methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
    methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
  }

  // All of this is static because SQLite calls back through plain function pointers that carry no
  // counter object. It also means that only one counter may exist at a time.
  static inline sqlite3_vfs* base_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  static inline sqlite3_io_methods methods_{};
  static inline std::once_flag methodsMade_;
  // Atomic because the store's thread and the test's thread may both raise it. The two below exist
  // once per thread and need no such care.
  static inline std::atomic<int> syncs_{0};
  static inline thread_local int syncsHere_ = 0;
  static inline thread_local int transactionsHere_ = 0;
};

// What the store file alone holds for `key`, its write-ahead log ignored: what a power cut
// would leave if the log were lost with the page cache.
std::optional<std::string> ValueInFileAlone(const fs::path& file, const char* key) {
  // An immutable file is read by SQLite without locks and without looking for a log. The option is
  // part of a URI, which is understood only with the flag passed here.
  return ValueInFile(fs::path("file:" + file.string() + "?immutable=1"), key, SQLITE_OPEN_URI);
}

// Separates three things: a write returns without a sync on its own thread, it is nevertheless
// committed for other readers, and a flush brings it into the main file.
TEST_F(PreferencesTest, WritesNeverWaitForTheDiskAndFlushSyncsEachOne) {
  SyncCounter counter;
  auto prefs = Preferences::Open(data_);
  prefs->SetInt("Coin", 1);
  // Gets the syncs of opening and of the first write out of the way before anything is compared.
  ASSERT_TRUE(prefs->Flush());
  for (int coins = 2; coins < 12; ++coins) {
    // Both readings come before the write, so a sync the background thread does before the flush
    // is called still counts for this round.
    const int here = SyncCounter::syncsHere(), anywhere = SyncCounter::syncs();
    prefs->SetInt("Coin", coins);
    EXPECT_EQ(SyncCounter::syncsHere(), here) << "write " << coins << " waited for the disk";
    // Committed: the next run reads it, whatever happens to this one.
    EXPECT_EQ(ValueInFile(File(), "Coin"), std::to_string(coins));
    EXPECT_TRUE(prefs->Flush());
    EXPECT_GT(SyncCounter::syncs(), anywhere) << "write " << coins << " is only in the page cache";
    EXPECT_EQ(ValueInFileAlone(File(), "Coin"), std::to_string(coins)) << "the log is not folded into the file";
  }
  const int transactions = SyncCounter::transactionsHere(), anywhere = SyncCounter::syncs();
  // The loop ended at 11, so this write changes nothing and must begin no transaction.
  prefs->SetInt("Coin", 11);  // the same value: nothing to write, nothing to sync
  EXPECT_TRUE(prefs->Flush());
  EXPECT_EQ(SyncCounter::transactionsHere(), transactions);
  EXPECT_EQ(SyncCounter::syncs(), anywhere);
}

// Three writes inside the braces must reach the file together when the outer batch ends, so a
// killed game cannot leave some of them saved without the rest.
TEST_F(PreferencesTest, ABatchLandsAllItsWritesInOneTransaction) {
  SyncCounter counter;
  auto prefs = Preferences::Open(data_);
  prefs->SetInt("Coin", 1);
  prefs->SetInt("Coin", 2);
  // Read after two ordinary writes, so that creating the table and opening the log are not charged
  // to the batch.
  const int before = SyncCounter::transactionsHere(), syncsBefore = SyncCounter::syncsHere();
  {
    Preferences::Batch together(*prefs);
    prefs->SetInt("Coin", 50);
    prefs->SetFloat("BestDistance", 12.5f);
    {
      Preferences::Batch inner(*prefs);  // a nested batch ends with the outer one
      prefs->SetString("MainName", "ADA");
    }
    // The inner batch has already ended here, and its write is still held back along with the
    // others.
    EXPECT_EQ(ValueInFile(File(), "Coin"), "2") << "a batch's write reached the disk before the batch ended";
    EXPECT_EQ(ValueInFile(File(), "MainName"), std::nullopt);
    EXPECT_FALSE(prefs->saved());
    EXPECT_EQ(prefs->GetInt("Coin"), 50) << "reads see the batch's writes at once";
  }
  EXPECT_TRUE(prefs->saved());
  EXPECT_EQ(ValueInFile(File(), "Coin"), "50");
  EXPECT_EQ(ValueInFile(File(), "BestDistance"), "12.5");
  EXPECT_EQ(ValueInFile(File(), "MainName"), "ADA");
  // The reads in between run on this thread too, but through a read-only connection that begins no
  // write transaction.
  EXPECT_EQ(SyncCounter::transactionsHere() - before, 1) << "not one transaction";
  EXPECT_EQ(SyncCounter::syncsHere(), syncsBefore) << "the batch waited for the disk";
}

// The syncs run behind the writes: whenever one is done, the file holds the newest value of every
// key, never an older one, and reads never wait for it.
TEST_F(PreferencesTest, TheFileFollowsTheWritesInTheirOrder) {
  auto prefs = Preferences::Open(data_);
  for (int i = 1; i <= 60; ++i) {
    prefs->SetInt("Coin", i);
    {
      Preferences::Batch together(*prefs);
      prefs->SetInt("Level", i * 2);
      prefs->SetString("Name", "player " + std::to_string(i));
    }
    EXPECT_EQ(prefs->GetInt("Level"), i * 2);
    // Flushes at 7, 14 and so on up to 56. The other rounds go straight on writing, so syncs and
    // new writes can overlap; the last four rounds, 57 to 60, get no flush at all.
    if (i % 7 != 0) continue;
    ASSERT_TRUE(prefs->Flush());
    EXPECT_EQ(ValueInFileAlone(File(), "Coin"), std::to_string(i));
    EXPECT_EQ(ValueInFileAlone(File(), "Level"), std::to_string(i * 2));
    EXPECT_EQ(ValueInFileAlone(File(), "Name"), "player " + std::to_string(i));
  }
  // Without a flush the thread still catches up on its own, soon after the last write.
  for (int waited = 0; waited < 500 && ValueInFileAlone(File(), "Name") != "player 60"; ++waited) usleep(10'000);
  // The polling loop above gives the thread about five seconds, 500 waits of 10 ms. Name is
  // written after Coin in each round, so once the newest name is in the file the newest coin count
  // must be there too.
  EXPECT_EQ(ValueInFileAlone(File(), "Name"), "player 60");  // the last write
  EXPECT_EQ(ValueInFileAlone(File(), "Coin"), "60");
}

// No flush is called: destroying the store has to do that work itself, both for single writes and
// for a finished batch.
TEST_F(PreferencesTest, ClosingSyncsEveryWriteIntoTheFile) {
  auto prefs = Preferences::Open(data_);
  prefs->SetInt("Coin", 7);
  {
    Preferences::Batch together(*prefs);
    prefs->SetInt("Coin", 8);
    prefs->SetFloat("BestDistance", 3.5f);
  }
  prefs.reset();
  // SQLite deletes the log when the last connection closes after folding it in, so a remaining log
  // would mean values outside the main file.
  EXPECT_FALSE(fs::exists(data_ / "prefs.sqlite3-wal")) << "the log was not folded into the file";
  EXPECT_EQ(ValueInFileAlone(File(), "Coin"), "8");
  EXPECT_EQ(ValueInFileAlone(File(), "BestDistance"), "3.5");
}

// A paused game may be killed or lose power without another word, and a quitting one is done.
TEST_F(PreferencesTest, TheEngineSyncsTheStoreWhenTheGamePausesAndWhenItQuits) {
  const fs::path content = root_ / "content";
  fs::create_directories(content);
  // The engine takes over the store, so the test reaches it through engine.prefs() and never
  // flushes it itself.
  Engine engine(EngineConfig{content, Vec2(100, 100), Preferences::Open(data_)});
  for (const bool quit : {false, true}) {
    SyncCounter counter;
    engine.prefs().SetInt("Coin", quit ? 2 : 1);
    const int before = SyncCounter::syncs();
    if (quit) engine.SendApplicationQuit();
    else engine.SendApplicationPause(true);
    // Whether the thread had already synced the write or the call did, it is in the file now.
    EXPECT_EQ(ValueInFileAlone(File(), "Coin"), quit ? "2" : "1");
    EXPECT_GE(SyncCounter::syncs(), before);
    // Resumes the game, so that the quit round does not start from a paused one.
    engine.SendApplicationPause(false);
  }
}

// Locking also creates the folder, as the first start on a new machine needs. A lock held
// elsewhere is its own result, apart from an error.
TEST_F(PreferencesTest, ProfileFolderIsLockedForOneProcess) {
  std::unique_ptr<ProfileLock> first, second;
  std::string error;
  ASSERT_EQ(ProfileLock::Acquire(data_, first, error), ProfileLock::Result::Locked) << error;
  EXPECT_TRUE(fs::is_directory(data_));
  // A second lock (here from this process, as another would) is refused while the first lives.
  EXPECT_EQ(ProfileLock::Acquire(data_, second, error), ProfileLock::Result::InUse);
  // The child inherits the parent's lock object through the fork, yet its own attempt must still
  // be refused. It leaves through _exit, so the inherited object is not destroyed there.
  ExpectInChild([&] {
    std::unique_ptr<ProfileLock> child;
    std::string childError;
    EXPECT_EQ(ProfileLock::Acquire(data_, child, childError), ProfileLock::Result::InUse);
  });
  // Destroying the object is what releases the lock. The same pointer that was refused before can
  // then be used to take it.
  first.reset();
  EXPECT_EQ(ProfileLock::Acquire(data_, second, error), ProfileLock::Result::Locked) << error;
}

}  // namespace
}  // namespace flipstick
