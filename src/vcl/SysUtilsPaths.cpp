// SPDX-License-Identifier: GPL-3.0-or-later
// The file-name and program-path part of SysUtils.
#include <string>
#include <vector>

#include "os/Module.h"
#include "os/Paths.h"
#include "vcl/SysUtils.h"

// By Windows' name rule on every platform, whose separators include POSIX's: a full stop after a
// "\" or a ":" never counts either.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  return os::WithExtension(FileName, Extension, os::PathStyle::Windows);
}

std::string LowerCase(const std::string& S) {
  std::string lower = S;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

int ParamCount() { return static_cast<int>(os::CommandLineArguments().size()); }

std::string ParamStr(int Index) {
  if (Index != 0) {
    const std::vector<std::string> arguments = os::CommandLineArguments();
    // Arguments count from 1, so index 1 is arguments[0].
    return Index > 0 && Index <= static_cast<int>(arguments.size()) ? arguments[Index - 1] : std::string();
  }
  std::string path(256, '\0');
  for (;;) {
    const DWORD length = GetModuleFileName(HMODULE{}, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit fills the whole buffer, so a length equal to its size means trying
    // again with twice the room.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}
