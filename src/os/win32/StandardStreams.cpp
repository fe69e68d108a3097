// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the graphical subsystem starts without standard streams unless its starter
// handed it some (a console's redirection does): each missing one is opened on NUL, so that a
// line written to it goes nowhere, and never into a file the C runtime opens later under its
// number.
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
  const char* mode;
};

bool HasSystemHandle(const StandardStream& standard) {
  const HANDLE handle = GetStdHandle(standard.handleName);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const int number = _fileno(standard.stream);
  return number >= 0 && _get_osfhandle(number) != -1 && _get_osfhandle(number) != -2;
}

}  // namespace

void OpenClosedStandardStreams() {
  const StandardStream streams[] = {
      {STD_INPUT_HANDLE, 0, stdin, "r"},
      {STD_OUTPUT_HANDLE, 1, stdout, "w"},
      {STD_ERROR_HANDLE, 2, stderr, "w"},
  };
  // In order, so that each takes the lowest number free: its own.
  for (const StandardStream& standard : streams) {
    if (HasSystemHandle(standard)) continue;
    if (!std::freopen("NUL", standard.mode, standard.stream)) _exit(EXIT_FAILURE);
    const int number = _fileno(standard.stream);
    if (number != standard.number && _dup2(number, standard.number) != 0) _exit(EXIT_FAILURE);
    SetStdHandle(standard.handleName, reinterpret_cast<HANDLE>(_get_osfhandle(standard.number)));
  }
}

}  // namespace os
