// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows executable as a Windows user meets it, run under wine on an Xvfb of its own (bare,
// and under openbox) from an unpacked folder with its drum kit beside it: its window against
// the Linux program's, the arrows, the keys and PAUSE, the ways to end it with the settings
// written beside the exe, and its clicks heard through a sound server of the test's own (wine's
// PulseAudio driver under the program's WASAPI stream), timed by the first sample out of
// digital silence; and with Link on, inside a network of the test's own, beside LinkHut.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "AudioRecording.h"
#include "PngWriter.h"
#include "support/ChildProcess.h"
#include "support/LinkHutPeer.h"
#include "support/NetworkNamespace.h"
#include "support/PendulixE2e.h"
#include "support/SoundServer.h"

namespace {

using e2e::Screenshot;
using e2e::SoundServer;
using skin::kBeatsBox;
using skin::kTempoBox;
using Lamp = e2e::PendulixApp::Lamp;

// Where the boxes show their digits: drawn with the system's own font (GDI's on Windows,
// FreeType's on Linux), the one part of the window in which the two programs may differ.
constexpr int kTextLeft = kTempoBox.left, kTextRight = kTempoBox.left + 32;
constexpr int kTextTop = kTempoBox.top, kTextBottom = kBeatsBox.Bottom();
// The tempo box's up arrow.
constexpr int kArrowX = 95, kTempoUpY = kTempoBox.top + 5;

bool InText(int x, int y) { return x >= kTextLeft && x <= kTextRight && y >= kTextTop && y <= kTextBottom; }

void WritePicture(const std::string& name, const Screenshot& shot) {
  if (!shot.pixels.empty()) pendulix_tools::WritePng(E2E_PICTURE_DIR "/" + name + ".png", shot.width, shot.height, shot.pixels);
}

e2e::PendulixApp::Windows UnderWine() {
  return {.wineRun = E2E_WINE_RUN, .prefix = E2E_WINE_PREFIX, .besideFiles = {E2E_WINDOWS_DRUM_KIT}, .folder = {}, .windowsPath = {}};
}

// Ends what wine keeps running between programs (its server and the desktop process that
// serves the display), so that the next test's program meets its own display.
// The server is waited for until it is gone: a program started while it still ends would
// meet it and not start.
void EndWine() {
  const std::string command =
      "export WINEPREFIX='" E2E_WINE_PREFIX "'; wineserver -k >/dev/null 2>&1; timeout 10 wineserver -w >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    // Nothing was running.
  }
}

class PendulixWindowsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    if (GetParam()) {
      ASSERT_TRUE(desktop.StartWindowManager()) << "openbox did not start";
    }
  }
  void TearDown() override { EndWine(); }

  Screenshot Window(const PendulixApp& program) const { return program.Capture(0, 0, kWidth, kHeight); }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_WINDOWS_PENDULIX, UnderWine()};
};

std::string WindowManagerName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderOpenbox" : "Bare"; }
INSTANTIATE_TEST_SUITE_P(BareAndUnderAWindowManager, PendulixWindowsTest, ::testing::Bool(), WindowManagerName);

