// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/SoundFontSearch.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace synth {
namespace {

// A SoundFont 2 file is a RIFF file of form "sfbk". A missing file, a dangling link and a
// file of another kind all fail here.
bool IsSoundFont(const std::string& path) {
  char header[12] = {};
  std::ifstream file(path, std::ios::binary);
  if (!file.read(header, sizeof header)) return false;
  return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
}

}  // namespace

std::string FindSoundFont(const std::string& folder) {
  for (const char* name : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2", kDrumKitFileName}) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (IsSoundFont(path)) return path;
  }
  return {};
}

}  // namespace synth
