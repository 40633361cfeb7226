#pragma once
// A suite of engine tests with an offscreen window (and so a current GL context) open around it,
// at the Medium quality level: post-processing on, no multisampling.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/quality.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {

class OffscreenTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    window_ = Window::Open(Window::Mode::Offscreen, Vec2(64, 64), error);
    ASSERT_NE(window_, nullptr) << error;
  }
  static void TearDownTestSuite() { window_.reset(); }
  void SetUp() override { Quality::SetLevel(2); }
  void TearDown() override {
    engine_.reset();  // its renderer first, while the window is open
    Quality::SetLevel(Quality::kDefaultLevel);
  }

  static inline std::unique_ptr<Window> window_;
};

}  // namespace flipstick::testing