TEST_P(PendulixWindowsTest, ItsWindowIsTheLinuxProgramsOutsideTheDigitsAndOffWritesTheSettingsBesideTheExe) {
  // The Linux program's window first, as the picture to match: on a desktop of its own, since
  // the keyboard's focus goes back to no window at all when its window goes on a bare desktop.
  Screenshot linux;
  {
    XvfbDesktop nativeDesktop;
    ASSERT_TRUE(nativeDesktop.Running()) << "the second Xvfb did not start";
    if (GetParam()) {
      ASSERT_TRUE(nativeDesktop.StartWindowManager()) << "openbox did not start";
    }
    PendulixApp native{nativeDesktop, E2E_PENDULIX};
    e2e::StartAndWait(native);
    std::this_thread::sleep_for(500ms);
    linux = Window(native);
    native.Click(kOffClick.x, kOffClick.y);
    e2e::ExpectCleanEnd(native, Said::Anything);
  }

  const std::string window = e2e::StartAndWait(app);
  ASSERT_NE(window, "");
  const auto geometry = desktop.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, kWidth);
  EXPECT_EQ(geometry->height, kHeight);
  EXPECT_EQ(app.Left(), kCentredLeft);
  EXPECT_EQ(app.Top(), kCentredTop);
  EXPECT_EQ(app.Title(), "Pendulix");

  std::this_thread::sleep_for(500ms);
  const Screenshot windows = Window(app);
  WritePicture(std::string("windows-window-") + (GetParam() ? "openbox" : "bare"), windows);
  WritePicture(std::string("windows-window-linux-") + (GetParam() ? "openbox" : "bare"), linux);
  ASSERT_EQ(windows.pixels.size(), linux.pixels.size());
  int differing = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The lamps flash in time with each program's own beat.
      const bool lamps = x >= skin::kGreenLamp.left && x <= skin::kGreenLamp.Right() && y >= skin::kGreenLamp.top &&
                         y <= skin::kRedLamp.Bottom();
      if (InText(x, y) || lamps || windows.Pixel(x, y) == linux.Pixel(x, y)) continue;
      if (++differing == 1) first = " first at " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(differing, 0) << "pixels unlike the Linux program's outside the digits," << first;
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the beat's lamp";

  // One click on the tempo's up arrow, the space bar twice (a pause and its end), and OFF.
  app.Click(kArrowX, kTempoUpY);
  std::this_thread::sleep_for(300ms);
  app.Key("space");
  std::this_thread::sleep_for(300ms);
  // Paused, the lamps keep the state they had (lit, if the pause came within a flash).
  const bool litWhenPaused = app.Lit(Lamp::Green);
  bool changed = false;
  for (const auto end = Clock::now() + 1500ms; Clock::now() < end && !changed;) {
    changed = app.Lit(Lamp::Green) != litWhenPaused;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(changed) << "the green lamp changed while paused";
  app.Key("space");
  EXPECT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the beat did not come back after the pause";
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
  const std::string settings = app.Settings();
  EXPECT_EQ(e2e::SettingValue(settings, "PENDULIX", "Tempo"), "121") << settings;
  EXPECT_EQ(e2e::SettingValue(settings, "PENDULIX", "Beats"), "4") << settings;
}

// A close request from the window system, and Windows ending the session (wine's
// `wineboot --end-session` sends WM_QUERYENDSESSION and WM_ENDSESSION to every window, as
// Windows does at a sign-out or a shutdown).
TEST_P(PendulixWindowsTest, ACloseRequestAndTheSessionsEndEachEndItWithTheTypedTempoWritten) {
  struct Way {
    const char* what;
    const char* tempo;
    bool sessionEnd;
  };
  for (const Way& way : {Way{"a close request", "96", false}, Way{"the session's end", "97", true}}) {
    SCOPED_TRACE(way.what);
    const std::string window = e2e::StartAndWait(app);
    ASSERT_NE(window, "");
    app.Type(way.tempo);
    app.Key("Return");
    std::this_thread::sleep_for(300ms);
    if (way.sessionEnd) {
      auto environment = desktop.Environment();
      environment["PENDULIX_WINEPREFIX"] = E2E_WINE_PREFIX;
      e2e::ChildProcess ending({E2E_WINE_RUN, "wineboot", "--end-session"}, environment, app.FilePath("end.out"),
                               app.FilePath("end.err"));
      const auto ended = ending.WaitForExit(kPatience);
      ASSERT_TRUE(ended) << "wineboot --end-session did not end";
      EXPECT_TRUE(ended->exited && ended->code == 0) << ending.Errors();
    } else {
      ASSERT_TRUE(desktop.RequestClose(window));
    }
    e2e::ExpectCleanEnd(app, Said::Anything);
    EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), way.tempo) << app.Settings();
  }
}

// Ctrl+C in the console the exe was started from (a program of the console's own starts it and
// gives the console Ctrl+C, as the keys do) ends it as a close request does, the typed tempo
// written beside the exe. Wine 8 sends no Ctrl+Break: its console answers that with an error.
class PendulixWindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }
  void TearDown() override { EndWine(); }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_WINDOWS_PENDULIX, UnderWine()};
};

