// The pointer and back key as the game reads them, their capture by a full-screen overlay
// (nothing reaches the game while captured, and no part of a captured gesture, above all the
// release of the tap that closed the overlay, reaches it afterwards) and presses that the widget
// layer takes for its buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"

namespace flipstick::testing {
namespace {

enum class Act { None, Capture, Release, Claim };

// One frame: the events queued before it ("D" down, "M" move, "U" up, "B" back, in order),
// what the overlay does during it (after input is sampled, as its buttons do), and what the
// game then reads ("d" went down, "h" held, "r" released, "b" back).
struct Frame {
  std::string events;
  Act act;
  std::string game;
};

struct Script {
  const char* name;
  std::vector<Frame> frames;
};

void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

std::string GameView(const Input& in) {
  std::string s;
  if (in.PointerWentDown()) s += 'd';
  if (in.PointerHeld()) s += 'h';
  if (in.PointerReleased()) s += 'r';
  if (in.BackPressed()) s += 'b';
  return s;
}

int kOverlay;  // the capturing owner's identity

class InputCaptureTest : public ::testing::TestWithParam<Script> {};

TEST_P(InputCaptureTest, TheGameSeesOnlyGesturesThatStartOutsideACapture) {
  Input in;
  int n = 0;
  for (const Frame& f : GetParam().frames) {
    for (char c : f.events) {
      if (c == 'B') in.QueueBack();
      else in.QueuePointer(c == 'D' ? PointerPhase::Down : c == 'M' ? PointerPhase::Move : PointerPhase::Up, {500.0f + n, 900.0f});
    }
    in.BeginFrame();
    if (f.act == Act::Capture) in.Capture(&kOverlay);
    if (f.act == Act::Release) in.Release(&kOverlay);
    if (f.act == Act::Claim) in.ClaimGesture();
    EXPECT_EQ(GameView(in), f.game) << "frame " << n;
    ++n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, InputCaptureTest,
    ::testing::Values(
        Script{"Uncaptured", {{"D", Act::None, "dh"}, {"M", Act::None, "h"}, {"U", Act::None, "r"}, {"DU", Act::None, "dr"}, {"B", Act::None, "b"}}},
        // The press that opened the video was seen; lifting the finger over the video is no throw.
        Script{"PressHeldIntoACapture",
               {{"D", Act::None, "dh"}, {"M", Act::Capture, ""}, {"U", Act::None, ""}, {"", Act::Release, ""}, {"D", Act::None, "dh"}}},
        // The closing tap: pressed and released on the overlay's button, released in the frame it closes.
        Script{"TheTapThatCloses",
               {{"", Act::Capture, ""}, {"D", Act::None, ""}, {"U", Act::Release, ""}, {"", Act::None, ""}, {"D", Act::None, "dh"}, {"U", Act::None, "r"}}},
        // Closed while the finger is still down: the rest of that gesture stays with the overlay.
        Script{"ClosedUnderAHeldFinger",
               {{"", Act::Capture, ""}, {"D", Act::None, ""}, {"M", Act::Release, ""}, {"M", Act::None, ""}, {"U", Act::None, ""}, {"DU", Act::None, "dr"}}},
        Script{"AnOldReleaseAndANewPressInOneFrame", {{"", Act::Capture, ""}, {"D", Act::Release, ""}, {"UD", Act::None, "dh"}}},
        // The back key does nothing under the overlay, and works at once after it.
        Script{"BackKey", {{"", Act::Capture, ""}, {"B", Act::None, ""}, {"DB", Act::Release, ""}, {"B", Act::None, "b"}}},
        // A press on a button is the button's: none of it is the game's, the back key still is,
        // and the next press is the game's again.
        Script{"AButtonsPress", {{"D", Act::Claim, ""}, {"MB", Act::None, "b"}, {"U", Act::None, ""}, {"D", Act::None, "dh"}, {"U", Act::None, "r"}}},
        Script{"AButtonsTap", {{"DU", Act::Claim, ""}, {"", Act::None, ""}, {"DU", Act::None, "dr"}}}),
    [](const ::testing::TestParamInfo<Script>& p) { return std::string(p.param.name); });

TEST(InputCapture, TheDeviceViewKeepsWorkingForTheOverlaysButtons) {
  Input in;
  in.Capture(&kOverlay);
  in.QueuePointer(PointerPhase::Down, {100, 200});
  in.BeginFrame();
  EXPECT_TRUE(in.device().wentDown);
  EXPECT_TRUE(in.device().held);
  in.QueuePointer(PointerPhase::Up, {110, 210});
  in.BeginFrame();
  EXPECT_TRUE(in.device().released);
  EXPECT_EQ(in.device().position, Vec2(110, 210));
  EXPECT_FALSE(in.PointerReleased());
}

TEST(InputCapture, OnlyTheOwnerEndsItsCapture) {
  Input in;
  int other;
  in.Capture(&kOverlay);
  in.Release(&other);
  in.Release(nullptr);
  EXPECT_TRUE(in.captured());
  in.Capture(&other);  // a second overlay takes over
  in.Release(&kOverlay);
  EXPECT_TRUE(in.captured());
  in.Release(&other);
  EXPECT_FALSE(in.captured());
}

}  // namespace
}  // namespace flipstick::testing
