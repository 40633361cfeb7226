#include "platform/preferences/preferences.h"

#include "platform/log/log.h"
#include "platform/preferences/log_sync.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

namespace flipstick {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";
// The file layout is read by tools outside the game: keep it exactly as is.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
    "('int','float','string')), value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kErase = "DELETE FROM prefs WHERE key = ?1";
// The game's connection leaves every sync to LogSync; it syncs fully again to close, when it
// may be the last connection and fold the log into the file itself.
constexpr const char* kNoSyncs = "PRAGMA synchronous=OFF";
constexpr const char* kFullSyncs = "PRAGMA synchronous=FULL";
// Long enough to ride out another instance's write, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 1000;
// Files SQLite keeps beside the database. A stale -wal or -journal next to a fresh store would
// be replayed into it, so they travel with a file that is moved aside.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// The one place store messages leave. SQLite messages can span lines, and each event must
// stay one line.
void Log(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  log::Warning("prefs: ", message);
}

const char* TypeName(PrefType type) {
  switch (type) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
  }
  return "int";
}

struct DbCloser {
  // close_v2 waits for any statement still open, whatever order members are released in.
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

struct Connection {
  Db db;
  Stmt upsert;
  Stmt erase;
  Stmt begin;
  Stmt commit;
};

enum class Verdict { Usable, NotAStore, Unreachable };

struct Attempt {
  Verdict verdict = Verdict::Usable;
  std::string reason;
};

// SQLite reports a file that is not a database, or a damaged one, with these codes; anything
// else (permissions, I/O, locks, full disk) says nothing about the file's contents.
Attempt Failure(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
  std::string reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {damaged ? Verdict::NotAStore : Verdict::Unreachable, std::move(reason)};
}

Stmt Prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  return Stmt(raw);
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text != nullptr ? std::string_view(text, sqlite3_column_bytes(stmt, column)) : std::string_view();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Checks the file is intact and holds our table (or nothing yet) without changing it, so a
// foreign file is moved aside exactly as it was found.
Attempt CheckFile(sqlite3* db, bool& empty) {
  int rc = SQLITE_OK;
  Stmt check = Prepare(db, "PRAGMA quick_check(1)", rc);
  if (rc != SQLITE_OK) return Failure(db, rc);
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return Failure(db, rc);
  if (ColumnText(check.get(), 0) != "ok") {
    return {Verdict::NotAStore, "quick_check: " + std::string(ColumnText(check.get(), 0))};
  }

  Stmt objects = Prepare(db, "SELECT count(*) FROM sqlite_master", rc);
  if (rc != SQLITE_OK) return Failure(db, rc);
  if ((rc = sqlite3_step(objects.get())) != SQLITE_ROW) return Failure(db, rc);
  empty = sqlite3_column_int64(objects.get(), 0) == 0;
  if (empty) return {};

  struct Column {
    std::string_view name, type;
    int notNull, primaryKey;
  };
  constexpr Column kColumns[] = {{"key", "TEXT", 0, 1}, {"type", "TEXT", 1, 0}, {"value", "", 1, 0}};
  Stmt info = Prepare(db, "PRAGMA table_info(prefs)", rc);
  if (rc != SQLITE_OK) return Failure(db, rc);
  size_t matched = 0;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    const bool same = matched < std::size(kColumns) &&
                      ColumnText(info.get(), 1) == kColumns[matched].name &&
                      EqualsNoCase(ColumnText(info.get(), 2), kColumns[matched].type) &&
                      sqlite3_column_int(info.get(), 3) == kColumns[matched].notNull &&
                      sqlite3_column_int(info.get(), 5) == kColumns[matched].primaryKey;
    if (!same) return {Verdict::NotAStore, "unexpected columns in table prefs"};
    ++matched;
  }
  if (rc != SQLITE_DONE) return Failure(db, rc);
  if (matched != std::size(kColumns)) return {Verdict::NotAStore, "no table prefs with the expected columns"};
  return {};
}

