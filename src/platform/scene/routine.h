#pragma once
// Routines: C++20 coroutines owned by a component. A routine runs at once until its first
// wait, then resumes in the engine's routine phases:
//   co_await WaitSeconds{s}       s seconds of scaled game time (a time scale of 0 holds it)
//   co_await WaitUnscaled{s}      s seconds of unscaled time
//   co_await NextFrame{}          the routine phase of the next frame
//   co_await NextPhysicsStep{}    just after the next physics step and its contact callbacks
// A routine ends when its body returns, when its owner is destroyed or deactivated, or on
// StopRoutine / StopAllRoutines.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene/handle.h"

namespace flipstick {

class Clock;
class RoutineScheduler;

enum class RoutineWait : uint8_t { None, Frame, ScaledSeconds, UnscaledSeconds, PhysicsStep };

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    Handle owner;
    uint64_t id = 0;
    RoutineWait wait = RoutineWait::None;
    double due = 0.0;
    bool stopped = false;  // stopped while it was running; freed as soon as it yields

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Coroutine frames come from kept blocks by size: a routine started in play (a throw, a
    // fade) allocates nothing once one of its size has ended.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using CoHandle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  // Hands the coroutine over to the scheduler.
  CoHandle Release() {
    CoHandle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(CoHandle h) : handle_(h) {}
  CoHandle handle_;
};

// Identifies a running routine for StopRoutine; 0 is none.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Starts `routine` for `owner`, running it now up to its first wait.
  RoutineId Start(Routine routine, Handle owner);
  void Stop(RoutineId id);
  void StopAllOwnedBy(Handle owner);

  // Engine phases.
  void ResumeAfterPhysicsStep();
  void ResumeAfterFrame();
  // Frees routines whose owner is gone; called in the deferred destruction phase.
  void Collect();

  std::size_t running() const { return frameWaiters_.size() + stepWaiters_.size(); }

  // Used by the awaiters.
  void Park(Routine::CoHandle h, RoutineWait wait, double seconds);

 private:
  void Resume(Routine::CoHandle h);
  void ResumeDue(std::vector<Routine::CoHandle>& waiters, std::vector<Routine::CoHandle>& scratch, bool physics);

  bool StopIfRunning(Routine::CoHandle h);

  const Clock& clock_;
  uint64_t nextId_ = 1;
  std::vector<Routine::CoHandle> running_;  // routines inside resume(), innermost last
  std::vector<Routine::CoHandle> frameWaiters_;
  std::vector<Routine::CoHandle> stepWaiters_;
  std::vector<Routine::CoHandle> scratch_;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const {
    h.promise().scheduler->Park(h, RoutineWait::ScaledSeconds, seconds);
  }
  void await_resume() const noexcept {}
};

struct WaitUnscaled {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const {
    h.promise().scheduler->Park(h, RoutineWait::UnscaledSeconds, seconds);
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const { h.promise().scheduler->Park(h, RoutineWait::Frame, 0.0); }
  void await_resume() const noexcept {}
};

struct NextPhysicsStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::CoHandle h) const {
    h.promise().scheduler->Park(h, RoutineWait::PhysicsStep, 0.0);
  }
  void await_resume() const noexcept {}
};

}  // namespace flipstick