TEST_F(PendulixWindowsConsoleTest, CtrlCInItsConsoleEndsItWithTheTypedTempoWritten) {
  ASSERT_TRUE(std::filesystem::exists(E2E_WINDOWS_CONSOLE_CTRL_EVENT)) << "the Windows build has no " E2E_WINDOWS_CONSOLE_CTRL_EVENT;
  const std::string ask = app.FilePath("ask");
  app.SetLauncher({E2E_WINE_RUN, E2E_WINDOWS_CONSOLE_CTRL_EVENT, "c", ask});
  app.Start();
  ASSERT_TRUE(app.WaitForWindow(60s)) << app.Process().Errors();
  app.Type("98");
  app.Key("Return");
  std::this_thread::sleep_for(300ms);
  std::ofstream(ask) << "now\n";
  e2e::ExpectCleanEnd(app, Said::Anything);
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "98") << app.Settings();
}

TEST_P(PendulixWindowsTest, ADragMovesTheWindowAndTheNextStartComesUpThere) {
  ASSERT_NE(e2e::StartAndWait(app), "");
  app.MoveTo(kDragPoint.x, kDragPoint.y);
  desktop.Xdotool({"mousedown", "1"});
  for (int step = 1; step <= 10; ++step) {
    desktop.Xdotool({"mousemove", std::to_string(app.Left() + kDragPoint.x - 5 * step),
                     std::to_string(app.Top() + kDragPoint.y - 4 * step)});
    std::this_thread::sleep_for(20ms);
  }
  desktop.Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(300ms);
  const int left = kCentredLeft - 50, top = kCentredTop - 40;
  app.Locate();
  EXPECT_EQ(app.Left(), left);
  EXPECT_EQ(app.Top(), top);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);

  ASSERT_NE(e2e::StartAndWait(app), "");
  EXPECT_EQ(app.Left(), left);
  EXPECT_EQ(app.Top(), top);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
}

// A copy under Program Files, where Windows keeps programs from writing beside themselves, keeps
// each user's settings in %APPDATA%\Pendulix\pendulix.ini, starting from the site's defaults in
// %ProgramData%\Pendulix\pendulix.ini until it exists; a file beside the exe is left alone.
class PendulixWindowsInstalledTest : public ::testing::Test {
 protected:
  static std::filesystem::path DriveC() { return std::filesystem::path(E2E_WINE_PREFIX) / "drive_c"; }
  static std::filesystem::path UserFile() {
    const char* user = std::getenv("USER");
    return DriveC() / "users" / (user && *user ? user : "root") / "AppData/Roaming/Pendulix/pendulix.ini";
  }
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    Clean();
  }
  void TearDown() override {
    EndWine();
    Clean();
  }
  static void Clean() {
    std::filesystem::remove_all(DriveC() / "Program Files/Pendulix");
    std::filesystem::remove_all(DriveC() / "ProgramData/Pendulix");
    std::filesystem::remove_all(UserFile().parent_path());
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  XvfbDesktop desktop;
};

TEST_F(PendulixWindowsInstalledTest, UnderProgramFilesTheUserKeepsTheirSettingsInAppDataFromTheSitesDefaults) {
  const std::filesystem::path installed = DriveC() / "Program Files/Pendulix";
  auto windows = UnderWine();
  windows.folder = installed.string();
  windows.windowsPath = "C:\\Program Files\\Pendulix\\pendulix.exe";
  PendulixApp app{desktop, E2E_WINDOWS_PENDULIX, windows};
  const std::string beside = "[PENDULIX]\r\nTempo=77\r\n";
  Write(installed / "pendulix.ini", beside);
  Write(DriveC() / "ProgramData/Pendulix/pendulix.ini", "[PENDULIX]\r\nTempo=90\r\nBeats=3\r\n");

  ASSERT_NE(e2e::StartAndWait(app), "");
  app.Click(kArrowX, kTempoUpY);
  std::this_thread::sleep_for(300ms);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);

  const std::string settings = Read(UserFile());
  EXPECT_EQ(e2e::SettingValue(settings, "PENDULIX", "Tempo"), "91") << "the site's 90, one step up: " << settings;
  EXPECT_EQ(e2e::SettingValue(settings, "PENDULIX", "Beats"), "3") << settings;
  EXPECT_EQ(Read(installed / "pendulix.ini"), beside) << "the file beside the installed exe";
}

// The clicks, heard: wine's PulseAudio driver plays the program's WASAPI stream to a private
// PulseAudio, which the test records from its sink's monitor.
class PendulixWindowsSoundTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_TRUE(server.Running()) << "the sound server did not start: " << server.Failure();
  }
  void TearDown() override { EndWine(); }

  XvfbDesktop desktop;
  SoundServer server;
  PendulixApp app{desktop, E2E_WINDOWS_PENDULIX, UnderWine()};
};