// Rows that do not hold what their type says (hand edits, other tools) are skipped, not fatal.
int LoadRows(sqlite3* db, PrefMap& values) {
  int rc = SQLITE_OK;
  Stmt rows = Prepare(db, "SELECT key, type, value FROM prefs", rc);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.get();
    // Storage classes first: reading a column as text converts it.
    const bool textKey = sqlite3_column_type(row, 0) == SQLITE_TEXT;
    const int stored = sqlite3_column_type(row, 2);
    const std::string_view key = ColumnText(row, 0);
    const std::string_view type = ColumnText(row, 1);
    PrefValue value;
    bool fits = false;
    if (!textKey) {
      fits = false;
    } else if (type == "int" && stored == SQLITE_INTEGER) {
      const sqlite3_int64 number = sqlite3_column_int64(row, 2);
      fits = number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max();
      value = {.type = PrefType::Int, .i = static_cast<int32_t>(number)};
    } else if (type == "float" && stored == SQLITE_FLOAT) {
      const double number = sqlite3_column_double(row, 2);
      // Narrowing a finite double beyond float's range is undefined; infinities are fine.
      fits = !std::isfinite(number) || std::fabs(number) <= FLT_MAX;
      if (fits) value = {.type = PrefType::Float, .f = static_cast<float>(number)};
    } else if (type == "string" && stored == SQLITE_TEXT) {
      fits = true;
      value = {.type = PrefType::String, .s = std::string(ColumnText(row, 2))};
    }
    if (!fits) {
      Log("skipped row '" + std::string(key) + "' of type '" + std::string(type) +
          "': its value does not fit the type");
      continue;
    }
    values.insert_or_assign(std::string(key), std::move(value));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Attempt Exec(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Attempt{} : Failure(db, rc);
}

// SQLite would block for ever reading a FIFO, and a folder or broken link cannot hold a store:
// only a regular file (or none yet) is handed to it, for the store and each companion.
Attempt CheckPathKinds(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path path = fs::path(file) += suffix;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    if (!fs::is_regular_file(fs::status(path, ec))) {
      return {Verdict::Unreachable, path.filename().string() + " is not a regular file"};
    }
  }
  return {};
}

// Opens the file for reading and writing and loads its rows. On failure says whether the
// file is not a store (move it aside) or merely cannot be written here.
Attempt OpenForWriting(const fs::path& file, Connection& out, PrefMap& values) {
  if (Attempt kinds = CheckPathKinds(file); kinds.verdict != Verdict::Usable) return kinds;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  Connection conn{Db(raw), nullptr, nullptr, nullptr, nullptr};
  if (rc != SQLITE_OK) return Failure(raw, rc);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // Until the file passes its check, closing must not checkpoint or delete a -wal it found:
  // a file moved aside keeps its companions as they were.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  bool empty = false;
  if (Attempt checked = CheckFile(raw, empty); checked.verdict != Verdict::Usable) return checked;
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // SQLite silently opens a write-protected file read-only.
  if (sqlite3_db_readonly(raw, "main") == 1) return {Verdict::Unreachable, "the file is read-only"};

  // A commit returns once it is in the write-ahead log, which a killed or crashed game cannot
  // lose, without waiting for the disk (a sync costs a frame or more on a phone): this
  // connection never syncs and never checkpoints. Every checkpoint runs on LogSync's thread,
  // after each commit, on a connection that syncs the log before it copies a page of it into the
  // file and syncs the file after, so the file is never ahead of a log that a power cut could
  // lose (which is what synchronous=NORMAL's own sync of a restarted log guards against).
  Stmt mode = Prepare(raw, "PRAGMA journal_mode=WAL", rc);
  if (rc != SQLITE_OK) return Failure(raw, rc);
  if ((rc = sqlite3_step(mode.get())) != SQLITE_ROW) return Failure(raw, rc);
  mode.reset();
  if (Attempt a = Exec(raw, kNoSyncs); a.verdict != Verdict::Usable) return a;
  if (Attempt a = Exec(raw, "PRAGMA wal_autocheckpoint=0"); a.verdict != Verdict::Usable) return a;
  if (empty) {
    if (Attempt a = Exec(raw, kCreateTable); a.verdict != Verdict::Usable) return a;
  }

  conn.upsert = Prepare(raw, kUpsert, rc);
  if (rc != SQLITE_OK) return Failure(raw, rc);
  conn.erase = Prepare(raw, kErase, rc);
  if (rc != SQLITE_OK) return Failure(raw, rc);
  // IMMEDIATE takes the write lock at once, so a busy file fails before any row is written.
  conn.begin = Prepare(raw, "BEGIN IMMEDIATE", rc);
  if (rc != SQLITE_OK) return Failure(raw, rc);
  conn.commit = Prepare(raw, "COMMIT", rc);
  if (rc != SQLITE_OK) return Failure(raw, rc);
  if ((rc = LoadRows(raw, values)) != SQLITE_OK) {
    values.clear();
    return Failure(raw, rc);
  }
  out = std::move(conn);
  return {};
}

