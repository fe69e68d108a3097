// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable under an Xvfb of its own, driven with xdotool as a person would:
// the window as it first appears, the lamps over time, PAUSE and the space bar, typing a tempo,
// tapping it with T, dragging with each button, the ways to end it, and a settings file it
// cannot write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "PngWriter.h"
#include "support/PendulixE2e.h"

namespace {

using e2e::Screenshot;
using e2e::Setting;
using e2e::SkinImage;
using skin::kGreenLamp;
using skin::kPauseKey;
using skin::kRedLamp;
// The spin boxes with their buttons: ordinary controls over the skin.
constexpr int kSpinLeft = skin::kTempoBox.left, kSpinTop = skin::kTempoBox.top;
constexpr int kSpinRight = skin::kTempoBox.Right(), kSpinBottom = skin::kBeatsBox.Bottom();

bool Same(const Screenshot& a, const Screenshot& b) { return a.width == b.width && a.height == b.height && a.pixels == b.pixels; }

void WritePicture(const std::string& name, const Screenshot& shot) {
  if (!shot.pixels.empty()) pendulix_tools::WritePng(E2E_PICTURE_DIR "/" + name + ".png", shot.width, shot.height, shot.pixels);
}

// What the two lamps show at one moment.
struct Lamps {
  enum State { kUnlit, kLit, kNeither };
  State green = kNeither;
  State red = kNeither;
  bool operator==(const Lamps&) const = default;
};

class PendulixWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  void StartAndWait(const std::map<std::string, std::string>& environment = {}) {
    window = e2e::StartAndWait(app, environment);
  }

  Lamps LampsNow() const {
    const Screenshot both = app.Capture(kGreenLamp.left, kGreenLamp.top, kGreenLamp.width, kRedLamp.Bottom() + 1 - kGreenLamp.top);
    auto state = [&](int top, const Screenshot& unlit, const Screenshot& lit) {
      Screenshot lamp{kGreenLamp.width, kGreenLamp.height, {}};
      for (int y = 0; y < lamp.height; ++y)
        for (int x = 0; x < lamp.width; ++x) lamp.pixels.push_back(both.Pixel(x, top + y));
      return Same(lamp, lit) ? Lamps::kLit : Same(lamp, unlit) ? Lamps::kUnlit : Lamps::kNeither;
    };
    return Lamps{state(0, greenOff, greenOn), state(kRedLamp.top - kGreenLamp.top, redOff, redOn)};
  }

  // The lamps, looked at every few milliseconds for `duration`.
  std::vector<std::pair<Clock::time_point, Lamps>> WatchLamps(std::chrono::milliseconds duration) const {
    std::vector<std::pair<Clock::time_point, Lamps>> seen;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      seen.emplace_back(Clock::now(), LampsNow());
      std::this_thread::sleep_for(3ms);
    }
    return seen;
  }

  bool GreenLightsWithin(std::chrono::milliseconds timeout) const {
    return app.WaitUntilLit(PendulixApp::Lamp::Green, timeout);
  }

  Screenshot PauseFace() const { return app.Capture(kPauseKey.left, kPauseKey.top, kPauseKey.width, kPauseKey.height); }

  // Waits for the end of the process; how long it took.
  std::chrono::milliseconds ExpectCleanEnd() { return e2e::ExpectCleanEnd(app); }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
  std::string window;
  const Screenshot skin = SkinImage("PENDU");
  const Screenshot greenOff = SkinImage("GREEN_OFF"), greenOn = SkinImage("GREEN_ON");
  const Screenshot redOff = SkinImage("RED_OFF"), redOn = SkinImage("RED_ON");
};

