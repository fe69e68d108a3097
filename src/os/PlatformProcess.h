// SPDX-License-Identifier: GPL-3.0-or-later
// The running process and others, from the platform (posix/, win32/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os::platform {

using ProcessId = std::int64_t;

// The executable's full path, as the system has it; empty when it cannot say.
std::string ExecutablePath();

ProcessId CurrentProcessId();

// Whether a process of that number runs: true also where the system will not tell.
bool ProcessRuns(ProcessId process);

// The arguments the program was started with, after its own name, in UTF-8: what
// os::CommandLineArguments (os/Module.h) gives.
std::vector<std::string> CommandLineArguments();

}  // namespace os::platform
