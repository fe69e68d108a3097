// SPDX-License-Identifier: GPL-3.0-or-later
// A console from which a program is started, as from a command prompt, and which then gets
// Ctrl+C (or Ctrl+Break), as the keys give it, once the test asks for it by creating ASK-FILE:
// every process on the console gets the event but this one. Ends with the program's status, 0
// for that of a program ended by the console (STATUS_CONTROL_C_EXIT), 124 when it did not end
// after the event within a while (and is ended then). Paths from / are wine's drive Z:.
//   console_ctrl_event.exe c|break ASK-FILE PROGRAM
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kLook = 50;
constexpr DWORD kAskPatience = 120'000;
constexpr DWORD kEndPatience = 20'000;
constexpr int kNotEnded = 124;

std::wstring WindowsPath(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  if (!wide.empty() && wide[0] == L'/') {
    for (wchar_t& character : wide)
      if (character == L'/') character = L'\\';
    wide = L"Z:" + wide;
  }
  return wide;
}

BOOL WINAPI Ignore(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "c") != 0 && std::strcmp(argv[1], "break") != 0)) {
    std::fprintf(stderr, "usage: console_ctrl_event.exe c|break ASK-FILE PROGRAM\n");
    return 2;
  }
  const DWORD event = std::strcmp(argv[1], "c") == 0 ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  // A console of its own, as a command prompt's: wine gives a program started from a pipe one
  // that takes no events.
  FreeConsole();
  if (!AllocConsole()) {
    std::fprintf(stderr, "console_ctrl_event: no console (error %lu)\n", GetLastError());
    return 2;
  }
  const std::wstring ask = WindowsPath(argv[2]);
  std::wstring command = L"\"" + WindowsPath(argv[3]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "console_ctrl_event: %s did not start (error %lu)\n", argv[3], GetLastError());
    return 2;
  }
  // Only the program is to take the event.
  SetConsoleCtrlHandler(&Ignore, TRUE);
  DWORD waited = 0;
  while (GetFileAttributesW(ask.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (WaitForSingleObject(process.hProcess, kLook) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "console_ctrl_event: the program ended before the event\n");
      return 2;
    }
    if ((waited += kLook) >= kAskPatience) {
      TerminateProcess(process.hProcess, kNotEnded);
      std::fprintf(stderr, "console_ctrl_event: never asked for the event\n");
      return 2;
    }
  }
  if (!GenerateConsoleCtrlEvent(event, 0)) {
    std::fprintf(stderr, "console_ctrl_event: the console did not send the event (error %lu)\n", GetLastError());
    TerminateProcess(process.hProcess, kNotEnded);
    return 2;
  }
  if (WaitForSingleObject(process.hProcess, kEndPatience) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "console_ctrl_event: the program did not end after the event\n");
    TerminateProcess(process.hProcess, kNotEnded);
    return kNotEnded;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) ? 0 : static_cast<int>(status);
}
