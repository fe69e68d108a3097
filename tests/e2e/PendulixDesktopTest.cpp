// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable on a desktop as users have one: a window manager that moves the
// window, a saved place from another screen, a request to end while a message box is up, the
// display going away, an installation run by an ordinary user and by root, and the command
// line.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/PendulixE2e.h"

namespace {

using e2e::ExpectCleanEnd;
using e2e::WaitForEnd;

// Processes and threads that the user nobody may have: the program's window comes, its beat
// thread does not.
constexpr rlim_t kThreadsForTheWindowAlone = 4;

class PendulixDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  void StartAndWait(PendulixApp& which, const std::map<std::string, std::string>& environment = {},
                    std::optional<e2e::User> user = std::nullopt) {
    window = e2e::StartAndWait(which, environment, user);
  }

  // Waits for a message box: a window of the program's with its file name as title (the main
  // window's is "Pendulix").
  std::optional<std::string> WaitForMessageBox() const {
    const auto end = Clock::now() + kPatience;
    for (;;) {
      std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
      for (std::string id; found >> id;)
        if (id != window && desktop.Title(id) == "pendulix") return id;
      if (Clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
  }

  // Waits until the window stands at the place.
  bool WaitForPlace(int left, int top) const {
    const auto end = Clock::now() + kPatience;
    for (;;) {
      const auto geometry = desktop.Geometry(window);
      if (geometry && geometry->left == left && geometry->top == top) return true;
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
  }

  // A drag by the window's own drag area, by (dx, dy) in ten steps.
  void Drag(PendulixApp& which, int dx, int dy) const {
    which.MoveTo(kDragPoint.x, kDragPoint.y);
    std::vector<std::string> drag{"mousedown", "1"};
    for (int step = 1; step <= 10; ++step)
      drag.insert(drag.end(), {"mousemove_relative", "--", std::to_string(dx / 10), std::to_string(dy / 10)});
    drag.insert(drag.end(), {"mouseup", "1"});
    desktop.Xdotool(drag);
  }

  std::string Setting(PendulixApp& which, const std::string& section, const std::string& key) const {
    return e2e::SettingValue(which.Settings(), section, key).value_or("<missing>");
  }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
  std::string window;
};

// The window manager moves the window: on request (as when it places a window) and when the
// user Alt-drags it. The Alt-drag starts on OFF, which the program would not take as a drag.
class PendulixUnderAWindowManagerTest : public PendulixDesktopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PendulixUnderAWindowManagerTest, AMoveByTheWindowSystemIsFollowedByOffAndTheSavedPlace) {
  ASSERT_TRUE(desktop.StartWindowManager()) << "openbox did not start";
  StartAndWait(app);
  ASSERT_TRUE(WaitForPlace(kCentredLeft, kCentredTop)) << "not at the place asked for";
  // Docks find the window's desktop entry, and so its icon, by the window's class.
  std::ifstream entry(E2E_PROJECT_DIR "/packaging/org.pendulix.pendulix.desktop");
  std::string line, startupClass;
  while (std::getline(entry, line))
    if (line.starts_with("StartupWMClass=")) startupClass = line.substr(line.find('=') + 1);
  EXPECT_EQ(desktop.Property(window, "WM_CLASS"),
            "WM_CLASS(STRING) = \"" + startupClass + "\", \"" + startupClass + "\"\n");

  const int left = 100, top = 150;
  if (GetParam()) {
    desktop.AltDrag(kCentredLeft + kOffClick.x, kCentredTop + kOffClick.y, left + kOffClick.x, top + kOffClick.y);
  } else {
    desktop.Xdotool({"windowmove", window, std::to_string(left), std::to_string(top)});
  }
  ASSERT_TRUE(WaitForPlace(left, top)) << "the window manager did not move the window";

  app.Locate();
  app.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd(app);
  EXPECT_EQ(Setting(app, "POSITION", "Left"), std::to_string(left)) << app.Settings();
  EXPECT_EQ(Setting(app, "POSITION", "Top"), std::to_string(top));
}

INSTANTIATE_TEST_SUITE_P(OnRequestAndByAltDrag, PendulixUnderAWindowManagerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AltDrag" : "MoveRequest"; });

TEST_F(PendulixDesktopTest, ASavedPlaceFarOffTheScreenComesUpCentred) {
  app.WriteSettings("[POSITION]\nLeft=5000\nTop=4000\n");
  StartAndWait(app);
  EXPECT_TRUE(WaitForPlace(kCentredLeft, kCentredTop));
  app.Process().Signal(SIGTERM);
  ExpectCleanEnd(app);
  EXPECT_EQ(Setting(app, "POSITION", "Left"), std::to_string(kCentredLeft));
}

// A desktop's logout sends SIGTERM; Ctrl+C in a terminal, SIGINT; the terminal closing, SIGHUP.
// The message box that OFF brought up counts as answered, and the second one goes to stderr.
class PendulixSignalWhileAMessageIsUpTest : public PendulixDesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(PendulixSignalWhileAMessageIsUpTest, EndsTheProgramWithinSeconds) {
  const std::string settings = "[PENDULIX]\nTempo=100\n";
  app.WriteSettings(settings);
  ASSERT_EQ(chmod(app.SettingsPath().c_str(), 0444), 0);
  // Timed without the leak check, which takes long on a busy machine.
  StartAndWait(app, {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
  app.Click(kOffClick.x, kOffClick.y);
  ASSERT_TRUE(WaitForMessageBox()) << "no message box; the program said: " << app.Process().Errors();

  app.Process().Signal(GetParam());
  const auto end = WaitForEnd(app);
  ASSERT_TRUE(end);
  RecordProperty("end_ms", static_cast<int>(end->took.count()));
  EXPECT_LT(end->took, 3s);
  EXPECT_TRUE(end->status.exited && end->status.code == 0) << end->status.code;
  EXPECT_EQ(app.Process().Errors(), "pendulix: Unable to write to " + app.SettingsPath() + ".\n");
  EXPECT_EQ(app.Settings(), settings);
}

INSTANTIATE_TEST_SUITE_P(SigtermSigintAndSighup, PendulixSignalWhileAMessageIsUpTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                           return info.param == SIGTERM ? "Sigterm" : info.param == SIGINT ? "Sigint" : "Sighup";
                         });

TEST_F(PendulixDesktopTest, TheDisplayGoingAwayLeavesAJustTypedTempoSaved) {
  StartAndWait(app);
  app.Type("90");  // typed, not committed with Enter
  std::this_thread::sleep_for(300ms);
  desktop.StopServer();
  const auto end = WaitForEnd(app);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->status.exited && end->status.code == 1)
      << (end->status.exited ? "status " : "signal ") << end->status.code;
  const std::string errors = app.Process().Errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("display " + desktop.Display()), std::string::npos) << errors;
  EXPECT_EQ(Setting(app, "PENDULIX", "Tempo"), "90") << app.Settings();
}

// An .xinitrc that starts the program before `exec openbox`: the window manager, coming up
// after the window, leaves it without a frame.
TEST_F(PendulixDesktopTest, StartedBeforeTheWindowManagerTheWindowStaysBorderless) {
  StartAndWait(app);
  ASSERT_TRUE(desktop.StartWindowManager()) << "openbox did not start";
  std::string extents;
  const auto end = Clock::now() + kPatience;
  while ((extents = desktop.Property(window, "_NET_FRAME_EXTENTS")).find("CARDINAL") == std::string::npos &&
         Clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(extents, "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0\n") << "the window manager framed it";
  EXPECT_TRUE(WaitForPlace(kCentredLeft, kCentredTop));
  app.Process().Signal(SIGTERM);
  ExpectCleanEnd(app);
}

// The beat thread cannot be made (the user's limit on processes is reached): the error is shown
// as the program starts. A request to end while it is up ends the program, settings written.
TEST_F(PendulixDesktopTest, ARequestToEndWhileAStartUpErrorIsUpEndsTheProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as nobody: the limit does not bind root";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to run the program as";
  const std::string folder = app.SettingsPath().substr(0, app.SettingsPath().rfind('/'));
  ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  // The program runs with the test's limits; they do not bind the test itself, which is root.
  // Only the soft limit: root may lack the right to raise a hard limit again.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NPROC, &saved), 0);
  const rlimit few{kThreadsForTheWindowAlone, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NPROC, &few), 0);
  // No leak check at the end: it needs a thread of its own.
  app.Start({{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}}, e2e::User{nobody->pw_uid, nobody->pw_gid});
  ASSERT_EQ(setrlimit(RLIMIT_NPROC, &saved), 0);
  ASSERT_TRUE(WaitForMessageBox()) << "no message box; the program said: " << app.Process().Errors();

  app.Process().Signal(SIGTERM);
  const auto end = WaitForEnd(app);
  ASSERT_TRUE(end) << "the program ran on";
  EXPECT_TRUE(end->status.exited && end->status.code == 0) << end->status.code;
  EXPECT_EQ(Setting(app, "PENDULIX", "Tempo"), "120") << app.Settings();
  EXPECT_EQ(Setting(app, "MIDI", "Velocity"), "127") << app.Settings();
}

// `cmake --install` into a prefix.
std::string Install(const TempFolder& place) {
  const std::string prefix = place.Path("prefix");
  int status = -1;
  e2e::RunTool({E2E_CMAKE, "--install", E2E_BUILD_DIR, "--prefix", prefix}, {}, &status);
  EXPECT_EQ(status, 0) << "cmake --install failed";
  return prefix;
}

// What stands beside the installed executable: nothing, a file the user cannot read, or one the
// user could write in a folder they cannot. None of it is the user's settings file.
enum class Beside { kNothing, kUnreadable, kWritable };

class PendulixInstalledTest : public PendulixDesktopTest, public ::testing::WithParamInterface<Beside> {};

// Installed where the user cannot write, run by an ordinary user: as root the test runs it as
// nobody, otherwise as itself with the program's folder made read-only.
TEST_P(PendulixInstalledTest, InstalledSystemWideTheUserKeepsTheirSettingsInTheirOwnFolder) {
  TempFolder place;
  const std::string prefix = Install(place);
  const std::string besideFile = prefix + "/bin/pendulix.ini";
  const std::string besideText = "[PENDULIX]\nTempo=200\n";
  if (GetParam() != Beside::kNothing) {
    WriteFile(besideFile, besideText);
    ASSERT_EQ(chmod(besideFile.c_str(), GetParam() == Beside::kUnreadable ? 0600 : 0666), 0);
  }
  ASSERT_EQ(chmod((prefix + "/bin").c_str(), 0555), 0);
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);

  std::optional<e2e::User> user;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
      GTEST_SKIP() << "running as root, and there is no user nobody to run the program as";
    }
    user = e2e::User{nobody->pw_uid, nobody->pw_gid};
  } else if (GetParam() == Beside::kUnreadable) {
    GTEST_SKIP() << "a file the test makes is its own to read";
  }
  const std::string home = place.Path("home");
  std::filesystem::create_directory(home);
  if (user) {
    ASSERT_EQ(chown(home.c_str(), user->uid, user->gid), 0);
  }
  const std::string usersFile = home + "/.config/pendulix/pendulix.ini";
  // The leak check's suppressions, where the user can read them: the checkout may be private.
  const std::string suppressions = place.Path("lsan.supp");
  std::filesystem::copy_file(E2E_PROJECT_DIR "/tests/e2e/lsan.supp", suppressions);
  const std::map<std::string, std::string> environment{
      {"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", place.Path("no-site")},
      {"LSAN_OPTIONS", "suppressions=" + suppressions + ":print_suppressions=0"}};

  PendulixApp first(desktop, prefix + "/bin/pendulix", PendulixApp::Installed{});
  StartAndWait(first, environment, user);
  first.Type("90");
  first.Key("Return");
  Drag(first, -200, -100);
  ASSERT_TRUE(WaitForPlace(kCentredLeft - 200, kCentredTop - 100));
  first.Locate();
  first.Click(kOffClick.x, kOffClick.y);
  ExpectCleanEnd(first);
  if (GetParam() == Beside::kNothing) {
    EXPECT_FALSE(std::filesystem::exists(besideFile));
  } else {
    EXPECT_EQ(ReadFile(besideFile), besideText) << "the file beside the program changed";
  }
  ASSERT_TRUE(std::filesystem::exists(usersFile));
  EXPECT_EQ(e2e::SettingValue(ReadFile(usersFile), "PENDULIX", "Tempo"), "90") << ReadFile(usersFile);
  struct stat written {};
  ASSERT_EQ(stat(usersFile.c_str(), &written), 0);
  EXPECT_EQ(written.st_uid, geteuid() == 0 ? user->uid : geteuid()) << "written by the user who ran it";

  // The next start finds the settings: the window where it was left, the tempo kept.
  PendulixApp second(desktop, prefix + "/bin/pendulix", PendulixApp::Installed{});
  StartAndWait(second, environment, user);
  EXPECT_TRUE(WaitForPlace(kCentredLeft - 200, kCentredTop - 100));
  second.Process().Signal(SIGTERM);
  ExpectCleanEnd(second);
  EXPECT_EQ(e2e::SettingValue(ReadFile(usersFile), "PENDULIX", "Tempo"), "90") << ReadFile(usersFile);
}

