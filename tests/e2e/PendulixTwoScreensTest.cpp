// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable on an X server of two screens, 1024 x 768 and 800 x 600, each
// with its own root window and coordinates: the window comes up on the screen that DISPLAY
// names, at its saved place, and a place off that screen (whether or not it is on the other)
// is centred on that screen's size.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "PngWriter.h"
#include "support/PendulixE2e.h"

namespace {

using e2e::Screenshot;
using e2e::SkinImage;

constexpr XvfbDesktop::ScreenSize kSecondScreen{800, 600};

struct Case {
  const char* name;
  int screen;  // DISPLAY=:N.screen
  int savedLeft;
  int savedTop;
  int left;  // where the window is to come up
  int top;
};

// (1024 - 144) / 2, (768 - 106) / 2 on the first screen; (800 - 144) / 2, (600 - 106) / 2 on
// the second.
const Case kCases[] = {
    {"OnTheFirstAtItsPlace", 0, 300, 200, 300, 200},
    {"OnTheSecondAtItsPlace", 1, 300, 200, 300, 200},
    {"OnTheFirstAtAPlaceBeyondTheSecond", 0, 850, 620, 850, 620},
    {"OnTheSecondFromAPlaceOnTheFirstOnlyCentred", 1, 850, 620, 328, 247},
    {"OnTheFirstFromFarOffCentred", 0, 5000, 4000, 440, 331},
    {"OnTheSecondFromFarOffCentred", 1, 5000, 4000, 328, 247},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PendulixTwoScreensTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  // Waits until xdotool reports the window at the place; the geometry last read.
  std::optional<e2e::WindowGeometry> WaitForPlace(const std::string& window, int left, int top) const {
    const auto end = Clock::now() + kPatience;
    for (;;) {
      const auto geometry = desktop.Geometry(window);
      if ((geometry && geometry->left == left && geometry->top == top) || Clock::now() >= end) return geometry;
      std::this_thread::sleep_for(50ms);
    }
  }

  XvfbDesktop desktop{kSecondScreen};
  PendulixApp app{desktop, E2E_PENDULIX};
};

TEST_P(PendulixTwoScreensTest, ComesUpOnTheScreenThatDisplayNames) {
  const Case& c = GetParam();
  desktop.UseScreen(c.screen);
  app.WriteSettings("[POSITION]\nLeft=" + std::to_string(c.savedLeft) + "\nTop=" + std::to_string(c.savedTop) + "\n");
  app.Start();
  // Found on whichever screen it is.
  const auto window = desktop.WaitForWindow("Pendulix", kPatience);
  ASSERT_TRUE(window) << "no window; the program said: " << app.Process().Errors();
  const auto geometry = WaitForPlace(*window, c.left, c.top);
  ASSERT_TRUE(geometry) << "xdotool tells nothing of the window";
  EXPECT_EQ(geometry->screen, c.screen) << "DISPLAY=" << desktop.Display();
  EXPECT_EQ(geometry->left, c.left);
  EXPECT_EQ(geometry->top, c.top);

  // What a user of that screen sees: the skin at the place.
  ASSERT_TRUE(app.WaitForWindow(kPatience)) << "the skin never showed at " << app.Left() << "," << app.Top()
                                            << " of screen " << c.screen;
  const Screenshot shot = desktop.TakeScreenshot();
  ASSERT_EQ(shot.width, desktop.Width()) << "no screenshot of screen " << c.screen;
  pendulix_tools::WritePng(E2E_PICTURE_DIR "/pendulix-two-screens-" + std::string(c.name) + ".png", shot.width,
                           shot.height, shot.pixels);
  const Screenshot skin = SkinImage("PENDU");
  int differing = 0;
  // The skin's top band: nothing of the program's is drawn over it.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (shot.Pixel(c.left + x, c.top + y) != skin.Pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0) << "pixels of the skin's top band that screen " << c.screen << " does not show at "
                          << c.left << "," << c.top;

  // The pointer on that screen works the window: OFF ends it.
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), std::to_string(c.left)) << app.Settings();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Top"), std::to_string(c.top));
}

INSTANTIATE_TEST_SUITE_P(SavedPlaces, PendulixTwoScreensTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
