// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable zoomed on an Xvfb of its own: the window at zoom 2 is the window
// at zoom 1 with every pixel a 2 x 2 block, it is pressed and dragged where it shows, and the
// zoom keys change the zoom of the running window about its top left corner.
#include <gtest/gtest.h>

#include <thread>

#include "PngWriter.h"
#include "support/PendulixE2e.h"

namespace {

using e2e::Screenshot;
using e2e::SkinImage;

void WritePicture(const std::string& name, const Screenshot& shot) {
  if (!shot.pixels.empty()) pendulix_tools::WritePng(E2E_PICTURE_DIR "/" + name + ".png", shot.width, shot.height, shot.pixels);
}

class PendulixZoomTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  // Starts the program and waits for its window at `zoom`, its skin drawn.
  void StartAndWait(int zoom, const std::map<std::string, std::string>& environment = {}) {
    app.Start(environment);
    const auto found = desktop.WaitForWindow("Pendulix", kPatience);
    ASSERT_TRUE(found) << "no window; the program said: " << app.Process().Errors();
    window = *found;
    ASSERT_TRUE(WaitForZoom(zoom));
    const Screenshot skin = SkinImage("PENDU");
    const auto end = Clock::now() + kPatience;
    while (!Magnifies(Shot(zoom), skin, zoom, 20) && Clock::now() < end) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(Magnifies(Shot(zoom), skin, zoom, 20)) << "the skin's top rows are not shown at zoom " << zoom;
  }

  // Waits until the window is `zoom` times its size; where it then is.
  bool WaitForZoom(int zoom) {
    const auto end = Clock::now() + kPatience;
    for (;;) {
      const auto geometry = desktop.Geometry(window);
      if (geometry && geometry->width == kWidth * zoom && geometry->height == kHeight * zoom) {
        left = geometry->left;
        top = geometry->top;
        return true;
      }
      if (Clock::now() >= end) {
        ADD_FAILURE() << "the window is not at zoom " << zoom << ": "
                      << (geometry ? std::to_string(geometry->width) + " x " + std::to_string(geometry->height) : "gone");
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  Screenshot Shot(int zoom) const { return desktop.Capture(left, top, kWidth * zoom, kHeight * zoom); }

  // Each pixel of the top `rows` of `picture` is a zoom x zoom block of `shown`.
  static bool Magnifies(const Screenshot& shown, const Screenshot& picture, int zoom, int rows) {
    if (shown.width != picture.width * zoom || shown.height < rows * zoom) return false;
    for (int y = 0; y < rows * zoom; ++y)
      for (int x = 0; x < shown.width; ++x)
        if (shown.Pixel(x, y) != picture.Pixel(x / zoom, y / zoom)) return false;
    return true;
  }

  // A point of the window, in client coordinates, where it shows at `zoom`.
  std::vector<std::string> At(int x, int y, int zoom) const {
    return {"mousemove", std::to_string(left + x * zoom), std::to_string(top + y * zoom)};
  }

  void Click(int x, int y, int zoom) const {
    auto arguments = At(x, y, zoom);
    arguments.insert(arguments.end(), {"click", "1"});
    desktop.Xdotool(arguments);
  }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
  std::string window;
  int left = 0;
  int top = 0;
};

TEST_F(PendulixZoomTest, AtZoomTwoEveryPixelIsATwoByTwoBlockAndOffEndsItWhereItShows) {
  app.WriteSettings("[POSITION]\nLeft=100\nTop=120\nZoom=2\n");
  StartAndWait(2);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(top, 120);
  // Paused, the lamps hold still between the two pictures.
  desktop.Xdotool({"key", "space"});
  std::this_thread::sleep_for(300ms);
  const Screenshot zoomed = Shot(2);
  WritePicture("pendulix-zoom-2", zoomed);

  desktop.Xdotool({"key", "ctrl+minus"});
  ASSERT_TRUE(WaitForZoom(1));
  EXPECT_EQ(left, 100) << "the top left corner stays";
  std::this_thread::sleep_for(300ms);
  const Screenshot plain = Shot(1);
  WritePicture("pendulix-zoom-1", plain);
  int differing = 0;
  for (int y = 0; y < kHeight * 2; ++y)
    for (int x = 0; x < kWidth * 2; ++x)
      if (zoomed.Pixel(x, y) != plain.Pixel(x / 2, y / 2) && ++differing <= 5)
        ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << zoomed.Pixel(x, y) << " where zoom 1 shows "
                      << plain.Pixel(x / 2, y / 2);
  EXPECT_EQ(differing, 0) << "the boxes' text included";

  desktop.Xdotool({"key", "ctrl+plus"});
  ASSERT_TRUE(WaitForZoom(2));
  Click(kOffClick.x, kOffClick.y, 2);
  e2e::ExpectCleanEnd(app);
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Zoom"), "2") << app.Settings();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), "100") << "in screen pixels";
}

TEST_F(PendulixZoomTest, TheKeysZoomTheRunningWindowAndADragFollowsThePointer) {
  // No zoom in the settings: the desktop's scale.
  StartAndWait(2, {{"GDK_SCALE", "2"}});
  const int startLeft = left, startTop = top;
  for (const auto& [key, zoom] : std::vector<std::pair<std::string, int>>{
           {"ctrl+plus", 3}, {"ctrl+equal", 4}, {"ctrl+plus", 4}, {"ctrl+minus", 3}, {"ctrl+minus", 2},
           {"ctrl+minus", 1}, {"ctrl+minus", 1}, {"ctrl+0", 2}}) {
    SCOPED_TRACE(key);
    desktop.Xdotool({"key", key});
    ASSERT_TRUE(WaitForZoom(zoom));
    EXPECT_EQ(left, startLeft);
    EXPECT_EQ(top, startTop);
  }

  auto drag = At(kDragPoint.x, kDragPoint.y, 2);
  drag.insert(drag.end(), {"mousedown", "1"});
  for (int step = 1; step <= 10; ++step) drag.insert(drag.end(), {"mousemove_relative", "--", "-20", "-12"});
  drag.insert(drag.end(), {"mouseup", "1"});
  desktop.Xdotool(drag);
  std::optional<e2e::WindowGeometry> geometry;
  const auto end = Clock::now() + kPatience;
  do {
    std::this_thread::sleep_for(50ms);
    geometry = desktop.Geometry(window);
  } while (geometry && (geometry->left != startLeft - 200 || geometry->top != startTop - 120) && Clock::now() < end);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, startLeft - 200) << "the window fell behind the pointer";
  EXPECT_EQ(geometry->top, startTop - 120);
  left = geometry->left;
  top = geometry->top;

  Click(kOffClick.x, kOffClick.y, 2);
  e2e::ExpectCleanEnd(app);
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Zoom"), "0") << "chosen with the keys";
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), std::to_string(startLeft - 200));
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "120") << "a zoom key typed into the box";
}

}  // namespace
