// SPDX-License-Identifier: GPL-3.0-or-later
// A program of the graphical subsystem that answers as pendulix.exe answers its command line:
// its standard streams made safe first, then a line on stdout with status 0 (--out), or a line
// on stderr with status 2 (--refuse), or with status 1 where the line cannot be written.
#include <cstdio>
#include <cstring>

#include "os/StandardStreams.h"

int main(int argc, char** argv) {
  os::OpenClosedStandardStreams();
  const bool refuse = argc > 1 && std::strcmp(argv[1], "--refuse") == 0;
  std::FILE* stream = refuse ? stderr : stdout;
  const bool written = std::fputs(refuse ? "console answer: refused\n" : "console answer: on stdout\n", stream) >= 0;
  if (std::fflush(stream) != 0 || !written) return 1;
  return refuse ? 2 : 0;
}
