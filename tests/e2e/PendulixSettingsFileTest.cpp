// The real Pendulix executable and what may be at its settings path: things that are no
// settings file (the window still comes, with the defaults, and OFF still ends it), and a second
// copy of the program ending at the same moment as the first.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "support/PendulixApp.h"

namespace {

using namespace std::chrono_literals;
using e2e::PendulixApp;
using e2e::XvfbDesktop;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 10s;
constexpr int kWidth = 144;
constexpr int kOffClickX = 104, kButtonClickY = 80;
constexpr int kCentredLeft = 440, kCentredTop = 331;

class PendulixSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  // The visible windows of the program's size: its main windows, not its message windows.
  std::vector<std::string> MainWindows() const {
    std::vector<std::string> windows;
    std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
    for (std::string id; found >> id;)
      if (const auto geometry = desktop.Geometry(id); geometry && geometry->width == kWidth) windows.push_back(id);
    return windows;
  }

  // Waits for a message window of `program`, closes it with Enter and waits until it has gone.
  void AnswerMessageWindow(PendulixApp& program) {
    std::optional<std::string> box;
    const auto end = Clock::now() + kPatience;
    while (!box && Clock::now() < end) {
      std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
      for (std::string id; found >> id;)
        if (const auto geometry = desktop.Geometry(id); geometry && geometry->width != kWidth) box = id;
      if (!box) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(box) << "no message window; the program said: " << program.Process().Errors();
    std::this_thread::sleep_for(200ms);  // mapped, then drawn and ready for keys
    program.Key("Return");
    const auto gone = Clock::now() + kPatience;
    while (desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}).find(*box) != std::string::npos &&
           Clock::now() < gone)
      std::this_thread::sleep_for(20ms);
  }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
};

// Before, each of these kept the window away: an open that never returned (the FIFO), memory
// filled until an allocation failed (the endless device), half a minute of reading (the big
// file); and nothing could end the program.
TEST_F(PendulixSettingsFileTest, WhatIsNoSettingsFileGivesTheDefaultsAndOffStillEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
      {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }},
      {"a 200 MB file",
       [](const std::string& path) {
         WriteFile(path, "[POSITION]\nLeft=10\nTop=10\n");
         ASSERT_EQ(truncate(path.c_str(), 200 << 20), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PendulixApp run{desktop, E2E_PENDULIX};
    c.make(run.SettingsPath());
    struct stat before {};
    ASSERT_EQ(lstat(run.SettingsPath().c_str(), &before), 0);

    const auto start = Clock::now();
    run.Start();
    const auto window = run.WaitForWindow(kPatience);
    ASSERT_TRUE(window) << "no window; the program said: " << run.Process().Errors();
    RecordProperty(std::string("window_ms_") + std::to_string(&c - cases),
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    EXPECT_EQ(run.Left(), kCentredLeft) << "not the default place";
    EXPECT_EQ(run.Top(), kCentredTop);

    // Both writes at the end fail as for a read-only file: two messages.
    run.Click(kOffClickX, kButtonClickY);
    AnswerMessageWindow(run);
    AnswerMessageWindow(run);
    const auto status = run.Process().WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << "ended by signal " << status->code;

    struct stat after {};
    ASSERT_EQ(lstat(run.SettingsPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    for (const char* beside : {".lock", ".journal"})
      EXPECT_NE(access((run.SettingsPath() + beside).c_str(), F_OK), 0) << beside << " left behind";
  }
}

// Each copy writes its eight keys at its end, one at a time; ending together, they take turns,
// so the file holds one copy's whole set, not a mix of both. (How the turns keep the keys of
// two writers apart is shown with writers slowed down, in profile_write_batch_test.)
TEST_F(PendulixSettingsFileTest, TwoCopiesEndingTogetherLeaveOneCopysWholeSet) {
  const auto settings = [](int left, int tempo, int beats, int minor, int major, int velocity) {
    return std::vector<e2e::Setting>{
        {"POSITION", "Left", std::to_string(left)}, {"POSITION", "Top", std::to_string(left)},
        {"PENDULIX", "Tempo", std::to_string(tempo)}, {"PENDULIX", "Beats", std::to_string(beats)},
        {"MIDI", "Device", "-1"},                      {"MIDI", "MinorTick", std::to_string(minor)},
        {"MIDI", "MajorTick", std::to_string(major)},  {"MIDI", "Velocity", std::to_string(velocity)}};
  };
  const auto text = [](const std::vector<e2e::Setting>& all) {
    std::string written, section;
    for (const auto& s : all) {
      if (s.section != section) written += "[" + (section = s.section) + "]\n";
      written += s.key + "=" + s.value + "\n";
    }
    return written;
  };
  const auto first = settings(100, 100, 3, 40, 41, 100);
  const auto second = settings(300, 200, 5, 50, 51, 90);

  // Each copy reads its own set at its start.
  app.WriteSettings(text(first));
  app.Start();
  ASSERT_TRUE(app.WaitForWindow(kPatience)) << app.Process().Errors();
  app.WriteSettings(text(second));
  auto environment = desktop.Environment();
  environment["SDL_AUDIODRIVER"] = "dummy";
  environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
  e2e::ChildProcess other({app.Executable()}, environment, app.FilePath("out2"), app.FilePath("err2"));
  const auto end = Clock::now() + kPatience;
  while (MainWindows().size() < 2 && Clock::now() < end) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(MainWindows().size(), 2u) << other.Errors();

  std::this_thread::sleep_for(500ms);  // both placed and beating

  app.Process().Signal(SIGTERM);
  other.Signal(SIGTERM);
  for (e2e::ChildProcess* process : {&app.Process(), &other}) {
    const auto status = process->WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << process->Errors();
  }
  const auto left = e2e::ParseSettings(app.Settings());
  EXPECT_TRUE(left == first || left == second) << app.Settings();
  EXPECT_NE(access((app.SettingsPath() + ".lock").c_str(), F_OK), 0) << "the lock file stays";
}

}  // namespace