TEST_F(PendulixWindowTest, FirstStartShowsTheSkinCentredWithItsTitle) {
  StartAndWait();
  const auto geometry = desktop.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, kCentredLeft);
  EXPECT_EQ(geometry->top, kCentredTop);
  EXPECT_EQ(geometry->width, kWidth);
  EXPECT_EQ(geometry->height, kHeight);
  EXPECT_EQ(desktop.Title(window), "Pendulix");

  const Screenshot shot = app.Capture(0, 0, kWidth, kHeight);
  WritePicture("pendulix-first-start", shot);
  ASSERT_EQ(shot.pixels.size(), skin.pixels.size());
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool spinBoxes = x >= kSpinLeft && x <= kSpinRight && y >= kSpinTop && y <= kSpinBottom;
      const bool lamps = x >= kGreenLamp.left && x <= kGreenLamp.Right() && y >= kGreenLamp.top && y <= kRedLamp.Bottom();
      if (spinBoxes || lamps) continue;
      if (shot.Pixel(x, y) != skin.Pixel(x, y) && ++differing <= 5)
        ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << shot.Pixel(x, y) << " where the skin has "
                      << skin.Pixel(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  // The spin boxes are drawn over the skin.
  EXPECT_FALSE(shot.SameIn(skin, kSpinLeft, kSpinTop, kSpinRight - kSpinLeft + 1, kSpinBottom - kSpinTop + 1));

  // The picture is copied to the window as it is: no OpenGL driver is loaded for it.
  std::istringstream maps(ReadFile("/proc/" + std::to_string(app.Process().Pid()) + "/maps"));
  std::string openGl;
  for (std::string line; std::getline(maps, line);)
    for (const char* library : {"libGL", "libEGL", "_dri.so", "libLLVM"})
      if (line.find(library) != std::string::npos && openGl.find(library) == std::string::npos)
        openGl += line.substr(line.rfind(' ') + 1) + " ";
  EXPECT_EQ(openGl, "");
}

TEST_F(PendulixWindowTest, TheLampsLightAndGoOutInTimeWithTheBeat) {
  StartAndWait();
  // Tempo 120, four beats: the green lamp lights every half second, the red one on the first
  // beat of each two-second bar.
  const auto seen = WatchLamps(2200ms);
  int greenLit = 0, greenUnlit = 0, redLit = 0, neither = 0;
  for (const auto& [moment, lamps] : seen) {
    greenLit += lamps.green == Lamps::kLit;
    greenUnlit += lamps.green == Lamps::kUnlit;
    redLit += lamps.red == Lamps::kLit;
    neither += lamps.green == Lamps::kNeither || lamps.red == Lamps::kNeither;
    EXPECT_FALSE(lamps.red == Lamps::kLit && lamps.green != Lamps::kLit) << "the red lamp lit alone";
  }
  EXPECT_GT(greenLit, 0);
  EXPECT_GT(greenUnlit, greenLit) << "a lamp is lit for a short part of each beat";
  EXPECT_GT(redLit, 0);
  EXPECT_EQ(neither, 0) << "a lamp showed neither of its images";

  ASSERT_TRUE(GreenLightsWithin(2s));
  WritePicture("pendulix-lamp-lit", app.Capture(0, 0, kWidth, kHeight));
}

// PAUSE clicked and the space bar in the tempo box act alike.
class PendulixPauseTest : public PendulixWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TogglePause() {
    if (GetParam()) {
      app.Click(kPauseClick.x, kPauseClick.y);
    } else {
      app.Key("space");
    }
  }
};

