// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own file.
#pragma once

#include <string>
#include <vector>

#include "os/Types.h"

// A loaded module; the null handle names the running executable.
using HMODULE = Handle<struct ModuleTag>;

// Copies the full path of the module's file into `fileName`, cut to `size` - 1 characters and
// ended by a NUL. Returns the length copied, or `size` when the path was cut, or 0 on failure
// (also for any module other than the executable: the program loads no others).
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

namespace os {

// The arguments the program was started with, after its own name, as the kernel keeps them.
std::vector<std::string> CommandLineArguments();

}  // namespace os
