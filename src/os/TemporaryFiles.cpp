// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryFiles.h"

#include <atomic>
#include <charconv>
#include <optional>
#include <string_view>

#include "PlatformProcess.h"
#include "os/Paths.h"

namespace os {
namespace {

// Makes uniquely named files beside a target and clears those whose writer is gone. The name
// carries all the state: CreateTemporaryBeside puts the process id and a count after this marker,
// and RemoveStaleTemporaries reads the id back through WriterOf. A change to the form of the name
// must be made on both sides.
constexpr std::string_view kMarker = ".tmp-";

std::optional<long> Number(std::string_view digits) {
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that doesn't fit, so 12x is refused by the end check.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The process that wrote a temporary file of `baseName`, if `name` is one.
std::optional<platform::ProcessId> WriterOf(std::string_view name, std::string_view baseName) {
  if (!name.starts_with(baseName)) return std::nullopt;
  name.remove_prefix(baseName.size());
  if (!name.starts_with(kMarker)) return std::nullopt;
  name.remove_prefix(kMarker.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = Number(name.substr(0, dash));
  if (!pid || *pid <= 0 || !Number(name.substr(dash + 1))) return std::nullopt;
  return static_cast<platform::ProcessId>(*pid);
}

}  // namespace

platform::OpenFile CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = path + std::string(kMarker) + std::to_string(platform::CurrentProcessId()) + "-" +
                    std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    platform::OpenFile file = platform::OpenFile::CreateNew(temporaryPath);
    if (file || file.Failure() != platform::OpenFailure::Exists) return file;
  }
  return {};
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string baseName(FileNameOf(path));
  bool removed = false;
  for (const std::string& name : platform::NamesIn(folder)) {
    const auto writer = WriterOf(name, baseName);
    if (!writer || platform::ProcessRuns(*writer)) continue;
    const std::string leftover = JoinPath(folder, name);
    if (platform::FactsOf(leftover, platform::LastLink::Kept).kind == platform::FileKind::Regular)
      removed |= platform::Remove(leftover) == platform::Removal::Removed;
  }
  if (removed) platform::MakeNamesDurable(folder);
}

}  // namespace os
