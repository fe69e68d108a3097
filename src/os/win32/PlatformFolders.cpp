// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration folders on Windows: the roaming application data (%APPDATA%) and the program
// data (%ProgramData%), as the shell knows them.
#include "PlatformFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "os/Paths.h"
#include "win32/WideText.h"

namespace os::platform {
namespace {

std::optional<std::string> KnownFolder(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
    const std::string narrow = win32::Narrow(path);
    if (IsAbsolutePath(narrow)) found = narrow;
  }
  CoTaskMemFree(path);
  return found;
}

}  // namespace

std::optional<std::string> UserConfigurationHome() { return KnownFolder(FOLDERID_RoamingAppData); }

std::vector<std::string> SiteConfigurationFolders() {
  if (auto programData = KnownFolder(FOLDERID_ProgramData)) return {*programData};
  return {"C:\\ProgramData"};
}

std::vector<std::string> InstalledProgramsFolders() {
  std::vector<std::string> folders;
  for (REFKNOWNFOLDERID folder : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86})
    if (auto path = KnownFolder(folder)) folders.push_back(*path);
  return folders;
}

std::string ConfigurationFolderName(const std::string& name) {
  std::string capitalised = name;
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] -= 'a' - 'A';
  return capitalised;
}

// The folders under the user's profile inherit its ACL, which is the user's own.
void MakeUserFolders(const std::string& folder) {
  std::string made(RootOf(folder));
  for (const std::string& component : ComponentsOf(folder)) {
    made = JoinPath(made, component);
    CreateDirectoryW(win32::SystemPath(made).c_str(), nullptr);
  }
}

}  // namespace os::platform
