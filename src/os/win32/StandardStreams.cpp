// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the graphical subsystem starts without standard streams unless its starter
// handed it some (a console's redirection does): each missing one is opened on NUL, so that a
// line written to it goes nowhere, and never into a file opened later under its number.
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

}  // namespace

void OpenClosedStandardStreams() {
  const StandardStream streams[] = {
      {STD_INPUT_HANDLE, 0, stdin, _O_RDONLY},
      {STD_OUTPUT_HANDLE, 1, stdout, _O_WRONLY},
      {STD_ERROR_HANDLE, 2, stderr, _O_WRONLY},
  };
  for (const StandardStream& standard : streams) {
    if (HasSystemHandle(standard)) continue;
    const int opened = _open("NUL", standard.access);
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