INSTANTIATE_TEST_SUITE_P(Tempi, PendulixWindowsSoundTest, ::testing::Values(120, 250),
                         [](const ::testing::TestParamInfo<int>& info) { return "Tempo" + std::to_string(info.param); });

TEST_P(PendulixWindowsSoundTest, TheClicksFallExactlyOnTheGridWithEveryFourthAccented) {
  const int tempo = GetParam();
  const double periodMs = 60000.0 / tempo;
  // The Windows kit is FluidR3_GM's, whose side stick (the accent's note) rings for more than a
  // second: sticks and the metronome click fall silent before the next beat even at 250, so
  // that each click can be timed by its first sample out of digital silence.
  app.WriteSettings("[PENDULIX]\nTempo=" + std::to_string(tempo) + "\nBeats=4\n[MIDI]\nMajorTick=31\nMinorTick=33\n");
  const std::string recordingPath = app.FilePath("heard.raw");
  auto recorder = server.Record(recordingPath, SoundServer::kSink);
  // A sink that nobody listened to renders its next two seconds ahead: what plays before then
  // never reaches the recorder.
  std::this_thread::sleep_for(3s);
  ASSERT_NE(e2e::StartAndWait(app, server.Environment()), "");
  std::this_thread::sleep_for(20s);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
  recorder.reset();

  const auto recording = pendulix_tools::ReadRawRecording(recordingPath, server.SampleRate(), SoundServer::kChannels);
  const auto clicks = pendulix_tools::FindClicks(recording);
  const std::size_t expected = static_cast<std::size_t>(18000 / periodMs);
  ASSERT_GE(clicks.size(), expected) << "clicks heard in 20 s at tempo " << tempo;
  // Which clicks sound like the first one, the accented first beat of a bar.
  std::string accents;
  for (std::size_t i = 0; i < clicks.size(); ++i)
    accents += i == 0 || pendulix_tools::Likeness(recording, clicks[0], clicks[i], recording.FramesIn(0.02)) > 0.95 ? 'A' : '-';
  std::string bars;
  for (std::size_t i = 0; i < accents.size(); ++i) bars += i % 4 == 0 ? 'A' : '-';
  EXPECT_EQ(accents, bars) << "every fourth click accented";

  // Each note's sample has its own lead-in before its first sample out of silence (the sticks'
  // lies a quarter of a millisecond after the click's): the grid is timed on the unaccented
  // clicks, each interval a whole number of periods. The first beat sounds as the beat starts,
  // before the window is up: the steady beat is timed from the second click on.
  const auto apart = [&](std::size_t a, std::size_t b) {
    return recording.Milliseconds(static_cast<double>(clicks[b]) - static_cast<double>(clicks[a]));
  };
  std::vector<std::size_t> minor;
  for (std::size_t i = 1; i < clicks.size(); ++i)
    if (accents[i] != 'A') minor.push_back(i);
  ASSERT_GE(minor.size(), 3u);
  std::vector<double> errors;
  std::string intervals;
  double periods = 0;
  for (std::size_t k = 1; k < minor.size(); ++k) {
    const double interval = apart(minor[k - 1], minor[k]);
    const double whole = std::max(1.0, std::round(interval / periodMs));
    periods += whole;
    errors.push_back(std::abs(interval - whole * periodMs));
    intervals += std::to_string(interval).substr(0, 7) + " ";
  }
  const double p99 = pendulix_tools::Percentile(errors, 0.99);
  const double meanError = apart(minor.front(), minor.back()) / periods - periodMs;
  std::printf("Windows exe under wine, tempo %d: p99 |interval - periods| %.3f ms, mean - period %+.4f ms over %zu clicks\n",
              tempo, p99, meanError, clicks.size());
  EXPECT_LE(p99, 0.1) << intervals;
  EXPECT_NEAR(meanError, 0, 0.01) << intervals;
}

// With Link on, inside a network namespace of the test's own (never the machine's network).
// Wine makes a Windows program's sockets in its wineserver, not in the program: a program run in
// the namespace beside a server started outside it would announce itself on the machine's
// network. The wine processes the program starts (its services, and the driver that lists the
// network interfaces) are its children, on its network. So the test ends any server of the
// prefix, starts one inside the namespace, and only then the program, inside it too; a second
// server of the prefix would end at once, finding it held.
class PendulixWindowsLinkTest : public ::testing::Test {
 protected:
  static constexpr auto kLinkPatience = 30s;  // wine's start, then Link's peers finding each other

