// SPDX-License-Identifier: GPL-3.0-or-later
// What pendulix says of itself on its command line: its usage, where its settings file lives,
// what the file holds, its version, and --list-ports.
#pragma once

#include "vcl/CommandLine.h"

TProgramDescription PendulixDescription();
