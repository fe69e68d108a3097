// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsPath.h"

#include "os/Paths.h"
#include "vcl/SysUtils.h"

std::string SettingsPathFor(const std::string& executablePath) {
  const std::string path = ChangeFileExt(executablePath, ".ini");
  // Only "/" parts the folders that keep their spelling from the name.
  const std::string_view name = os::FileNameOf(path, os::PathStyle::Posix);
  if (name.size() == path.size()) return LowerCase(path);
  return path.substr(0, path.size() - name.size()) + LowerCase(std::string(name));
}
