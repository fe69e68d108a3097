// SPDX-License-Identifier: GPL-3.0-or-later
// The real screen backend under Xvfb: a window built from the class library, shown by SDL,
// looked at through screenshots and driven with xdotool as a person would.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <thread>

#include "PngWriter.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/XvfbDesktop.h"

namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::XvfbDesktop;

constexpr auto kPatience = 10s;
constexpr std::uint32_t kBackground = 0x2080C0;  // what the demo paints its window with
constexpr std::uint32_t kRoot = 0x000000;        // Xvfb's bare screen
constexpr int kLeft = 300;
constexpr int kTop = 200;

std::map<std::string, std::string> With(std::map<std::string, std::string> environment) {
  // SDL's use of D-Bus keeps a buffer to the end of the process.
  environment["LSAN_OPTIONS"] = "suppressions=" E2E_SOURCE_DIR "/lsan.supp:print_suppressions=0";
  return environment;
}

class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  void StartDemo() {
    demo.emplace(std::vector<std::string>{E2E_DEMO, std::to_string(kLeft), std::to_string(kTop)},
                 With(desktop.Environment()), folder.Path("out"), folder.Path("err"));
    const auto found = desktop.WaitForWindow("Pendulix demo", kPatience);
    ASSERT_TRUE(found) << "no window; the demo said: " << demo->Errors();
    window = *found;
    // Mapped first, painted right after.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (desktop.TakeScreenshot().Pixel(kLeft, kTop) != kBackground) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the window's picture never came";
      std::this_thread::sleep_for(50ms);
    }
  }

  // A point of the window, in screen coordinates, for xdotool.
  static std::vector<std::string> At(int x, int y) {
    return {"mousemove", std::to_string(kLeft + x), std::to_string(kTop + y)};
  }
  void Click(int x, int y) {
    auto arguments = At(x, y);
    arguments.insert(arguments.end(), {"click", "1"});
    desktop.Xdotool(arguments);
  }

  // Also keeps the screenshot as a picture to look at.
  e2e::Screenshot Shot(const std::string& name) {
    e2e::Screenshot shot = desktop.TakeScreenshot();
    EXPECT_EQ(shot.width, XvfbDesktop::kWidth) << "no screenshot";
    if (shot.width > 0) pendulix_tools::WritePng(E2E_PICTURE_DIR "/" + name + ".png", shot.width, shot.height, shot.pixels);
    return shot;
  }

  void ExpectCleanEnd() {
    const auto status = demo->WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0) << demo->Errors();
    EXPECT_TRUE(demo->WaitForOutputLine("closed", 0ms)) << demo->Output();
  }

  XvfbDesktop desktop;
  TempFolder folder;
  std::optional<ChildProcess> demo;
  std::string window;
};

