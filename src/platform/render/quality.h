#pragma once
// Graphics quality levels and the target frame rate: process-wide settings, readable and
// settable headless (the settings menu works without GL); the renderer follows them.
#include <span>
#include <string>
#include <vector>

namespace flipstick {

struct QualityLevel {
  const char* name;
  float renderScale;    // of the screen's pixels the 3D scene is drawn at
  int msaaSamples;      // 0 or 1: none
  bool shadows;
  int shadowMapSize;    // texels a side
  float shadowSoftness; // filter radius in shadow-map texels (percentage-closer filtering)
  int shadowTaps;       // filter reads per pixel, each a 2 x 2 comparison (1 to 12)
  bool postProcessing;  // whether post-processing profiles are applied
  float effectsShare;   // of every particle burst that is drawn
};

class Quality {
 public:
  static std::span<const QualityLevel> levels();
  static std::vector<std::string> names();
  static int count() { return static_cast<int>(levels().size()); }
  static int level() { return level_; }
  // Clamped to the table. With applyExpensiveChanges the renderer rebuilds its targets before
  // the next frame, unless they are already at this level; without, multisampling and
  // shadow-map size follow at the next rebuild.
  static void SetLevel(int index, bool applyExpensiveChanges = true);
  static const QualityLevel& current() { return levels()[static_cast<size_t>(level_)]; }

  // Frames per second the windowed loop paces to when vsync is off; 0 or less: as fast as the
  // display allows.
  static int targetFrameRate() { return targetFrameRate_; }
  static void set_targetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Renderer side: bumped by every SetLevel that applies expensive changes to a level other than
  // the one last applied.
  static unsigned generation() { return generation_; }
  static constexpr int kDefaultLevel = 3;

 private:
  static inline int level_ = kDefaultLevel;
  static inline int targetFrameRate_ = 60;
  static inline int appliedLevel_ = kDefaultLevel;
  static inline unsigned generation_ = 0;
};

}  // namespace flipstick
