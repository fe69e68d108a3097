// SPDX-License-Identifier: GPL-3.0-or-later
// The closed standard streams, opened on /dev/null.
#include "os/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace os {

void OpenClosedStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number: this one, as the streams below it are open by now.
    const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != stream) _exit(EXIT_FAILURE);
  }
}

}  // namespace os
