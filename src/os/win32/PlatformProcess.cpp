// SPDX-License-Identifier: GPL-3.0-or-later
// The running process on Windows: GetModuleFileNameW, the wide command line split as the C
// runtime splits it, and whether another process still runs.
#include "PlatformProcess.h"

#include <windows.h>
#include <shellapi.h>

#include "win32/WideText.h"

namespace os::platform {

// Grown until the path fits: a long path may pass MAX_PATH.
std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return win32::Narrow(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

ProcessId CurrentProcessId() { return static_cast<ProcessId>(GetCurrentProcessId()); }

bool ProcessRuns(ProcessId process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (!handle) return GetLastError() != ERROR_INVALID_PARAMETER;  // no process of that number
  DWORD status = 0;
  const bool ended = GetExitCodeProcess(handle, &status) && status != STILL_ACTIVE;
  CloseHandle(handle);
  return !ended;
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::Narrow(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace os::platform