INSTANTIATE_TEST_SUITE_P(WhatIsBesideTheExecutable, PendulixInstalledTest,
                         ::testing::Values(Beside::kNothing, Beside::kUnreadable, Beside::kWritable),
                         [](const auto& info) {
                           switch (info.param) {
                             case Beside::kNothing: return "Nothing";
                             case Beside::kUnreadable: return "AFileTheUserCannotRead";
                             case Beside::kWritable: return "AFileTheUserMayWrite";
                           }
                           return "";
                         });

// Installed in a prefix its user may write (cmake --install --prefix ~/.local, or root's
// /usr): still each user's own file, starting from the site's defaults, and nothing beside the
// executable. Then a user's folder that cannot be made: the message names the user's file.
TEST_F(PendulixDesktopTest, AnInstalledCopyRunWhereItsUserMayWriteKeepsTheSettingsInTheUsersFolder) {
  TempFolder place;
  const std::string prefix = Install(place);
  const std::string home = place.Path("home");
  const std::string site = place.Path("site");
  std::filesystem::create_directories(site + "/pendulix");
  WriteFile(site + "/pendulix/pendulix.ini", "; the site's\n[PENDULIX]\nTempo=100\n");
  std::filesystem::create_directories(home);
  const std::string usersFile = home + "/.config/pendulix/pendulix.ini";
  std::map<std::string, std::string> environment{
      {"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", "/nowhere:" + site}};

  PendulixApp run(desktop, prefix + "/bin/pendulix", PendulixApp::Installed{});
  {
    TempFolder output;
    e2e::ChildProcess help({run.Executable(), "--help"}, environment, output.Path("out"), output.Path("err"));
    ASSERT_TRUE(help.WaitForExit(kPatience));
    // A path that would make its line wider than a terminal goes on a line of its own.
    std::string text = help.Output();
    for (std::size_t at; (at = text.find("\n  /")) != std::string::npos;) text.replace(at, 3, " ");
    EXPECT_NE(text.find("Settings file: " + usersFile +
                        "\n  Not written yet; until it is, the starting values come from " + site +
                        "/pendulix/pendulix.ini\n"),
              std::string::npos)
        << help.Output();
  }
  StartAndWait(run, environment);
  run.Process().Signal(SIGTERM);
  ExpectCleanEnd(run);
  EXPECT_FALSE(std::filesystem::exists(prefix + "/bin/pendulix.ini"));
  const std::string written = ReadFile(usersFile);
  EXPECT_TRUE(written.starts_with("; the site's\n[PENDULIX]\nTempo=100\n")) << written;
  struct stat status {};
  ASSERT_EQ(stat(usersFile.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, geteuid());

  // A file where the user's configuration folder should be: nothing can be written there.
  const std::string otherHome = place.Path("other-home");
  std::filesystem::create_directories(otherHome);
  WriteFile(otherHome + "/.config", "not a folder\n");
  environment["HOME"] = otherHome;
  PendulixApp failing(desktop, prefix + "/bin/pendulix", PendulixApp::Installed{});
  StartAndWait(failing, environment);
  failing.Process().Signal(SIGTERM);
  const auto end = WaitForEnd(failing);
  ASSERT_TRUE(end);
  // (The sound server's client library has its own word on the folder.)
  const std::string message = "pendulix: Unable to write to " + otherHome + "/.config/pendulix/pendulix.ini.\n";
  EXPECT_NE(failing.Process().Errors().find(message + message), std::string::npos) << failing.Process().Errors();
  EXPECT_FALSE(std::filesystem::exists(prefix + "/bin/pendulix.ini"));
}

// Without a display, as in a terminal of a remote login.
TEST_F(PendulixDesktopTest, HelpVersionPortsAndAWrongOptionAnswerWithoutADisplay) {
  struct Case {
    std::string argument;
    int status;
    std::vector<std::string> output;  // lines that the standard output holds
    std::string errors;
  };
  const std::vector<std::string> help{"Usage: pendulix [OPTION]",
                                      "Settings file: " + app.SettingsPath(),
                                      "  [PENDULIX]  Tempo       beats a minute, 8..250 (120)",
                                      "  OFF, or Ctrl+Q               end, saving every setting",
                                      "  SIGHUP (terminal closed)     second one while it ends ends it at once",
                                      "The full manual: man pendulix",
                                      "Report bugs to: maintainers@pendulix.invalid"};
  const std::vector<std::string> version{
      "pendulix " E2E_VERSION, "Copyright (C) 2026 The Pendulix developers",
      "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law."};
  const Case cases[] = {
      {"--help", 0, help, ""},
      {"-h", 0, help, ""},
      {"--version", 0, version, ""},
      {"-V", 0, version, ""},
      // This machine has no ALSA sequencer: the built-in synthesizer alone.
      {"--list-ports", 0, {"-1  built-in synthesizer"}, ""},
      {"--tempo=90", 2, {}, "pendulix: unknown option '--tempo=90'\nTry 'pendulix --help'.\n"},
      {"-x", 2, {}, "pendulix: unknown option '-x'\nTry 'pendulix --help'.\n"},
      {"90", 2, {}, "pendulix: unexpected argument '90'\nTry 'pendulix --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TempFolder output;
    e2e::ChildProcess run({app.Executable(), c.argument}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                          output.Path("out"), output.Path("err"));
    const auto status = run.WaitForExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.status);
    std::istringstream lines(run.Output());
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) found.push_back(line);
    for (const std::string& expected : c.output)
      EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end())
          << "no line: " << expected << "\n" << run.Output();
    if (c.output.empty()) {
      EXPECT_EQ(run.Output(), "");
    }
    if (c.output == version) {
      EXPECT_EQ(found, c.output) << "the version, the copyright, the licence and the warranty, nothing more";
    }
    for (const std::string& line : found) EXPECT_LE(line.size(), 80u) << "wider than a terminal: " << line;
    EXPECT_EQ(run.Errors(), c.errors);
  }
}

// What could not be written out is a failure, not a success: a full disk (/dev/full).
TEST_F(PendulixDesktopTest, AnOutputThatCannotBeWrittenEndsWithStatusOne) {
  for (const char* argument : {"--help", "--version", "--list-ports"}) {
    SCOPED_TRACE(argument);
    TempFolder output;
    e2e::ChildProcess run({app.Executable(), argument}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "/dev/full",
                          output.Path("err"));
    const auto status = run.WaitForExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(run.Errors(), "pendulix: write error: No space left on device\n");
  }
}

}  // namespace
