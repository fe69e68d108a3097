// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Module.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The kernel's link to the executable, read into a buffer that grows until the path fits.
std::string ExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
  if (module || fileName == nullptr || size == 0) return 0;
  const std::string path = ExecutablePath();
  if (path.empty()) return 0;
  const std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), copied);
  fileName[copied] = '\0';
  return copied < path.size() ? size : static_cast<DWORD>(copied);
}

namespace os {

std::vector<std::string> CommandLineArguments() {
  // The arguments one after the other, each ended by a NUL, the program's name first.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all(std::istreambuf_iterator<char>(file), {});
  std::vector<std::string> arguments;
  for (std::size_t begin = 0; begin < all.size();) {
    const std::size_t end = std::min(all.find('\0', begin), all.size());
    arguments.push_back(all.substr(begin, end - begin));
    begin = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace os
