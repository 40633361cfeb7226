#include "platform/preferences/log_sync.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <utility>

#include "platform/log/log.h"

namespace flipstick {

namespace {
// How long a checkpoint held back by a reader is tried again: a second in all.
constexpr auto kRetryAfter = std::chrono::milliseconds(2);
constexpr int kRetries = 500;
}  // namespace

LogSync::LogSync() : thread_([this] { Run(); }) {}

LogSync::~LogSync() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close_v2(db_);
}

void LogSync::Use(sqlite3* connection) {
  sqlite3* replaced = nullptr;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !checkpointing_; });
    replaced = std::exchange(db_, connection);
  }
  sqlite3_close_v2(replaced);
}

void LogSync::Request() {
  {
    std::lock_guard lock(mutex_);
    ++requested_;
  }
  wake_.notify_one();
}

bool LogSync::Flush() {
  std::unique_lock lock(mutex_);
  const uint64_t target = requested_;
  done_.wait(lock, [&] { return synced_ >= target; });
  return !lastFailed_;
}

void LogSync::Run() {
  bool failing = false;
  int retries = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || synced_ < requested_; });
    if (synced_ < requested_) {
      const uint64_t covered = requested_;
      sqlite3* db = db_;
      checkpointing_ = true;
      lock.unlock();
      // PASSIVE never waits on the game's connection: it copies what no reader still needs
      // after syncing the log, then syncs the store. A reader in the middle of a read (another
      // connection to the file) can hold back the newest frames, unsynced: try again shortly.
      int inLog = 0, copied = 0;
      const int rc = db ? sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &inLog, &copied) : SQLITE_OK;
      if (rc == SQLITE_OK && copied < inLog && retries < kRetries) {
        ++retries;
        lock.lock();
        checkpointing_ = false;
        done_.notify_all();
        wake_.wait_for(lock, kRetryAfter, [&] { return stopping_; });
        if (stopping_) break;
        continue;
      }
      retries = 0;
      const bool heldBack = rc == SQLITE_OK && copied < inLog;
      const bool failed = rc != SQLITE_OK || heldBack;
      if (failed && !failing) {
        log::Warning("prefs: cannot sync the store's log (", heldBack ? "a reader held it for a second" : sqlite3_errmsg(db),
                     "); the writes stay in it and are synced at the next one");
      } else if (!failed && failing) {
        log::Warning("prefs: the store's log is synced again");
      }
      failing = failed;
      lock.lock();
      checkpointing_ = false;
      synced_ = covered;
      lastFailed_ = failing;
      done_.notify_all();
      continue;
    }
    if (stopping_) break;
  }
}

}  // namespace flipstick