  static std::string Joined(std::size_t peers) {
    return std::string("Pendulix \u2014 Link, ") + std::to_string(peers) + (peers == 1 ? " peer" : " peers");
  }

  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_EQ(network.Failure(), "");
    EndWine();
    if (!std::filesystem::exists(E2E_WINE_PREFIX "/.made")) {
      // Made on first use by the launcher, inside the namespace as well; its server then ended.
      int status = -1;
      network.Run({"env", "PENDULIX_WINEPREFIX=" E2E_WINE_PREFIX, E2E_WINE_RUN, "wineboot"}, &status);
      ASSERT_EQ(status, 0) << "the wine prefix could not be made";
      EndWine();
    }
    server = std::make_unique<e2e::ChildProcess>(
        network.Inside({"wineserver", "--foreground", "--persistent"}), std::map<std::string, std::string>{{"WINEPREFIX", E2E_WINE_PREFIX}},
        app.FilePath("wineserver.out"), app.FilePath("wineserver.err"));
    ASSERT_FALSE(server->WaitForExit(1s)) << "the wine server ended: " << server->Errors();
    struct stat inside {}, ours {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(server->Pid()) + "/ns/net").c_str(), &ours), 0);
    ASSERT_EQ(stat(("/run/netns/" + network.Name()).c_str(), &inside), 0);
    ASSERT_EQ(ours.st_ino, inside.st_ino) << "the wine server is not on the test's network";
  }
  void TearDown() override { EndWine(); }

  using Click = pendulix_tools::HeardClick;
  static std::vector<Click> ClicksOf(const pendulix_tools::Recording& side) { return pendulix_tools::HeardClicks(side); }

  XvfbDesktop desktop;
  e2e::NetworkNamespace network;
  PendulixApp app{desktop, E2E_WINDOWS_PENDULIX, UnderWine()};
  std::unique_ptr<e2e::ChildProcess> server;
};

TEST_F(PendulixWindowsLinkTest, ItJoinsLinkHutsSessionFollowsItsTempoAndLinkHutShowsATempoTypedInIt) {
  using HutState = e2e::LinkHutPeer::State;
  e2e::LinkHutPeer hut(network);
  ASSERT_EQ(hut.Failure(), "");
  hut.Type('a');
  ASSERT_TRUE(hut.WaitUntil([](const HutState& s) { return s.enabled; }, kLinkPatience));
  // Of two sessions that meet, Link keeps the one that began more than half a second before
  // the other: LinkHut's, begun well before wine has started the program.
  std::this_thread::sleep_for(1500ms);

  app.WriteSettings("[PENDULIX]\nTempo=100\n[LINK]\nEnabled=1\n");
  app.WrapLauncher(network.Inside({}));
  app.Start();
  ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(1))) << "not joined; the program said: " << app.Process().Errors();
  const auto joined = hut.WaitUntil([](const HutState& s) { return s.peers == 1; }, kLinkPatience);
  ASSERT_TRUE(joined) << "LinkHut sees no peer";
  EXPECT_DOUBLE_EQ(joined->tempo, 120) << "joining took the session's tempo, and left it alone";
  const std::string sockets = network.Run({"ss", "-uanp"});
  EXPECT_NE(sockets.find("\"pendulix.exe\""), std::string::npos) << "Link's sockets are not on the test's network: " << sockets;

  // The tempo box has the focus, its text selected.
  app.Type("140");
  app.Key("Return");
  EXPECT_TRUE(hut.WaitUntil([](const HutState& s) { return std::abs(s.tempo - 140) < 0.01; }, 5s))
      << "LinkHut shows " << (hut.Shown() ? hut.Shown()->tempo : 0);

  hut.Type('w');
  ASSERT_TRUE(hut.WaitUntil([](const HutState& s) { return std::abs(s.tempo - 139) < 0.01; }, 5s));
  std::this_thread::sleep_for(1s);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
  const std::string settings = app.Settings();
  EXPECT_EQ(e2e::SettingValue(settings, "PENDULIX", "Tempo"), "139") << "the box followed within a second: " << settings;
  EXPECT_EQ(e2e::SettingValue(settings, "LINK", "Enabled"), "1") << settings;
  EXPECT_TRUE(hut.WaitUntil([](const HutState& s) { return s.peers == 0; }, kLinkPatience)) << "LinkHut still sees it";
}

