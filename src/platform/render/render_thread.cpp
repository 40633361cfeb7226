/*
 * Runs a loop on its own thread that draws packets and runs jobs, with one mutex and one condition
 * variable guarding the hand-off. The counters submitted_ and drawn_ only grow; their difference
 * is the number of unfinished packets, and each modulo 2 picks a slot.
 */
#include "platform/render/render_thread.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <time.h>

#include "platform/log/log.h"

namespace flipstick {

RenderThread::RenderThread(Draw draw) : draw_(std::move(draw)) {
  window_ = SDL_GL_GetCurrentWindow();
  context_ = SDL_GL_GetCurrentContext();
  if (!window_ || !context_) {
    log::Error("the renderer needs a current OpenGL ES context");
    return;
  }
  // A context is current on one thread at a time: released here, taken there.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock lock(mutex_);
  // bound_ is settled before the constructor returns, so ok() can read it without the lock.
  changed_.wait(lock, [this] { return started_; });
}

RenderThread::~RenderThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void RenderThread::Loop() {
  const bool bound = SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_)) == 0;
  if (!bound) log::Error("the render thread cannot make the OpenGL ES context current: ", SDL_GetError());
  std::unique_lock lock(mutex_);
  bound_ = bound;
  started_ = true;
  changed_.notify_all();
  for (;;) {
    changed_.wait(lock, [this] { return drawn_ < submitted_ || job_ || quit_; });
    // Packets first: a job sees every frame submitted before it.
    if (drawn_ < submitted_) {
      FramePacket& packet = packets_[drawn_ % 2];
      lock.unlock();
      // Drawn without the lock, so the game thread can fill the other packet meanwhile. Without a
      // context the packet is skipped but still counted, or waiters would never wake.
      if (bound_) draw_(packet);
      lock.lock();
      ++drawn_;
      changed_.notify_all();
    } else if (job_) {
      const std::function<void()>* job = job_;
      lock.unlock();
      if (bound_) (*job)();
      lock.lock();
      job_ = nullptr;
      ++jobsDone_;
      changed_.notify_all();
    } else {
      // Reached only with no packet or job left, so quitting drops no work.
      break;
    }
  }
  lock.unlock();
  if (bound_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  // SDL keeps its current window and context per thread; a thread it did not start frees them.
  SDL_TLSCleanup();
}

FramePacket& RenderThread::Next() {
  std::unique_lock lock(mutex_);
  // With 5 submitted and 3 drawn this waits; once 4 are drawn it returns slot 1 while slot 0 is
  // being drawn.
  changed_.wait(lock, [this] { return submitted_ - drawn_ < 2; });
  return packets_[submitted_ % 2];
}

void RenderThread::Submit() {
  {
    std::lock_guard lock(mutex_);
    ++submitted_;
  }
  changed_.notify_all();
}

void RenderThread::Run(const std::function<void()>& job) {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  const uint64_t done = jobsDone_;
  // Only the address is kept, which is enough because the caller blocks until the job has run.
  // There is one slot, so calls must not overlap, and a call from the render thread would wait for
  // itself.
  job_ = &job;
  changed_.notify_all();
  changed_.wait(lock, [&] { return jobsDone_ != done; });
}

void RenderThread::Rebind() {
  // SDL skips the call when the same window and context are already current, so they are released
  // first.
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), nullptr);
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

double RenderThread::cpuSeconds() const {
  if (!thread_.joinable()) return 0.0;
  clockid_t clock{};
  timespec t{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0)
    return 0.0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace flipstick
