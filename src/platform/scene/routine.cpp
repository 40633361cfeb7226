/*
 * Runs coroutines for their owners and recycles the memory of ended ones. Start resumes a routine
 * at once; an await parks it in one of two waiting lists, and the physics or frame pass later
 * moves that list aside and resumes what is due. A routine that comes back from a resume without
 * having parked is destroyed. Stopping destroys waiting routines on the spot but only flags one
 * that is executing, since its frame is in use.
 */
#include "platform/scene/routine.h"

#include <algorithm>
#include <exception>

#include "platform/clock/clock.h"
#include "platform/log/log.h"

namespace flipstick {

namespace {
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kLargestKeptFrame = 4096;

// Ended frames by size class, on the thread that runs them.
std::vector<void*>& KeptFrames(std::size_t size) {
  struct Kept {
    std::vector<void*> bySize[kLargestKeptFrame / kFrameGrain];
    ~Kept() {
      for (auto& frames : bySize)
        for (void* frame : frames) ::operator delete(frame);
    }
  };
  thread_local Kept kept;
  // Sizes 1 to 64 share index 0, 65 to 128 index 1, and 4096 lands on the last, 63.
  return kept.bySize[(size - 1) / kFrameGrain];
}

std::size_t SizeClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain * kFrameGrain; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size == 0 || size > kLargestKeptFrame) return ::operator new(size);
  std::vector<void*>& kept = KeptFrames(size);
  // Allocates the whole class, 128 bytes for a frame of 100, since the block may later serve any
  // frame size in that class.
  if (kept.empty()) return ::operator new(SizeClass(size));
  void* frame = kept.back();
  kept.pop_back();
  return frame;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (size == 0 || size > kLargestKeptFrame) return ::operator delete(frame);
  KeptFrames(size).push_back(frame);
}

void Routine::promise_type::unhandled_exception() {
  // Game code does not throw; a throwing routine is a programming error worth stopping on.
  log::Error("a routine threw an exception");
  std::terminate();
}

RoutineScheduler::~RoutineScheduler() {
  for (auto h : frameWaiters_) h.destroy();
  for (auto h : stepWaiters_) h.destroy();
}

RoutineId RoutineScheduler::Start(Routine routine, Handle owner) {
  Routine::CoHandle h = routine.Release();
  auto& p = h.promise();
  // The awaiters reach the scheduler through the promise, so it is filled in before the first
  // resume.
  p.scheduler = this;
  p.owner = owner;
  p.id = nextId_++;
  // Copied out first, because Resume destroys the frame if the routine ends before its first wait.
  const RoutineId id{p.id};
  Resume(h);
  return id;
}

void RoutineScheduler::Park(Routine::CoHandle h, RoutineWait wait, double seconds) {
  auto& p = h.promise();
  p.wait = wait;
  // Left out of both lists; Resume sees the flag and destroys it.
  if (p.stopped) return;
  switch (wait) {
    // At time 10 a wait of 2.5 is due at 12.5; passes before then put it back on the list.
    case RoutineWait::ScaledSeconds: p.due = clock_.time() + seconds; break;
    case RoutineWait::UnscaledSeconds: p.due = clock_.unscaledTime() + seconds; break;
    default: p.due = 0.0; break;
  }
  (wait == RoutineWait::PhysicsStep ? stepWaiters_ : frameWaiters_).push_back(h);
}

void RoutineScheduler::Resume(Routine::CoHandle h) {
  // Cleared so that a None after the resume can only mean the routine did not park.
  h.promise().wait = RoutineWait::None;
  running_.push_back(h);
  h.resume();
  running_.pop_back();
  // A routine that did not park itself again has finished.
  if (h.done() || h.promise().wait == RoutineWait::None || h.promise().stopped) h.destroy();
}

void RoutineScheduler::ResumeDue(std::vector<Routine::CoHandle>& waiters,
                                 std::vector<Routine::CoHandle>& scratch, bool physics) {
  // Routines parked while this pass runs go to `waiters` and wait for the next pass.
  scratch.swap(waiters);
  for (size_t i = 0; i < scratch.size(); ++i) {
    Routine::CoHandle h = scratch[i];
    if (!h) continue;  // stopped during this pass
    auto& p = h.promise();
    if (HandleRegistry::Get(p.owner) == nullptr) {
      h.destroy();
      continue;
    }
    bool due = physics || p.wait == RoutineWait::Frame;
    if (p.wait == RoutineWait::ScaledSeconds) due = clock_.time() >= p.due;
    if (p.wait == RoutineWait::UnscaledSeconds) due = clock_.unscaledTime() >= p.due;
    if (!due) {
      waiters.push_back(h);
      continue;
    }
    // Emptied before resuming: Stop also scans this list and would otherwise destroy a frame that
    // is executing, or one already freed.
    scratch[i] = {};
    Resume(h);
  }
  scratch.clear();
}

void RoutineScheduler::ResumeAfterPhysicsStep() { ResumeDue(stepWaiters_, scratch_, true); }
void RoutineScheduler::ResumeAfterFrame() { ResumeDue(frameWaiters_, scratch_, false); }

bool RoutineScheduler::StopIfRunning(Routine::CoHandle h) {
  for (auto r : running_)
    if (r == h) {
      h.promise().stopped = true;  // cannot free a frame that is executing
      return true;
    }
  return false;
}

template <class Pred>
static void EraseWhere(std::vector<Routine::CoHandle>& list, Pred pred) {
  for (auto& h : list) {
    if (h && pred(h)) {
      h.destroy();
      h = {};
    }
  }
  // Destroyed entries were emptied above; this closes the gaps and keeps the order of the rest.
  std::erase(list, Routine::CoHandle{});
}

void RoutineScheduler::Stop(RoutineId id) {
  auto match = [&](Routine::CoHandle h) { return h.promise().id == id.value; };
  for (auto r : running_)
    if (match(r)) StopIfRunning(r);
  EraseWhere(frameWaiters_, match);
  EraseWhere(stepWaiters_, match);
  // A routine may stop another that is queued in the pass now running.
  for (auto& h : scratch_)
    if (h && match(h)) {
      h.destroy();
      h = {};
    }
}

void RoutineScheduler::StopAllOwnedBy(Handle owner) {
  auto match = [&](Routine::CoHandle h) { return h.promise().owner == owner; };
  for (auto r : running_)
    if (match(r)) StopIfRunning(r);
  EraseWhere(frameWaiters_, match);
  EraseWhere(stepWaiters_, match);
  for (auto& h : scratch_)
    if (h && match(h)) {
      h.destroy();
      h = {};
    }
}

void RoutineScheduler::Collect() {
  auto gone = [](Routine::CoHandle h) { return HandleRegistry::Get(h.promise().owner) == nullptr; };
  EraseWhere(frameWaiters_, gone);
  EraseWhere(stepWaiters_, gone);
}

}  // namespace flipstick