TEST_P(PendulixPauseTest, PauseHoldsTheLampsAndShowsThePauseKeyPressed) {
  StartAndWait();
  ASSERT_TRUE(GreenLightsWithin(2s)) << "not beating";
  TogglePause();
  std::this_thread::sleep_for(300ms);
  WritePicture(GetParam() ? "pendulix-paused-by-click" : "pendulix-paused-by-space", app.Capture(0, 0, kWidth, kHeight));
  EXPECT_TRUE(Same(PauseFace(), SkinImage("PAUSE_DOWN"))) << "PAUSE is not shown pressed";
  const auto paused = WatchLamps(1200ms);
  ASSERT_FALSE(paused.empty());
  for (const auto& [moment, lamps] : paused) ASSERT_EQ(lamps, paused.front().second) << "a lamp changed while paused";

  TogglePause();
  EXPECT_TRUE(GreenLightsWithin(2s)) << "the beat did not go on";
  EXPECT_TRUE(Same(PauseFace(), SkinImage("PAUSE_UP"))) << "PAUSE is still shown pressed";
  app.Process().Signal(SIGTERM);
  ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(ClickAndSpace, PendulixPauseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PauseClicked" : "SpacePressed"; });

// A step of a number box, by its arrows or the Up and Down keys, changes that box alone: the
// other box and its arrows, and the skin around them, are as they were (the lamps flash
// meanwhile). A press on an arrow once drew the whole skin over both boxes.
TEST_F(PendulixWindowTest, ArrowsAndKeysChangeOnlyTheBoxTheyStep) {
  enum class Action { kClickUp, kClickDown, kHoldUp, kUpKey, kDownKey };
  struct Step {
    const char* what;
    int boxTop;  // the tempo box's, or the beats box's
    Action action;
  };
  constexpr int kTempoTop = 26, kBeatsTop = 46, kBoxHeight = 20, kArrowX = 95;
  const Step steps[] = {
      {"a click on the tempo box's up arrow", kTempoTop, Action::kClickUp},
      {"a click on the tempo box's down arrow", kTempoTop, Action::kClickDown},
      {"a held press on the tempo box's up arrow", kTempoTop, Action::kHoldUp},
      {"the Up key in the tempo box", kTempoTop, Action::kUpKey},
      {"a click on the beats box's up arrow", kBeatsTop, Action::kClickUp},
      {"a held press on the beats box's up arrow", kBeatsTop, Action::kHoldUp},
      {"the Down key in the beats box", kBeatsTop, Action::kDownKey},
  };
  const auto changedOutside = [&](const Screenshot& before, const Screenshot& after, int boxTop) {
    if (before.pixels.size() != after.pixels.size()) return std::string("no screenshot");
    int changed = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool box = x >= kSpinLeft && x <= kSpinRight && y >= boxTop && y < boxTop + kBoxHeight;
        const bool lamps = x >= kGreenLamp.left && x <= kGreenLamp.Right() && y >= kGreenLamp.top && y <= kRedLamp.Bottom();
        if (box || lamps || before.Pixel(x, y) == after.Pixel(x, y)) continue;
        if (++changed == 1) first = " first at " + std::to_string(x) + "," + std::to_string(y);
      }
    return changed == 0 ? std::string() : std::to_string(changed) + " pixels changed," + first;
  };
  const auto settled = [&] {
    std::this_thread::sleep_for(300ms);
    return app.Capture(0, 0, kWidth, kHeight);
  };

  StartAndWait();
  int picture = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    app.Click(kSpinLeft + 10, step.boxTop + 10);  // the box has the focus, which a click may move
    const Screenshot before = settled();
    const int arrowY = step.boxTop + (step.action == Action::kClickDown ? 15 : 5);
    switch (step.action) {
      case Action::kClickUp:
      case Action::kClickDown:
      case Action::kHoldUp:
        app.MoveTo(kArrowX, arrowY);
        desktop.Xdotool({"mousedown", "1"});
        if (step.action == Action::kHoldUp) std::this_thread::sleep_for(1s);  // it repeats
        {
          const Screenshot held = settled();
          EXPECT_EQ(changedOutside(before, held, step.boxTop), "") << "while the arrow is held";
          WritePicture("pendulix-step-" + std::to_string(picture) + "-held", held);
        }
        desktop.Xdotool({"mouseup", "1"});
        break;
      case Action::kUpKey:
        app.Key("Up");
        break;
      case Action::kDownKey:
        app.Key("Down");
        break;
    }
    const Screenshot after = settled();
    WritePicture("pendulix-step-" + std::to_string(picture++), after);
    EXPECT_EQ(changedOutside(before, after, step.boxTop), "") << "after the step";
    EXPECT_FALSE(before.SameIn(after, kSpinLeft, step.boxTop, 30, kBoxHeight)) << "the box shows its new value";
  }
  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd();
}

TEST_F(PendulixWindowTest, ATempoTypedAndEnteredSetsTheBeatAndIsWrittenAtOff) {
  StartAndWait();
  // The tempo box has the focus with its text selected.
  app.Type("90");
  app.Key("Return");
  // 60000 / 90 = 666 ms between beats: the green lamp's flashes follow.
  std::vector<Clock::time_point> flashes;
  bool wasLit = true;  // a flash already lit does not count: its start is not seen
  for (const auto& [moment, lamps] : WatchLamps(4000ms)) {
    const bool lit = lamps.green == Lamps::kLit;
    if (lit && !wasLit) flashes.push_back(moment);
    wasLit = lit;
  }
  ASSERT_GE(flashes.size(), 3u);
  std::vector<double> apart;
  for (std::size_t i = 1; i < flashes.size(); ++i)
    apart.push_back(std::chrono::duration<double, std::milli>(flashes[i] - flashes[i - 1]).count());
  std::ranges::sort(apart);
  EXPECT_NEAR(apart[apart.size() / 2], 666, 60) << "the median time between flashes";

  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "90") << app.Settings();
}

