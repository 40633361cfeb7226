#include "platform/preferences/log_sync.h"

#include <sqlite3.h>

#include <string>

#include "platform/log/log.h"

namespace flipstick {

LogSync::LogSync() : thread_([this] { Run(); }) {}

LogSync::~LogSync() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close_v2(next_);
}

void LogSync::Use(sqlite3* connection) {
  sqlite3* dropped = nullptr;
  {
    std::lock_guard lock(mutex_);
    // One the thread has not taken yet was never used: closed here.
    if (replace_) dropped = next_;
    next_ = connection;
    replace_ = true;
  }
  sqlite3_close_v2(dropped);
  wake_.notify_one();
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
  sqlite3* db = nullptr;
  bool failing = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || replace_ || synced_ < requested_; });
    if (replace_) {
      sqlite3* old = db;
      db = next_;
      next_ = nullptr;
      replace_ = false;
      lock.unlock();
      sqlite3_close_v2(old);
      lock.lock();
    }
    if (synced_ < requested_) {
      const uint64_t covered = requested_;
      lock.unlock();
      // PASSIVE never waits on the game's connection: it copies what no reader still needs
      // (here, all of it) after syncing the log, then syncs the store.
      const int rc = db ? sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) : SQLITE_OK;
      if (rc != SQLITE_OK && !failing) {
        log::Warning("prefs: cannot sync the store's log (", sqlite3_errmsg(db), "); the writes stay in it and are synced at the next one");
      } else if (rc == SQLITE_OK && failing) {
        log::Warning("prefs: the store's log is synced again");
      }
      failing = rc != SQLITE_OK;
      lock.lock();
      synced_ = covered;
      lastFailed_ = failing;
      done_.notify_all();
      continue;
    }
    if (stopping_) break;
  }
  lock.unlock();
  sqlite3_close_v2(db);
}

}  // namespace flipstick