std::string UriPath(const fs::path& file) {
  std::string uri = "file:";
  for (const char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

// True when the main file alone, read as immutable (its write-ahead log ignored), is a store.
bool MainFileAloneIsStore(const fs::path& file) {
  sqlite3* raw = nullptr;
  const std::string uri = UriPath(file) + "?mode=ro&immutable=1";
  const int rc =
      sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  bool empty = false;
  return rc == SQLITE_OK && CheckFile(raw, empty).verdict == Verdict::Usable && !empty;
}

// When the file cannot be written, still play with the settings it holds. A WAL file in a
// read-only folder can only be read as immutable, since its shared-memory index cannot be made.
void LoadReadOnly(const fs::path& file, PrefMap& values) {
  if (CheckPathKinds(file).verdict != Verdict::Usable) return;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return;
  for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
    sqlite3* raw = nullptr;
    const std::string uri = UriPath(file) + query;
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) continue;
    bool empty = false;
    if (CheckFile(raw, empty).verdict != Verdict::Usable) continue;
    if (empty || LoadRows(raw, values) == SQLITE_OK) return;
    values.clear();
  }
}

// The log syncer's own connection to a store that passed its checks, or none when it cannot
// be opened (the commits then stay in the log until the game closes the store).
sqlite3* OpenSyncConnection(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    Log("cannot open " + file.string() + " to sync its log (" + sqlite3_errstr(rc) + ")");
    return nullptr;
  }
  // A checkpoint syncs the log, then the file, at this level.
  if (Exec(raw, kFullSyncs).verdict != Verdict::Usable) return nullptr;
  return db.release();
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

fs::path WithSuffix(fs::path file, const char* suffix) { return file += suffix; }

// Renames the file (and, unless `alone`, its companions) to <name>.corrupt-<UTC time>[-N],
// never overwriting an earlier copy.
bool MoveAside(const fs::path& file, bool alone, fs::path& moved, std::string& error) {
  const std::string base = file.filename().string() + ".corrupt-" + UtcStamp();
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(file, target, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    for (const char* companion : kCompanions) {
      if (alone) break;
      const fs::path from = WithSuffix(file, companion);
      if (!fs::exists(fs::symlink_status(from, ec))) continue;
      fs::rename(from, WithSuffix(target, companion), ec);
      if (ec) fs::remove(from, ec);  // never leave it to be replayed into the fresh store
    }
    moved = target;
    return true;
  }
  error = "too many earlier copies";
  return false;
}

bool SameBits(const PrefValue& a, const PrefValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case PrefType::Int: return a.i == b.i;
    case PrefType::Float: return std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
    case PrefType::String: return a.s == b.s;
  }
  return false;
}

const std::string kEmpty;

}  // namespace

std::unique_ptr<Preferences> Preferences::InMemory() {
  std::unique_ptr<Preferences> prefs(new Preferences());
  prefs->KeepRoomForNewKeys();
  return prefs;
}

std::unique_ptr<Preferences> Preferences::Open(const fs::path& dataDir) {
  std::unique_ptr<Preferences> prefs(new Preferences());
  prefs->file_ = dataDir / kFileName;
  prefs->sync_ = std::make_unique<LogSync>();
  std::string error;
  if (!prefs->ConnectFile(error)) {
    // Read as it can be (perhaps without its newest writes, when its log cannot be read here):
    // once the file can be written, its own values win for every key this session left alone.
    LoadReadOnly(prefs->file_, prefs->values_);
    prefs->failing_ = true;
    prefs->saveError_ = error;
    Log(error + "; changes stay in memory and are saved once the file can be written");
  }
  prefs->KeepRoomForNewKeys();
  return prefs;
}

void Preferences::KeepRoomForNewKeys() {
  if (spareEntries_.size() < kSpareEntries) {
    PrefMap made;
    for (size_t i = spareEntries_.size(); i < kSpareEntries; ++i) {
      std::string key;
      key.reserve(kSpareKeyLength);
      key = std::to_string(i);
      made.emplace(std::move(key), PrefValue{});
    }
    while (!made.empty()) spareEntries_.push_back(made.extract(made.begin()));
  }
  // Every pending key is one of values_'s, so this much room is never outgrown by the spares.
  pending_.reserve(values_.size() + kSpareEntries);
}

