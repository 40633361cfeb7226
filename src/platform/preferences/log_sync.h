#pragma once
// Makes the store's commits safe from a power cut without the frame waiting for the disk.
//
// The game's connection never syncs: a commit returns once its pages are written to the
// write-ahead log, which the operating system keeps whatever happens to the game (killed,
// crashed). Only a power cut or a kernel crash could still lose it, until the log is synced. This
// thread does that: after each commit it checkpoints the log on a connection of its own, which
// syncs the log, then copies it into the store and syncs that, so a play's results are safe
// from a power cut moments after they are written. Flush() waits for it (on pause and at exit).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct sqlite3;

namespace flipstick {

class LogSync {
 public:
  LogSync();
  // Syncs what was committed, closes the connection and stops the thread.
  ~LogSync();
  LogSync(const LogSync&) = delete;
  LogSync& operator=(const LogSync&) = delete;

  // Takes a connection to the store (opened by the owner, whose checks the file passed), or
  // none. The one it replaces is closed before this returns, once a checkpoint running on it
  // has finished: the owner's own connection, closed next, is then the last one, which folds
  // the log into the file and removes it, so no log outlives a file that is moved or replaced.
  void Use(sqlite3* connection);
  // A commit reached the log: sync it soon. Never waits for the disk.
  void Request();
  // Waits until every commit requested so far is synced; false when a sync failed (the writes
  // stay in the log, safe from a killed game, and the next request tries again).
  bool Flush();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;  // the thread: work or stop
  std::condition_variable done_;  // Flush and Use: a checkpoint finished
  uint64_t requested_ = 0;        // commits asked to be synced
  uint64_t synced_ = 0;           // of those, the ones a finished checkpoint covered
  bool lastFailed_ = false;
  bool stopping_ = false;
  bool checkpointing_ = false;    // the thread is using db_, without the lock
  sqlite3* db_ = nullptr;
  std::thread thread_;
};

}  // namespace flipstick
