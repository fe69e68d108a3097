// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "FileIo.h"
#include "os/Paths.h"

namespace os {
namespace {

constexpr std::string_view kMarker = ".tmp-";

std::optional<long> Number(std::string_view digits) {
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The process that wrote a temporary file of `baseName`, if `name` is one.
std::optional<pid_t> WriterOf(std::string_view name, std::string_view baseName) {
  if (!name.starts_with(baseName)) return std::nullopt;
  name.remove_prefix(baseName.size());
  if (!name.starts_with(kMarker)) return std::nullopt;
  name.remove_prefix(kMarker.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = Number(name.substr(0, dash));
  if (!pid || *pid <= 0 || !Number(name.substr(dash + 1))) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

bool Runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = path + std::string(kMarker) + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = OpenRetrying(temporaryPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string baseName(FileNameOf(path));
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return;
  bool removed = false;
  while (const dirent* entry = ::readdir(entries)) {
    const auto writer = WriterOf(entry->d_name, baseName);
    if (!writer || Runs(*writer)) continue;
    const std::string leftover = JoinPath(folder, entry->d_name);
    struct stat status {};
    if (::lstat(leftover.c_str(), &status) == 0 && S_ISREG(status.st_mode))
      removed |= ::unlink(leftover.c_str()) == 0;
  }
  ::closedir(entries);
  if (removed) SyncFolder(folder);
}

}  // namespace os