bool Preferences::ConnectFile(std::string& error) {
  const fs::path& file = file_;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create " + file.parent_path().string() + " (" + ec.message() + ")";
    return false;
  }

  // A reader of a write-protected store creates its log and index write-protected too (SQLite
  // copies the store's mode), which would keep every later writer read-only: once the store
  // itself can be written, they get its mode back.
  if (access(file.c_str(), W_OK) == 0) {
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path companion = WithSuffix(file, suffix);
      if (fs::is_regular_file(companion, ec) && access(companion.c_str(), W_OK) != 0) {
        fs::permissions(companion, fs::status(file, ec).permissions(), ec);
      }
    }
  }

  Connection conn;
  PrefMap onDisk;
  Attempt attempt = OpenForWriting(file, conn, onDisk);
  const fs::path wal = WithSuffix(file, "-wal");
  if (attempt.verdict == Verdict::NotAStore) conn = {};
  if (attempt.verdict == Verdict::NotAStore && fs::exists(fs::symlink_status(wal, ec)) && MainFileAloneIsStore(file)) {
    // A write-ahead log that does not belong to this file (copied in, left by another program)
    // makes a good store read as something else: only the log goes.
    fs::path moved;
    std::string moveError;
    if (!MoveAside(wal, true, moved, moveError)) {
      error = "cannot move the stray " + wal.filename().string() + " aside (" + moveError + ")";
      return false;
    }
    fs::remove(WithSuffix(file, "-shm"), ec);  // its index describes the log just moved
    Log(wal.string() + " does not belong to " + file.filename().string() + " (" + attempt.reason + "); moved it to " +
        moved.filename().string() + " and kept the store");
    attempt = OpenForWriting(file, conn, onDisk);
  }
  if (attempt.verdict == Verdict::NotAStore) {
    onDisk.clear();
    const std::string problem = file.string() + " is not a valid store (" + attempt.reason + ")";
    fs::path moved;
    std::string moveError;
    if (!MoveAside(file, false, moved, moveError)) {
      error = problem + " and cannot be moved aside (" + moveError + ")";
      return false;
    }
    attempt = OpenForWriting(file, conn, onDisk);
    if (attempt.verdict != Verdict::Usable) {
      error = problem + "; moved it to " + moved.filename().string() + " but cannot start a new one (" +
              attempt.reason + ")";
      return false;
    }
    Log(problem + "; moved it to " + moved.filename().string() + " and started a new one");
  } else if (attempt.verdict == Verdict::Unreachable) {
    error = "cannot write " + file.string() + " (" + attempt.reason + ")";
    return false;
  }

  // Memory and file meet: the file fills in what memory lacks; a key this session wrote keeps
  // memory's value, and so does every key once memory is known to hold the file's rows. What
  // then differs from the file is written.
  for (const auto& [key, value] : onDisk) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(key, value);
    } else if (!loaded_ && !IsPending(key)) {
      it->second = value;
    }
  }
  for (const auto& [key, value] : values_) {
    const auto it = onDisk.find(key);
    if (it == onDisk.end() || !SameBits(it->second, value)) MarkPending(key);
  }
  loaded_ = true;

  struct stat info{};
  if (stat(file.c_str(), &info) == 0) {
    fileDevice_ = static_cast<uint64_t>(info.st_dev);
    fileInode_ = static_cast<uint64_t>(info.st_ino);
  }
  upsert_ = conn.upsert.release();
  erase_ = conn.erase.release();
  begin_ = conn.begin.release();
  commit_ = conn.commit.release();
  db_ = conn.db.release();
  sync_->Use(OpenSyncConnection(file));
  return true;
}

