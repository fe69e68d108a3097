// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Module.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "PlatformProcess.h"

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
  if (module || fileName == nullptr || size == 0) return 0;
  const std::string path = os::platform::ExecutablePath();
  if (path.empty()) return 0;
  const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), copied);
  fileName[copied] = '\0';
  return copied < path.size() ? size : static_cast<DWORD>(copied);
}

namespace os {

std::vector<std::string> CommandLineArguments() { return platform::CommandLineArguments(); }

}  // namespace os
