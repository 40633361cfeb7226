#pragma once
// The player's settings: a small typed key-value store kept in DATA_DIR/prefs.sqlite3.
//
// Reads are served from memory (they sit on the per-frame path). Each write is committed to the
// file's write-ahead log before the call returns (inside a Batch, when the batch ends), so a
// killed or crashed game never loses it, and without waiting for the disk: a thread syncs the
// log moments later (log_sync.h), after which a power cut cannot lose it either; Flush() waits
// for that (on pause and at exit). A damaged file is moved aside and replaced. A write the disk refuses (full, locked, read-only, the file
// replaced by something else) is kept in memory as pending and tried again at the next write
// and every few seconds (Poll) until it lands; saved() says whether anything is waiting.
// Not thread-safe: one owner thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace flipstick {

class LogSync;

enum class PrefType { Int, Float, String };

// Only the member named by `type` is meaningful; the others stay zero / empty.
struct PrefValue {
  PrefType type = PrefType::Int;
  int32_t i = 0;
  float f = 0.0f;
  std::string s;

  bool operator==(const PrefValue&) const = default;
};

// std::less<> lets lookups take a std::string_view without building a std::string.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

class Preferences {
 public:
  // Opens DATA_DIR/prefs.sqlite3, creating the folder and file as needed. Never fails:
  // a file that is not a valid store is moved aside to prefs.sqlite3.corrupt-<UTC time>
  // and replaced (a stray write-ahead log beside a valid file alone is moved aside), and one
  // that cannot be written is read if it can be and written once it can.
  static std::unique_ptr<Preferences> Open(const std::filesystem::path& dataDir);
  // A store with no file, for tests and content checks.
  static std::unique_ptr<Preferences> InMemory();

  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Keys are case-sensitive. A key never written, or holding another type, reads as
  // 0, 0.0f or "".
  int32_t GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  const std::string& GetString(std::string_view key) const;

  // Writing a key with another type replaces it. Writing the value a key already holds
  // does not touch the disk, so callers may set settings freely (e.g. while a slider moves).
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  const PrefMap& All() const { return values_; }

  // True when every write so far is on disk: always for InMemory, whose values have no disk.
  bool saved() const { return pending_.empty(); }
  // True while the file is open for writing and nothing waits: false for InMemory.
  bool persistent() const { return db_ != nullptr && pending_.empty(); }
  // Why the last attempt to save failed; empty once everything is on disk.
  const std::string& saveError() const { return saveError_; }

  // Writes what is pending now; true when nothing is left waiting.
  bool SavePending();
  // Writes what is pending and waits until every write so far is synced to the disk, safe from
  // a power cut: when the game is paused or quits. True when nothing is left unsynced.
  bool Flush();

  // Writes made while a Batch lives go to disk together, in one transaction, when the
  // last open Batch ends: a match's results (coins, records, unlocks) land all or none, with
  // one commit instead of one per key. Until then they are pending, as after a refused write.
  class Batch {
   public:
    explicit Batch(Preferences& prefs) : prefs_(prefs) { ++prefs_.batchDepth_; }
    ~Batch() {
      if (--prefs_.batchDepth_ == 0) prefs_.SavePending();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Preferences& prefs_;
  };
  // Once a frame: tries the pending writes again when the last attempt is a few seconds old.
  void Poll();
  // Makes room ahead for keys written for the first time (a mode's first record, an unlock), so
  // that writing one in play allocates nothing: a few spare entries and room in the pending
  // list. Done at open and at each scene load; only what was used since is made again.
  void KeepRoomForNewKeys();
  static constexpr size_t kSpareEntries = 8;
  static constexpr size_t kSpareKeyLength = 47;  // longer keys allocate their text when first written
  static constexpr std::chrono::seconds kRetryInterval{3};

 private:
  Preferences() = default;
  void Put(std::string_view key, PrefValue value);
  bool WritePending(std::string& error);
  // Opens the file for writing (moving a damaged one or a stray log aside) and merges it with
  // memory; false with the reason in `error`.
  bool ConnectFile(std::string& error);
  bool Reconnect(std::string& error);
  bool SameFileStillThere() const;
  void CloseFile();

  PrefMap values_;
  std::vector<PrefMap::node_type> spareEntries_;  // each with room for a key of kSpareKeyLength
  // Keys whose value in memory is not on disk, each once: values_'s own keys (a map never moves
  // them, and no key leaves it), so that marking one in play allocates nothing.
  std::vector<const std::string*> pending_;
  void MarkPending(const std::string& key);
  bool IsPending(std::string_view key) const;
  // Whether values_ holds the file's rows; until it does, a reconnect takes the file's value of
  // every key this session has not written.
  bool loaded_ = false;
  bool failing_ = false;  // the failure was logged; the recovery will be too
  int batchDepth_ = 0;
  std::string saveError_;
  std::chrono::steady_clock::time_point lastAttempt_{};
  std::filesystem::path file_;
  uint64_t fileDevice_ = 0, fileInode_ = 0;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  std::unique_ptr<LogSync> sync_;  // none for InMemory
};

}  // namespace flipstick