// A file deleted or replaced under an open connection would take writes that no later run
// reads.
bool Preferences::SameFileStillThere() const {
  struct stat info{};
  return stat(file_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<uint64_t>(info.st_dev) == fileDevice_ && static_cast<uint64_t>(info.st_ino) == fileInode_;
}

bool Preferences::Reconnect(std::string& error) {
  if (db_ != nullptr && SameFileStillThere()) return true;
  if (db_ != nullptr) CloseFile();
  return ConnectFile(error);
}

Preferences::~Preferences() {
  // A last try for what still waits; what the disk still refuses is said, not silently dropped.
  if (!pending_.empty() && !SavePending()) {
    Log(std::to_string(pending_.size()) + " change(s) could not be saved to " + file_.string() + " before closing");
  }
  sync_.reset();  // syncs the log first; the last connection then folds it into the file
  CloseFile();
}

void Preferences::CloseFile() {
  if (sync_) sync_->Use(nullptr);  // first: this connection is then the last, and removes the log
  for (sqlite3_stmt* stmt : {upsert_, erase_, begin_, commit_}) sqlite3_finalize(stmt);
  if (db_ != nullptr) sqlite3_exec(db_, kFullSyncs, nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  upsert_ = erase_ = begin_ = commit_ = nullptr;
  db_ = nullptr;
}

bool Preferences::Flush() {
  const bool written = SavePending();
  const bool synced = !sync_ || sync_->Flush();
  return written && synced;
}

int32_t Preferences::GetInt(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == PrefType::Int ? it->second.i : 0;
}

float Preferences::GetFloat(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == PrefType::Float ? it->second.f : 0.0f;
}

const std::string& Preferences::GetString(std::string_view key) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == PrefType::String ? it->second.s : kEmpty;
}

void Preferences::SetInt(std::string_view key, int32_t value) {
  Put(key, {.type = PrefType::Int, .i = value});
}

void Preferences::SetFloat(std::string_view key, float value) {
  Put(key, {.type = PrefType::Float, .f = value});
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  Put(key, {.type = PrefType::String, .s = std::string(value)});
}

void Preferences::Put(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end() && !spareEntries_.empty()) {
    PrefMap::node_type entry = std::move(spareEntries_.back());
    spareEntries_.pop_back();
    entry.key().assign(key);
    entry.mapped() = std::move(value);
    it = values_.insert(std::move(entry)).position;
  } else if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else if (SameBits(it->second, value)) {
    return;
  } else {
    it->second = std::move(value);
  }
  if (file_.empty()) return;
  if (it->second.type == PrefType::Float && std::isnan(it->second.f)) {
    Log("'" + it->first + "' is NaN, which cannot be saved; it reads unset after a restart");
  }
  MarkPending(it->first);
  if (batchDepth_ == 0) SavePending();
}

void Preferences::MarkPending(const std::string& key) {
  if (!IsPending(key)) pending_.push_back(&values_.find(key)->first);
}

bool Preferences::IsPending(std::string_view key) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const std::string* k) { return *k == key; });
}

bool Preferences::SavePending() {
  if (pending_.empty()) return true;
  lastAttempt_ = std::chrono::steady_clock::now();
  std::string error;
  if (Reconnect(error) && WritePending(error)) {
    if (failing_) Log("every change is on disk again in " + file_.string());
    failing_ = false;
    saveError_.clear();
    return true;
  }
  saveError_ = error;
  if (!failing_) {
    Log(error + "; changes stay in memory and are saved once the disk takes them");
    failing_ = true;
  }
  return false;
}

void Preferences::Poll() {
  if (pending_.empty() || std::chrono::steady_clock::now() - lastAttempt_ < kRetryInterval) return;
  // A retry in the middle of play must not hold the frame for the full wait on a busy file.
  if (db_ != nullptr) sqlite3_busy_timeout(db_, 0);
  SavePending();
  if (db_ != nullptr) sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

// Every pending key in one transaction: all of them reach the disk, or none and all stay pending.
bool Preferences::WritePending(std::string& error) {
  auto fail = [&] {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  auto run = [&](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) error = "cannot save to " + file_.string() + " (" + sqlite3_errmsg(db_) + ")";
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  };
  if (!run(begin_)) return fail();
  for (const std::string* pendingKey : pending_) {
    const std::string& key = *pendingKey;
    const PrefValue& value = values_.find(key)->second;
    // SQLite turns NaN into NULL, which the table refuses; dropping the row makes the key read
    // unset after a restart instead of failing every write after it.
    const bool nan = value.type == PrefType::Float && std::isnan(value.f);
    sqlite3_stmt* stmt = nan ? erase_ : upsert_;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!nan) {
      sqlite3_bind_text(stmt, 2, TypeName(value.type), -1, SQLITE_STATIC);
      switch (value.type) {
        case PrefType::Int: sqlite3_bind_int(stmt, 3, value.i); break;
        case PrefType::Float: sqlite3_bind_double(stmt, 3, value.f); break;
        case PrefType::String:
          sqlite3_bind_text(stmt, 3, value.s.data(), static_cast<int>(value.s.size()), SQLITE_STATIC);
          break;
      }
    }
    if (!run(stmt)) return fail();
  }
  if (!run(commit_)) return fail();
  pending_.clear();
  sync_->Request();
  return true;
}

}  // namespace flipstick
