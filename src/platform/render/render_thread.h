#pragma once
// The thread that owns the GL context and draws frame packets, and the one hand-off point
// between it and the game thread: two packets, one filled by the game while the other is drawn.
//
//   game thread:   Next() -> fill the packet -> Submit()    (waits only when two are unfinished)
//   render thread: draw packet N while the game fills N + 1
//   Run(job):      waits until every submitted packet is drawn, runs the job on the render
//                  thread (readback, glFinish, creation and release of GL resources), returns
//
// All waiting is on a condition variable. The GL context current on the creating thread moves to
// the render thread for the object's life and comes back when it is destroyed.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/render/frame_packet.h"

namespace flipstick {

class RenderThread {
 public:
  using Draw = std::function<void(FramePacket&)>;
  // Takes the GL context current on the calling thread; ok() is false when there is none or it
  // cannot be made current on the new thread.
  explicit RenderThread(Draw draw);
  // Draws what was submitted, then gives the context back to the calling thread.
  ~RenderThread();
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;
  bool ok() const { return bound_; }

  // The packet to fill next; waits while the render thread is a whole frame behind.
  FramePacket& Next();
  // Hands the packet from Next() to the render thread.
  void Submit();
  // Runs `job` on the render thread once every submitted packet is drawn; returns after it.
  void Run(const std::function<void()>& job);
  // Makes the context current on the render thread again (its surface was remade); in a job.
  void Rebind();

  // CPU time the render thread has used, in seconds.
  double cpuSeconds() const;

 private:
  void Loop();

  Draw draw_;
  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  bool bound_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  FramePacket packets_[2];
  uint64_t submitted_ = 0, drawn_ = 0;
  const std::function<void()>* job_ = nullptr;
  uint64_t jobsDone_ = 0;
  bool started_ = false, quit_ = false;
  std::thread thread_;
};

}  // namespace flipstick
