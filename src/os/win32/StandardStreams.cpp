// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the graphical subsystem starts without standard streams unless its starter
// handed it some (a console's redirection does). A missing output or error stream is opened on
// the console of the program that started it, where there is one (cmd.exe, PowerShell), so that
// --help and --version answer where they were typed; any other missing stream is opened on NUL,
// so that a line written to it goes nowhere, and never into a file opened later under its
// number. A console's shell does not wait for a program of the graphical subsystem: in cmd the
// prompt comes back at once and the answer follows it, as with every such program, and the user
// presses Enter for a fresh prompt.
#include "os/StandardStreams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace os {
namespace {

struct StandardStream {
  DWORD handleName;
  int number;
  std::FILE* stream;
  int access;
};

bool HasSystemHandle(const StandardStream& standard) {
  const HANDLE handle = GetStdHandle(standard.handleName);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const int number = _fileno(standard.stream);
  return number >= 0 && _get_osfhandle(number) != -1 && _get_osfhandle(number) != -2;
}

// The console of the process that started this one, once attached; asked at most once. A
// refusal for access means that the process has a console already (wine hands the starter's
// to a program of the graphical subsystem).
bool HasParentsConsole() {
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
  return attached;
}

// The console's output, as a C runtime file number; -1 where there is none.
int OpenConsoleOutput() {
  if (!HasParentsConsole()) return -1;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return -1;
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY);
  if (opened < 0) CloseHandle(console);
  return opened;
}

}  // namespace

void OpenClosedStandardStreams() {
  const StandardStream streams[] = {
      {STD_INPUT_HANDLE, 0, stdin, _O_RDONLY},
      {STD_OUTPUT_HANDLE, 1, stdout, _O_WRONLY},
      {STD_ERROR_HANDLE, 2, stderr, _O_WRONLY},
  };
  for (const StandardStream& standard : streams) {
    if (HasSystemHandle(standard)) continue;
    int opened = standard.access == _O_WRONLY ? OpenConsoleOutput() : -1;
    if (opened < 0) opened = _open("NUL", standard.access);
    if (opened < 0) _exit(EXIT_FAILURE);
    if (opened != standard.number) {
      if (_dup2(opened, standard.number) != 0) _exit(EXIT_FAILURE);
      _close(opened);
    }
    // The C runtime (msvcrt) leaves a stream it found no handle for at number -2, which freopen
    // refuses: the stream is given its number as _fdopen would.
    if (_fileno(standard.stream) != standard.number) {
      standard.stream->_file = standard.number;
      standard.stream->_flag = standard.access == _O_RDONLY ? _IOREAD : _IOWRT;
    }
    SetStdHandle(standard.handleName, reinterpret_cast<HANDLE>(_get_osfhandle(standard.number)));
  }
}

}  // namespace os