// A click into the box puts the caret there; Ctrl+A selects the whole text again, as in every
// desktop edit, so that what is typed replaces it.
TEST_F(PendulixWindowTest, CtrlAInABoxSelectsItsWholeText) {
  StartAndWait();
  app.Click(kSpinLeft + 10, kSpinTop + 10);
  app.Key("ctrl+a");
  app.Type("121");
  app.Key("Return");
  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "121") << app.Settings();
}

TEST_F(PendulixWindowTest, ADragMovesTheWindowAndItsNewPlaceIsWrittenAtExit) {
  StartAndWait();
  app.MoveTo(40, 10);  // above the spin boxes: the drag area
  std::vector<std::string> drag{"mousedown", "1"};
  for (int step = 1; step <= 10; ++step) drag.insert(drag.end(), {"mousemove_relative", "--", "-20", "-12"});
  drag.insert(drag.end(), {"mouseup", "1"});
  desktop.Xdotool(drag);
  const int left = kCentredLeft - 200, top = kCentredTop - 120;
  std::optional<e2e::WindowGeometry> geometry;
  const auto end = Clock::now() + kPatience;
  do {
    std::this_thread::sleep_for(50ms);
    geometry = desktop.Geometry(window);
  } while (geometry && (geometry->left != left || geometry->top != top) && Clock::now() < end);
  ASSERT_TRUE(geometry);
  ASSERT_EQ(geometry->left, left);
  ASSERT_EQ(geometry->top, top);
  EXPECT_EQ(geometry->width, kWidth);

  app.Locate();
  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), std::to_string(left)) << app.Settings();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Top"), std::to_string(top)) << app.Settings();
}

// A drag ends with the release of the button that started it, wherever that happens: the
// pointer jumps off the window's place with the button held (the window follows it), the
// button goes up there, and the pointer then crosses the window's old place without moving it.
class PendulixDragByEachButtonTest : public PendulixWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(PendulixDragByEachButtonTest, ADragEndsWithTheReleaseOfItsButtonWhereverItHappens) {
  app.WriteSettings("[POSITION]\nLeft=300\nTop=200\n");
  StartAndWait();
  const std::string button = std::to_string(GetParam());
  // Pressed at client (40, 10), screen (340, 210); let go at (470, 290), off the old place.
  desktop.Xdotool({"mousemove", "340", "210", "sleep", "0.2", "mousedown", button, "sleep", "0.2", "mousemove", "470",
                   "290", "sleep", "0.3", "mouseup", button, "sleep", "0.3", "mousemove", "350", "215", "sleep", "0.2",
                   "mousemove", "360", "230", "sleep", "0.3"});
  const int left = 300 + 130, top = 200 + 80;
  const auto geometry = desktop.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->left, left);
  EXPECT_EQ(geometry->top, top);

  app.Locate();
  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), std::to_string(left)) << app.Settings();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Top"), std::to_string(top)) << app.Settings();
}