// The exe and the Linux program, Link on in both, heard through one private PulseAudio, each on
// a side of its own: once the exe has joined, their clicks are heard together, the accents on the
// same beats. The Linux program asks the server how late what it writes is heard; the exe places
// its clicks by wine's IAudioClock, which counts what wine has handed to PulseAudio, not what is
// heard: the server's own latency is left out, and the two land a millisecond or two apart,
// earlier or later from one run to the next.
TEST_F(PendulixWindowsLinkTest, ItAndTheLinuxProgramBesideItClickTogether) {
  e2e::SoundServer server(e2e::SoundServer::Sides::Apart);
  ASSERT_TRUE(server.Running()) << "the sound server did not start: " << server.Failure();
  PendulixApp native(desktop, E2E_PENDULIX);
  const std::string path = app.FilePath("heard.raw");
  auto recorder = server.Record(path);
  std::this_thread::sleep_for(3s);  // the sink renders ahead until someone listens closely

  native.WriteSettings("[PENDULIX]\nTempo=100\nBeats=4\n[LINK]\nEnabled=1\n");
  native.SetLauncher(network.Inside({}));
  native.Start(server.Environment("right"));
  // Notes of the Windows kit that fall silent before the next beat, each click timed by its
  // first sample out of silence.
  app.WriteSettings("[PENDULIX]\nTempo=137\nBeats=4\n[LINK]\nEnabled=1\n[MIDI]\nMajorTick=31\nMinorTick=33\n");
  app.WrapLauncher(network.Inside({}));
  app.Start(server.Environment("left"));
  ASSERT_TRUE(native.WaitForWindow(kLinkPatience, Joined(1))) << native.Process().Errors();
  ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(1))) << app.Process().Errors();
  std::this_thread::sleep_for(12s);
  app.Click(kOffClick.x, kOffClick.y);
  e2e::ExpectCleanEnd(app, Said::Anything);
  native.Process().Signal(SIGTERM);
  const auto nativeEnd = native.Process().WaitForExit(kLinkPatience);
  ASSERT_TRUE(nativeEnd && nativeEnd->exited && nativeEnd->code == 0) << native.Process().Errors();
  recorder.reset();

  const auto heard = pendulix_tools::ReadRawRecording(path, server.SampleRate(), e2e::SoundServer::kChannels);
  const auto windows = ClicksOf(pendulix_tools::ChannelOf(heard, 0));
  const auto linux = ClicksOf(pendulix_tools::ChannelOf(heard, 1));
  ASSERT_GE(windows.size(), 10u);
  ASSERT_GE(linux.size(), 10u);
  const auto pattern = [](const std::vector<Click>& clicks) {
    std::string text;
    for (const Click& click : clicks) text += click.accent ? 'A' : '-';
    return text;
  };
  SCOPED_TRACE("the exe's accents " + pattern(windows) + ", the Linux program's " + pattern(linux));
  // The exe's first click comes before it has joined.
  const double settled = windows.front().seconds + 3.0;
  std::size_t compared = 0, accents = 0;
  double worst = 0, sum = 0;
  for (const Click& click : windows) {
    // The last clicks may be cut short as the two end, one before the other.
    if (click.seconds < settled || click.seconds > std::min(windows.back().seconds, linux.back().seconds) - 0.5) continue;
    const Click* nearest = &linux.front();
    for (const Click& other : linux)
      if (std::abs(other.seconds - click.seconds) < std::abs(nearest->seconds - click.seconds)) nearest = &other;
    const double late = (click.seconds - nearest->seconds) * 1000;
    worst = std::max(worst, std::abs(late));
    sum += late;
    EXPECT_LE(std::abs(late), 5.0) << "a click of the exe at " << click.seconds << " s";
    EXPECT_EQ(click.accent, nearest->accent) << "at " << click.seconds << " s";
    ++compared;
    accents += click.accent ? 1 : 0;
  }
  ASSERT_GE(compared, 8u);
  EXPECT_GE(accents, 2u) << "every fourth click is an accent";
  std::printf("the exe's clicks %+.3f ms after the Linux program's on average, at most %.3f ms apart, over %zu clicks\n",
              sum / static_cast<double>(compared), worst, compared);
}

}  // namespace
