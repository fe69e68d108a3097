// SPDX-License-Identifier: GPL-3.0-or-later
// os's Windows platform beside the files: the clock, thread priorities and punctual waits, the
// configuration folders, other processes, and a copy of this program started from a folder beyond ASCII
// with arguments beyond ASCII, without standard streams or with them redirected.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformClock.h"
#include "PlatformFolders.h"
#include "PlatformProcess.h"
#include "PlatformThreads.h"
#include "os/StandardStreams.h"
#include "support/TempFolder.h"
#include "support/win32/ChildPrograms.h"
#include "win32/WideText.h"

namespace {

using namespace std::chrono_literals;
using os::win32::Narrow;
using os::win32::Widen;
using pendulix_tests::Environment;
using pendulix_tests::RunWithStreams;
using pendulix_tests::ThisProgram;

// The arguments a copy of this program is started with, after its test filter.
const std::vector<std::string> kArguments = {"a b", "\xC3\xBCnic\xC3\xB8" "de \xE2\x98\x83", "say \"hi\"", "",
                                             "C:\\trailing\\"};
constexpr wchar_t kCommandLineTail[] = L"\"a b\" \"\u00FCnic\u00F8de \u2603\" \"say \\\"hi\\\"\" \"\" C:\\trailing\\";

struct CopyRun {
  int status = -1;
  std::string output;  // what it wrote to its standard output
};

// Runs this program's copy at `executable` on `filter`, its output kept in a file beside it.
CopyRun RunCopy(const std::wstring& executable, const std::wstring& filter, const std::wstring& tail,
            HANDLE standardError = INVALID_HANDLE_VALUE) {
  const std::wstring outputPath = executable + L".out";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                              CREATE_ALWAYS, 0, nullptr);
  const std::wstring commandLine = L"\"" + executable + L"\" --gtest_filter=" + filter + L" " + tail;
  CopyRun run;
  run.status = RunWithStreams(executable.c_str(), commandLine, output, standardError, CREATE_NO_WINDOW);
  CloseHandle(output);
  run.output = ReadFile(Narrow(outputPath));
  DeleteFileW(outputPath.c_str());
  return run;
}

TEST(Win32Clock, CountsNanosecondsOnAtTheSteadyClocksPace) {
  const auto steadyBefore = std::chrono::steady_clock::now();
  const std::uint64_t before = os::platform::ClockNanoseconds();
  std::this_thread::sleep_for(200ms);
  const std::uint64_t after = os::platform::ClockNanoseconds();
  const auto steady = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - steadyBefore);
  ASSERT_GT(after, before);
  const auto elapsed = static_cast<std::int64_t>(after - before);
  EXPECT_GE(elapsed, 190'000'000) << "200 ms of sleep";
  EXPECT_NEAR(static_cast<double>(elapsed), static_cast<double>(steady.count()), 50e6);
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t earlier = os::platform::ClockNanoseconds();
    ASSERT_LE(earlier, os::platform::ClockNanoseconds()) << "the clock went back";
  }
}

TEST(Win32Threads, PrioritiesMapToTheThreadPrioritiesOfTheNormalClass) {
  const struct {
    os::ThreadPriority asked;
    int granted;
  } cases[] = {{os::ThreadPriority::Idle, THREAD_PRIORITY_IDLE},
               {os::ThreadPriority::Lower, THREAD_PRIORITY_BELOW_NORMAL},
               {os::ThreadPriority::Highest, THREAD_PRIORITY_HIGHEST},
               {os::ThreadPriority::TimeCritical, THREAD_PRIORITY_TIME_CRITICAL},
               {os::ThreadPriority::Normal, THREAD_PRIORITY_NORMAL}};
  std::thread([&cases] {
    for (const auto& c : cases) {
      os::platform::SetThreadPriority(os::platform::CallingThreadId(), c.asked);
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), c.granted) << static_cast<int>(c.asked);
    }
    os::platform::PreferPunctualWakeUps();
  }).join();
}

constexpr std::uint64_t kNsPerMs = 1'000'000;

// On a thread that asked for punctual wake-ups, as the beat thread does: each wait of 1 to 10 ms
// ends at its moment, never before it (a generous bound after it: the machine is shared).
TEST(Win32Threads, APunctualWaitEndsAtItsMomentAndNotBefore) {
  std::thread([] {
    os::platform::PreferPunctualWakeUps();
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock lock(mutex);
    for (std::uint64_t milliseconds = 1; milliseconds <= 10; ++milliseconds) {
      const std::uint64_t end = os::platform::ClockNanoseconds() + milliseconds * kNsPerMs;
      os::platform::WaitUntil(end, lock, changed, [] { return false; });
      const std::uint64_t ended = os::platform::ClockNanoseconds();
      EXPECT_GE(ended, end) << "a wait of " << milliseconds << " ms ended " << (end - ended) / 1000 << " us early";
      EXPECT_LT(ended - end, 50 * kNsPerMs) << "a wait of " << milliseconds << " ms ended "
                                            << (ended - end) / 1000 << " us late";
      EXPECT_TRUE(lock.owns_lock());
    }
  }).join();
}

