// SPDX-License-Identifier: GPL-3.0-or-later
// Windows tests that start programs of their own, this test program among them, with the
// standard streams they choose: the environment a child reads, this program's path, and one
// run waited for.
#pragma once

#include <windows.h>

#include <string>

namespace pendulix_tests {

// Empty where it is not set.
inline std::wstring Environment(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

inline std::wstring ThisProgram() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, length);
}

// Runs `commandLine` (`program`, or where that is null the line's first word) with no standard
// input and its output and errors on `output` and `error`, which it inherits, and waits up to
// a minute for it. Its exit status; -1 where it did not start.
inline int RunWithStreams(const wchar_t* program, std::wstring commandLine, HANDLE output, HANDLE error,
                          DWORD creationFlags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr, &startup,
                      &process))
    return -1;
  WaitForSingleObject(process.hProcess, 60'000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace pendulix_tests
