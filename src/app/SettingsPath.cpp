// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsPath.h"

#include "vcl/SysUtils.h"

// Swaps the extension first, then lowers only what follows the last slash: "/Apps/BEAT.EXE" gives
// "/Apps/beat.ini".
std::string SettingsPathFor(const std::string& executablePath) {
  const std::string path = ChangeFileExt(executablePath, ".ini");
  const auto lastSlash = path.rfind('/');
  if (lastSlash == std::string::npos) return LowerCase(path);
  return path.substr(0, lastSlash + 1) + LowerCase(path.substr(lastSlash + 1));
}
