// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the folder of the exe, where the zip puts drums.sf2 beside it.
#include <windows.h>

#include <filesystem>
#include <string>

#include "backends/synth/SoundFontSearch.h"

namespace synth {

std::string SystemSoundFontFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
  const std::u8string folder = std::filesystem::path(path).parent_path().u8string();
  return std::string(folder.begin(), folder.end());
}

}  // namespace synth
