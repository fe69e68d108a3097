// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the graphical subsystem answers its command line in the console it was started
// from: started as cmd.exe starts one on Windows, without standard streams, it writes into its
// parent's console; a stream redirected to a file or to NUL stays where it was sent; the status
// is the program's own. (Wine's cmd.exe hands its console to such a program, which Windows' does
// not: the case without streams is started here, as Windows' cmd.exe would.)
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/TempFolder.h"
#include "support/win32/ChildPrograms.h"
#include "win32/WideText.h"

namespace {

using os::win32::Narrow;
using os::win32::Widen;
using pendulix_tests::Environment;
using pendulix_tests::RunWithStreams;
using pendulix_tests::ThisProgram;

// Where a stream of the started program goes.
enum class Stream { Missing, File, Nul, Console };

struct Answer {
  int status = -1;
  std::string console;  // what the console shows after it
  std::string file;     // what its redirected output left in a file
};

// The whole screen buffer of the calling process's console, each row's trailing blanks left out.
std::string ConsoleText() {
  const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return "<no console>";
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::string text;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
      std::wstring line = row.substr(0, read);
      line.erase(line.find_last_not_of(L' ') + 1);
      if (!line.empty()) text += Narrow(line) + "\n";
    }
  }
  CloseHandle(screen);
  return text;
}

HANDLE OpenInherited(const wchar_t* path, DWORD disposition) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherited, disposition, 0, nullptr);
}

// Starts `commandLine` with its output and error sent as `output` says and no input, as Windows'
// cmd.exe starts a program of the graphical subsystem; returns its status.
int RunWithOutput(std::wstring commandLine, Stream output, const std::wstring& file) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (output == Stream::File) handle = OpenInherited(file.c_str(), CREATE_ALWAYS);
  if (output == Stream::Nul) handle = OpenInherited(L"NUL", OPEN_EXISTING);
  if (output == Stream::Console) handle = OpenInherited(L"CONOUT$", OPEN_EXISTING);
  const int status = RunWithStreams(nullptr, std::move(commandLine), handle, handle, 0);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return status;
}

// In a copy of this program with a console of its own (the test's own output is no console):
// runs the command it was given and leaves its status and what the console shows in a file.
TEST(ConsoleHost, RunsItsCommandAndKeepsWhatTheConsoleShows) {
  const std::wstring result = Environment(L"PENDULIX_CONSOLE_RESULT");
  if (result.empty()) GTEST_SKIP() << "run by the tests below";
  const int status = RunWithOutput(Environment(L"PENDULIX_CONSOLE_COMMAND"),
                                   static_cast<Stream>(std::stoi(Environment(L"PENDULIX_CONSOLE_OUTPUT"))),
                                   Environment(L"PENDULIX_CONSOLE_FILE"));
  WriteFile(Narrow(result), std::to_string(status) + "\n" + ConsoleText());
}

Answer RunInConsole(const std::wstring& commandLine, Stream output) {
  TempFolder folder;
  const std::wstring result = Widen(folder.Path("result.txt")), file = Widen(folder.Path("out.txt"));
  WriteFile(folder.Path("out.txt"), "");
  SetEnvironmentVariableW(L"PENDULIX_CONSOLE_RESULT", result.c_str());
  SetEnvironmentVariableW(L"PENDULIX_CONSOLE_COMMAND", commandLine.c_str());
  SetEnvironmentVariableW(L"PENDULIX_CONSOLE_OUTPUT", std::to_wstring(static_cast<int>(output)).c_str());
  SetEnvironmentVariableW(L"PENDULIX_CONSOLE_FILE", file.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring host = L"\"" + ThisProgram() + L"\" --gtest_filter=ConsoleHost.*";
  Answer answer;
  if (CreateProcessW(nullptr, host.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, 60'000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (const wchar_t* name : {L"PENDULIX_CONSOLE_RESULT", L"PENDULIX_CONSOLE_COMMAND", L"PENDULIX_CONSOLE_OUTPUT",
                              L"PENDULIX_CONSOLE_FILE"})
    SetEnvironmentVariableW(name, nullptr);
  const std::string kept = ReadFile(folder.Path("result.txt"));
  const std::size_t lineEnd = kept.find('\n');
  if (lineEnd == std::string::npos) return answer;
  answer.status = std::stoi(kept.substr(0, lineEnd));
  answer.console = kept.substr(lineEnd + 1);
  answer.file = ReadFile(folder.Path("out.txt"));
  return answer;
}

const std::wstring kProgram = L"\"" + Widen(CONSOLE_ANSWER) + L"\"";

TEST(ConsoleAnswer, WithoutStreamsItAnswersInItsParentsConsoleWithItsStatus) {
  const struct {
    const wchar_t* argument;
    const char* line;
    int status;
  } cases[] = {{L"--out", "console answer: on stdout", 0}, {L"--refuse", "console answer: refused", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.argument));
    const Answer answer = RunInConsole(kProgram + L" " + c.argument, Stream::Missing);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_NE(answer.console.find(c.line), std::string::npos) << "the console shows:\n" << answer.console;
  }
}

TEST(ConsoleAnswer, ARedirectedStreamKeepsItsAnswerFromTheConsole) {
  const Answer toFile = RunInConsole(kProgram + L" --out", Stream::File);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.file, "console answer: on stdout\r\n");
  EXPECT_EQ(toFile.console.find("console answer"), std::string::npos) << "the console shows:\n" << toFile.console;

  const Answer toNul = RunInConsole(kProgram + L" --out", Stream::Nul);
  EXPECT_EQ(toNul.status, 0);
  EXPECT_EQ(toNul.console.find("console answer"), std::string::npos) << "the console shows:\n" << toNul.console;
}

// As a user types it: through cmd.exe, into the console, and redirected by cmd.
TEST(ConsoleAnswer, ThroughCmdItAnswersInTheConsoleOrWhereCmdSendsIt) {
  const Answer typed = RunInConsole(L"cmd.exe /c " + kProgram + L" --refuse", Stream::Console);
  EXPECT_EQ(typed.status, 2);
  EXPECT_NE(typed.console.find("console answer: refused"), std::string::npos) << "the console shows:\n"
                                                                              << typed.console;
  TempFolder folder;
  const std::string file = folder.Path("answer.txt");
  const Answer redirected =
      RunInConsole(L"cmd.exe /c \"" + kProgram + L" --out > \"" + Widen(file) + L"\"\"", Stream::Console);
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(ReadFile(file), "console answer: on stdout\r\n");
  EXPECT_EQ(redirected.console.find("console answer"), std::string::npos) << "the console shows:\n"
                                                                          << redirected.console;
}

}  // namespace
