// SPDX-License-Identifier: GPL-3.0-or-later
// The running process and others, from the platform (posix/, win32/). The command line is
// os::CommandLineArguments (os/Module.h), which each platform folder defines.
#pragma once

#include <cstdint>
#include <string>

namespace os::platform {

using ProcessId = std::int64_t;

// The executable's full path, as the system has it; empty when it cannot say.
std::string ExecutablePath();

ProcessId CurrentProcessId();

// Whether a process of that number runs: true also where the system will not tell.
bool ProcessRuns(ProcessId process);

}  // namespace os::platform