// A punctual wait of a minute ends as soon as what it waits for holds, and a notification
// that changes nothing it waits for does not end it.
TEST(Win32Threads, APunctualWaitEndsAtOnceWhenWoken) {
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;
  std::atomic<std::uint64_t> waited{0};
  std::atomic<bool> waiting{false};
  std::thread waiter([&] {
    os::platform::PreferPunctualWakeUps();
    std::unique_lock lock(mutex);
    waiting = true;
    const std::uint64_t began = os::platform::ClockNanoseconds();
    os::platform::WaitUntil(began + 60'000 * kNsPerMs, lock, changed, [&woken] { return woken; });
    waited = os::platform::ClockNanoseconds() - began;
  });
  while (!waiting) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  changed.notify_all();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(waited, 0u) << "a notification alone ended the wait";
  {
    std::lock_guard hold(mutex);
    woken = true;
  }
  changed.notify_all();
  waiter.join();
  EXPECT_GE(waited, 100 * kNsPerMs);
  EXPECT_LT(waited, 10'000 * kNsPerMs) << "the woken wait went on";
}

TEST(Win32Folders, AreTheShellsRoamingApplicationDataAndProgramData) {
  const auto home = os::platform::UserConfigurationHome();
  ASSERT_TRUE(home);
  EXPECT_EQ(*home, Narrow(Environment(L"APPDATA")));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(Widen(*home))));
  const auto site = os::platform::SiteConfigurationFolders();
  ASSERT_EQ(site.size(), 1u);
  EXPECT_EQ(site.front(), Narrow(Environment(L"ProgramData")));
}

TEST(Win32Folders, TheUsersFoldersAreMadeOnTheWay) {
  TempFolder folder;
  const std::string deep = folder.Path("Pendulix \xE2\x99\xA9\\one\\two");
  os::platform::MakeUserFolders(deep);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(Widen(deep))));
}

TEST(Win32Processes, OneThatHasEndedRunsNoMore) {
  EXPECT_TRUE(os::platform::ProcessRuns(os::platform::CurrentProcessId()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + ThisProgram() + L"\" --gtest_filter=None";
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, 60'000);
  const auto id = static_cast<os::platform::ProcessId>(process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_FALSE(os::platform::ProcessRuns(id));
}

// In the copy: its path and arguments as the parent gave them, in UTF-8.
TEST(Win32Copy, SeesItsPathAndArgumentsInUtf8) {
  const std::wstring expected = Environment(L"PENDULIX_EXPECTED_EXECUTABLE");
  if (expected.empty()) GTEST_SKIP() << "run by the parent test below";
  EXPECT_EQ(os::platform::ExecutablePath(), Narrow(expected));
  std::vector<std::string> arguments = os::platform::CommandLineArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_TRUE(arguments.front().starts_with("--gtest_filter="));
  arguments.erase(arguments.begin());
  EXPECT_EQ(arguments, kArguments);
}

TEST(Win32Processes, ACopyInAFolderBeyondAsciiSeesItsPathAndArgumentsInUtf8) {
  TempFolder folder;
  // The path as the system gives it back: with its own separators.
  const std::wstring copy =
      std::filesystem::path(Widen(folder.Path("Pendul\xC3\xAFx \xE2\x99\xA9")) + L"\\t\u00E9st.exe").make_preferred();
  ASSERT_TRUE(CreateDirectoryW(std::filesystem::path(copy).parent_path().c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(ThisProgram().c_str(), copy.c_str(), TRUE));
  SetEnvironmentVariableW(L"PENDULIX_EXPECTED_EXECUTABLE", copy.c_str());
  const CopyRun run = RunCopy(copy, L"Win32Copy.SeesItsPathAndArgumentsInUtf8", kCommandLineTail);
  SetEnvironmentVariableW(L"PENDULIX_EXPECTED_EXECUTABLE", nullptr);
  EXPECT_EQ(run.status, 0) << "the copy saw another path or other arguments:\n" << run.output;
}

// In the copy: started without standard streams, it gets them (on NUL, or on the console it was
// started with for output and error); a file it opens next
// takes no stream's number, and what it writes to stderr goes nowhere without failing, or
// where it was sent.
TEST(Win32Copy, WritesToStandardErrorHarmlessly) {
  const std::wstring file = Environment(L"PENDULIX_STREAMS_FILE");
  if (file.empty()) GTEST_SKIP() << "run by the parent test below";
  os::OpenClosedStandardStreams();
  const int opened = _wopen(file.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
  ASSERT_GT(opened, 2) << "the file took a standard stream's number";
  _close(opened);
  EXPECT_GE(std::fputs("to stderr\n", stderr), 0) << "a write to stderr failed";
  EXPECT_EQ(std::fflush(stderr), 0);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_TRUE(error && error != INVALID_HANDLE_VALUE) << "no handle for those that ask the system";
}

TEST(Win32Processes, ACopyWithoutStandardStreamsOrWithStderrInAFileWritesThereOnly) {
  TempFolder folder;
  const std::wstring file = Widen(folder.Path("file.txt"));
  const std::wstring log = Widen(folder.Path("stderr.txt"));
  WriteFile(folder.Path("file.txt"), "");
  SetEnvironmentVariableW(L"PENDULIX_STREAMS_FILE", file.c_str());
  const CopyRun without = RunCopy(ThisProgram(), L"Win32Copy.WritesToStandardErrorHarmlessly", L"");
  EXPECT_EQ(without.status, 0) << "without input and error:\n" << without.output;

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE redirected = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(redirected, INVALID_HANDLE_VALUE);
  const CopyRun with = RunCopy(ThisProgram(), L"Win32Copy.WritesToStandardErrorHarmlessly", L"", redirected);
  EXPECT_EQ(with.status, 0) << "with stderr in a file:\n" << with.output;
  CloseHandle(redirected);
  SetEnvironmentVariableW(L"PENDULIX_STREAMS_FILE", nullptr);
  EXPECT_EQ(ReadFile(folder.Path("file.txt")), "") << "stderr's line went into a file the program opened";
  EXPECT_NE(ReadFile(folder.Path("stderr.txt")).find("to stderr"), std::string::npos) << "stderr's line was lost";
}

}  // namespace