TEST_F(DemoWindowTest, ShowsABorderlessWindowAtItsPlaceWithTitleIconAndPicture) {
  StartDemo();
  const auto geometry = desktop.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, kLeft);
  EXPECT_EQ(geometry->top, kTop);
  EXPECT_EQ(geometry->width, 144);
  EXPECT_EQ(geometry->height, 106);
  EXPECT_EQ(desktop.Title(window), "Pendulix demo");
  EXPECT_NE(desktop.Property(window, "_NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos)
      << desktop.Property(window, "_NET_WM_ICON").substr(0, 200);
  EXPECT_TRUE(demo->WaitForOutputLine("screen 1024 768", kPatience)) << demo->Output();

  const auto shot = Shot("demo-window");
  // The window's own pixels reach its four corners; the screen around it is bare.
  for (const auto& [x, y] : {std::pair{0, 0}, {143, 0}, {0, 105}, {143, 105}})
    EXPECT_EQ(shot.Pixel(kLeft + x, kTop + y), kBackground) << x << "," << y;
  for (const auto& [x, y] : {std::pair{-1, -1}, {144, 0}, {0, 106}, {144, 106}})
    EXPECT_EQ(shot.Pixel(kLeft + x, kTop + y), kRoot) << x << "," << y;
  // The spin box is drawn in the middle of it.
  EXPECT_NE(shot.Pixel(kLeft + 70, kTop + 36), kBackground);
}

TEST_F(DemoWindowTest, ClicksOnTheSpinButtonStepTheValueOnScreen) {
  StartDemo();
  const auto before = Shot("demo-before-click");
  Click(95, 30);  // the upper half
  ASSERT_TRUE(demo->WaitForOutputLine("value 121", kPatience)) << demo->Output();
  std::this_thread::sleep_for(200ms);  // the next picture is shown once the loop is idle
  const auto after = Shot("demo-after-click");
  EXPECT_FALSE(after.SameIn(before, kLeft + 58, kTop + 28, 29, 17)) << "the number did not change on screen";
  EXPECT_TRUE(after.SameIn(before, kLeft, kTop + 60, 144, 46)) << "pixels away from the spin box changed";

  Click(95, 42);  // the lower half
  EXPECT_TRUE(demo->WaitForOutputLine("value 120", kPatience)) << demo->Output();
}

TEST_F(DemoWindowTest, TypingAndTheClipboardReachTheEdit) {
  StartDemo();
  // The edit has the focus with its text selected: copy it, type over it, paste it back.
  desktop.Xdotool({"key", "ctrl+c"});
  desktop.Xdotool({"type", "42"});
  EXPECT_TRUE(demo->WaitForOutputLine("value 42", kPatience)) << demo->Output();
  desktop.Xdotool({"key", "BackSpace", "BackSpace", "ctrl+v"});
  EXPECT_TRUE(demo->WaitForOutputLine("value 120", kPatience)) << demo->Output();
}

TEST_F(DemoWindowTest, ADragMovesTheWindowWithThePointer) {
  StartDemo();
  auto drag = At(10, 90);
  drag.insert(drag.end(), {"mousedown", "1"});
  for (int step = 1; step <= 10; ++step)
    drag.insert(drag.end(), {"mousemove_relative", "--", std::to_string(15), std::to_string(step % 2 ? 10 : -4)});
  drag.insert(drag.end(), {"mouseup", "1"});
  desktop.Xdotool(drag);
  // The program takes its time under load: wait for the window to arrive.
  std::optional<e2e::WindowGeometry> geometry;
  const auto end = std::chrono::steady_clock::now() + kPatience;
  do {
    std::this_thread::sleep_for(50ms);
    geometry = desktop.Geometry(window);
  } while (geometry && geometry->left != kLeft + 150 && std::chrono::steady_clock::now() < end);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, kLeft + 150);
  EXPECT_EQ(geometry->top, kTop + 30);
  EXPECT_EQ(geometry->width, 144);

  // After the release the pointer moves alone.
  ASSERT_TRUE(demo->WaitForOutputLine("dropped", kPatience));
  desktop.Xdotool({"mousemove_relative", "--", "40", "40"});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(desktop.Geometry(window)->left, kLeft + 150);
  const auto shot = Shot("demo-dragged");
  EXPECT_EQ(shot.Pixel(kLeft + 150, kTop + 30), kBackground);
  EXPECT_EQ(shot.Pixel(kLeft + 5, kTop + 5), kRoot) << "the old place was not cleared";
}

// The pointer runs ahead of the window twice, with time between for the window to catch up
// (on X11, SDL lets go of its pointer grab when the pointer enters the window): the last move
// and the release come where the window is not, and still reach it.
TEST_F(DemoWindowTest, AReleaseAheadOfTheDraggedWindowEndsTheDrag) {
  StartDemo();
  auto drag = At(10, 90);
  drag.insert(drag.end(), {"mousedown", "1", "mousemove_relative", "--", "200", "0", "sleep", "0.5",
                           "mousemove_relative", "--", "200", "0", "mouseup", "1"});
  desktop.Xdotool(drag);
  EXPECT_TRUE(demo->WaitForOutputLine("dropped", kPatience)) << demo->Output();
  std::optional<e2e::WindowGeometry> geometry;
  const auto end = std::chrono::steady_clock::now() + kPatience;
  do {
    std::this_thread::sleep_for(50ms);
    geometry = desktop.Geometry(window);
  } while (geometry && geometry->left != kLeft + 400 && std::chrono::steady_clock::now() < end);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, kLeft + 400);
  EXPECT_EQ(geometry->top, kTop);
}

TEST_F(DemoWindowTest, ACloseRequestEndsItCleanly) {
  StartDemo();
  ASSERT_TRUE(desktop.RequestClose(window));
  ExpectCleanEnd();
}

TEST_F(DemoWindowTest, TerminationSignalsEndItCleanly) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    StartDemo();
    demo->Signal(signal);
    ExpectCleanEnd();
  }
}

TEST_F(DemoWindowTest, DoingNothingCostsNoProcessorTime) {
  StartDemo();
  std::this_thread::sleep_for(500ms);
  const long before = demo->CpuMilliseconds();
  std::this_thread::sleep_for(2s);
  // A loop that polled would burn far more; this leaves room for a busy machine.
  EXPECT_LT(demo->CpuMilliseconds() - before, 100);
}

TEST(DemoWithoutDisplayTest, SaysNoDisplayWasFoundAndFails) {
  TempFolder folder;
  // A display that surely does not answer, and is nobody else's: a screen that our own server
  // lacks. A number guessed free could be another program's display.
  XvfbDesktop desktop;
  ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
  for (const std::string& display : {std::string(), desktop.Display() + ".9"}) {
    SCOPED_TRACE("DISPLAY=" + display);
    ChildProcess demo({E2E_DEMO, "0", "0"}, With({{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}}),
                      folder.Path("out"), folder.Path("err"));
    const auto status = demo.WaitForExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    const std::string errors = demo.Errors();
    EXPECT_EQ(errors.rfind("e2e_demo: no display found", 0), 0u) << errors;
    EXPECT_NE(errors.find("set DISPLAY"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

}  // namespace