INSTANTIATE_TEST_SUITE_P(LeftMiddleAndRight, PendulixDragByEachButtonTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Button" + std::to_string(info.param); });

// T held down repeats in the window system; only the press is a tap. Taps 400 ms apart then
// give tempo 150.
TEST_F(PendulixWindowTest, HoldingTIsOneTapAndTapsInTimeSetTheTempo) {
  StartAndWait();
  desktop.Xdotool({"keydown", "t", "sleep", "0.8", "keyup", "t", "sleep", "0.3"});
  app.Process().Signal(SIGTERM);
  ExpectCleanEnd();
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "120") << app.Settings();

  StartAndWait();
  desktop.Xdotool({"key", "t", "sleep", "0.4", "key", "t", "sleep", "0.4", "key", "t", "sleep", "0.4", "key", "t",
                   "sleep", "0.3"});
  app.Process().Signal(SIGTERM);
  ExpectCleanEnd();
  const int tempo = std::stoi(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo").value_or("0"));
  EXPECT_NEAR(tempo, 150, 10) << app.Settings();
}

// OFF, Ctrl+Q, SIGTERM and SIGHUP (the terminal it was started from closed) each end the
// program at once, with every setting written, in the order of the first shut-down.
enum class Ending { kOffClicked, kCtrlQ, kSigterm, kSighup };
class PendulixEndTest : public PendulixWindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(PendulixEndTest, EndsWithinASecondWithAllEightKeysWritten) {
  // The time is the program's own: the leak check that this build runs at the end of every
  // process scans all its memory first, which takes long on a busy machine (the other tests
  // that end the program check for leaks).
  StartAndWait({{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
  switch (GetParam()) {
    case Ending::kOffClicked:
      app.Click(kOffClick.x, kOffClick.y);
      break;
    case Ending::kCtrlQ:
      app.Key("ctrl+q");
      break;
    case Ending::kSigterm:
      app.Process().Signal(SIGTERM);
      break;
    case Ending::kSighup:
      app.Process().Signal(SIGHUP);
      break;
  }
  const auto took = ExpectCleanEnd();
  RecordProperty("end_ms", static_cast<int>(took.count()));
  EXPECT_LT(took, 1s);
  const std::vector<Setting> expected{
      {"POSITION", "Left", std::to_string(kCentredLeft)}, {"POSITION", "Top", std::to_string(kCentredTop)},
      {"PENDULIX", "Tempo", "120"},                      {"PENDULIX", "Beats", "4"},
      {"MIDI", "Device", "-1"},                          {"MIDI", "MinorTick", "33"},
      {"MIDI", "MajorTick", "37"},                       {"MIDI", "Velocity", "127"}};
  EXPECT_EQ(e2e::ParseSettings(app.Settings()), expected) << app.Settings();
}

INSTANTIATE_TEST_SUITE_P(OffCtrlQAndSignals, PendulixEndTest,
                         ::testing::Values(Ending::kOffClicked, Ending::kCtrlQ, Ending::kSigterm, Ending::kSighup),
                         [](const auto& info) {
                           switch (info.param) {
                             case Ending::kOffClicked:
                               return "OffClicked";
                             case Ending::kCtrlQ:
                               return "CtrlQ";
                             case Ending::kSigterm:
                               return "Sigterm";
                             case Ending::kSighup:
                               return "Sighup";
                           }
                           return "";
                         });

TEST_F(PendulixWindowTest, AnUnwritableSettingsFileIsReportedInAMessageWindowTwice) {
  const std::string settings = "[PENDULIX]\nTempo=100\n";
  app.WriteSettings(settings);
  ASSERT_EQ(chmod(app.SettingsPath().c_str(), 0444), 0);
  StartAndWait();
  app.Click(kOffClick.x, kOffClick.y);

  // The position's write fails, then the first write of the rest: two messages, one after the
  // other, each closed with Enter.
  for (const char* picture : {"pendulix-unwritable-first", "pendulix-unwritable-second"}) {
    SCOPED_TRACE(picture);
    std::optional<std::string> box;
    const auto end = Clock::now() + kPatience;
    while (!box && Clock::now() < end) {
      std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
      for (std::string id; found >> id;) {
        const auto geometry = desktop.Geometry(id);
        if (id != window && geometry && geometry->width != kWidth) box = id;
      }
      if (!box) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(box) << "no message window; the program said: " << app.Process().Errors();
    std::this_thread::sleep_for(200ms);  // its picture follows its mapping
    WritePicture(picture, desktop.TakeScreenshot());
    EXPECT_FALSE(app.Process().WaitForExit(0ms)) << "ended with the message still up";
    app.Key("Return");
    // Gone before the next one comes.
    const auto gone = Clock::now() + kPatience;
    while (desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}).find(*box) != std::string::npos &&
           Clock::now() < gone)
      std::this_thread::sleep_for(20ms);
    window = *box;  // the next box is another window
  }
  ExpectCleanEnd();
  EXPECT_EQ(app.Settings(), settings) << "the read-only file was changed";
}

}  // namespace
