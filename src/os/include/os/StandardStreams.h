// SPDX-License-Identifier: GPL-3.0-or-later
// The standard input, output and error of the process, made safe to use however the program was
// started.
#pragma once

namespace os {

// Opens the null device on each standard stream (input, output, error) that the program was
// started without, as with `pendulix 2>&-`; on Windows a missing output or error goes to the
// console the program was started from, where there is one. A stream left closed would hand
// its number to the next file or socket the program opens, and a line meant for stderr would
// land there (in the display's connection, say). Call it first in main, before anything opens a file. Without a
// null device to open, the program ends at once with status 1: it could not say why anyway.
void OpenClosedStandardStreams();

}  // namespace os
