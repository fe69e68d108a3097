// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Identity.h"

#include <mutex>
#include <utility>

#include "PlatformProcess.h"
#include "os/ApplicationIdentity.h"
#include "os/Icon.h"
#include "os/Module.h"
#include "os/Paths.h"
#include "os/Resources.h"

namespace os {
namespace {

// Holds the application's name and icon resource name under one mutex. The getters return copies,
// so callers need no lock. An unset name falls back to the executable's file name, while an unset
// icon stays empty.
struct Identity {
  std::mutex mutex;
  std::string name;
  std::string icon;
};

// Built on first use, so it is also ready for calls made during static initialization.
Identity& TheIdentity() {
  static Identity identity;
  return identity;
}

// The executable's file name without its folder and extension.
std::string ProgramFileName() {
  char path[4096];
  if (GetModuleFileName(HMODULE{}, path, sizeof path) == 0) return {};
  const std::string file(FileNameOf(path));
  return file.substr(0, file.find('.'));
}

}  // namespace

void SetApplicationName(std::string name) {
  Identity& identity = TheIdentity();
  std::lock_guard lock(identity.mutex);
  identity.name = std::move(name);
}

std::string ApplicationName() {
  Identity& identity = TheIdentity();
  {
    // The inner scope releases the lock before the fallback looks up the executable.
    std::lock_guard lock(identity.mutex);
    if (!identity.name.empty()) return identity.name;
  }
  return ProgramFileName();
}

void SetApplicationIcon(std::string resourceName) {
  Identity& identity = TheIdentity();
  std::lock_guard lock(identity.mutex);
  identity.icon = std::move(resourceName);
}

std::string ApplicationIcon() {
  Identity& identity = TheIdentity();
  std::lock_guard lock(identity.mutex);
  return identity.icon;
}

std::optional<IconImage> ApplicationIconImage(int size) {
  // ApplicationIcon takes and releases the lock itself, so finding and decoding run without it.
  const auto file = FindResource(ApplicationIcon(), ResourceType::GroupIcon);
  if (!file) return std::nullopt;
  return DecodeIcon(*file, size);
}

std::string ExecutableFolder() {
  const std::string path = platform::ExecutablePath();
  return path.empty() ? std::string() : FolderOf(path);
}

}  // namespace os
