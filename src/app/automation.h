#pragma once
// The automation driver: JSON requests, one a line, each answered by one JSON reply line.
// Frames advance only on "step" (and "swipe"), so scripted runs are reproducible.
// The protocol is documented in docs/automation.md.
#include <functional>
#include <iosfwd>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace flipstick {

class Engine;

class AutomationDriver {
 public:
  using Json = nlohmann::json;
  // Writes a PNG of the current frame; returns an error text, or empty on success.
  using ScreenshotFn = std::function<std::string(const std::string& path)>;

  AutomationDriver(Engine& engine, float frameTime, ScreenshotFn screenshot);

  // Answers one request line; never throws.
  Json Handle(const std::string& line);
  // Reads requests until end of input or "quit".
  void Run(std::istream& in, std::ostream& out);
  bool quit() const { return quit_; }

 private:
  using Op = std::function<Json(const Json&)>;
  void Step(int frames, float dt);

  Engine& engine_;
  float frameTime_;
  ScreenshotFn screenshot_;
  std::map<std::string, Op> ops_;
  bool quit_ = false;
};

}  // namespace flipstick
