// SPDX-License-Identifier: GPL-3.0-or-later
// Pendulix, a beat keeper: the entry point. Initialize answers the command line (--help,
// --version, --list-ports) before it needs a display.
#include "Main.h"
#include "Usage.h"
#include "os/StandardStreams.h"

int main() {
  os::OpenClosedStandardStreams();
  DescribeProgram(PendulixDescription());
  Application->Initialize();
  Application->CreateForm(FMain);
  Application->Run();
}
