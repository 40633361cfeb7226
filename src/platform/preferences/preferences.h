#pragma once
// The player's settings: a small typed key-value store kept in DATA_DIR/prefs.sqlite3.
//
// Reads are served from memory (they sit on the per-frame path); each write goes to disk
// before the call returns, so a killed process keeps it. A damaged file is moved aside and
// replaced; a disk that cannot be written only costs persistence, never the game.
// Not thread-safe: one owner thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace flipstick {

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
  // and replaced, and one that cannot be written leaves a store that lives in memory only.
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

  // True while writes reach the file: false for InMemory and after the file could not be
  // opened for writing or a write failed (values keep living in memory).
  bool persistent() const { return db_ != nullptr; }

 private:
  Preferences() = default;
  void Put(std::string_view key, PrefValue value);
  void Save(const std::string& key, const PrefValue& value);
  void CloseFile();

  PrefMap values_;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
};

}  // namespace flipstick
