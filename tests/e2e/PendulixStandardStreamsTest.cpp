// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable started from a shell without some of its standard streams
// (`2>&-`, `1>&-`, `<&-`), and with its stderr in a pipe whose reader has gone: each status line
// it writes costs nothing but the line, the window comes, OFF ends it and the settings are
// written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "support/PendulixE2e.h"
#include "support/SoundServer.h"

namespace {

using e2e::SoundServer;

constexpr auto kWindowPatience = 5s;

class PendulixStandardStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_TRUE(server.Running()) << "the sound server did not start";
  }

  // The program started by a shell with these redirections of its own.
  void StartRedirected(const std::string& redirections) {
    app.SetLauncher({"sh", "-c", "exec \"$0\" " + redirections});
    app.Start(server.Environment());
  }

  // Waits until the program has said `words` on stderr.
  bool WaitUntilSaid(const std::string& words, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (app.Process().Errors().find(words) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  void ExpectOffEndsItWithTheSettingsWritten() {
    app.Click(kOffClick.x, kOffClick.y);
    e2e::ExpectCleanEnd(app, Said::Anything);
    EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "120") << app.Settings();
    EXPECT_EQ(e2e::SettingValue(app.Settings(), "POSITION", "Left"), std::to_string(kCentredLeft)) << app.Settings();
  }

  XvfbDesktop desktop;
  SoundServer server;
  PendulixApp app{desktop, E2E_PENDULIX};
};

struct ClosedStreams {
  const char* name;
  const char* redirections;
  bool serverStartsLater;  // else it is there from the start
};
void PrintTo(const ClosedStreams& c, std::ostream* out) {
  *out << c.redirections << (c.serverStartsLater ? ", the sound server later" : ", the sound server there");
}

class PendulixClosedStreamsTest : public PendulixStandardStreamsTest,
                                  public ::testing::WithParamInterface<ClosedStreams> {};

// A sound server that comes after the program makes it write two status lines: that there is
// no audio output, and then that there is.
TEST_P(PendulixClosedStreamsTest, TheWindowComesAndOffEndsItWithTheSettingsWritten) {
  const ClosedStreams& c = GetParam();
  if (c.serverStartsLater) server.Stop();
  StartRedirected(c.redirections);
  ASSERT_TRUE(app.WaitForWindow(kWindowPatience))
      << "no window within " << kWindowPatience.count() << " s; the program said: " << app.Process().Errors();
  const bool stderrKept = std::string(c.redirections).find("2>&-") == std::string::npos;
  if (c.serverStartsLater) {
    if (stderrKept) {
      EXPECT_TRUE(WaitUntilSaid("no audio output (no sound server answered", kPatience)) << app.Process().Errors();
    }
    ASSERT_TRUE(server.Start()) << "the sound server did not start again";
    if (stderrKept) {
      EXPECT_TRUE(WaitUntilSaid("the sound output is there now", kPatience)) << app.Process().Errors();
    } else {
      std::this_thread::sleep_for(3s);  // the output is looked for about once a second
    }
  }
  ExpectOffEndsItWithTheSettingsWritten();
}

INSTANTIATE_TEST_SUITE_P(
    StreamsAndSoundServers, PendulixClosedStreamsTest,
    ::testing::Values(ClosedStreams{"NoStderr", "2>&-", false}, ClosedStreams{"NoStderrServerLater", "2>&-", true},
                      ClosedStreams{"NoStdout", "1>&-", false}, ClosedStreams{"NoStdoutServerLater", "1>&-", true},
                      ClosedStreams{"NoStdin", "<&-", false}, ClosedStreams{"NoStdinServerLater", "<&-", true},
                      ClosedStreams{"NoneOfThem", "<&- 1>&- 2>&-", false},
                      ClosedStreams{"NoneOfThemServerLater", "<&- 1>&- 2>&-", true}),
    [](const auto& info) { return std::string(info.param.name); });

// `pendulix 2>fifo` whose reader has gone: the line that says the sound output was lost goes
// nowhere, and the program beats on.
TEST_F(PendulixStandardStreamsTest, AStatusLineIntoAPipeThatNobodyReadsCostsOnlyTheLine) {
  const std::string fifo = app.FilePath("stderr-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open until the program has its end of the pipe, which the shell's open waits for;
  // the program itself must not inherit it.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  StartRedirected("2>'" + fifo + "'");
  ASSERT_TRUE(app.WaitForWindow(kPatience)) << "no window";
  close(reader);
  server.Stop();
  const auto status = app.Process().WaitForExit(3s);
  ASSERT_FALSE(status) << "ended by its status line: " << (status->exited ? "status " : "signal ") << status->code;
  ExpectOffEndsItWithTheSettingsWritten();
}

}  // namespace
