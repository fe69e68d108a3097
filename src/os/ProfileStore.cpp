// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/ProfileStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "FileIo.h"
#include "os/Module.h"
#include "os/Paths.h"
#include "ProfileStoreFiles.h"

// The installation's data folder as seen from its executables' folder: "../share" unless the
// build names other folders.
#ifndef PROFILE_DATA_FROM_EXECUTABLES
#define PROFILE_DATA_FROM_EXECUTABLES "../share"
#endif

namespace {

std::string ExecutableFolder() {
  char path[4096];
  const DWORD length = GetModuleFileName(HMODULE{}, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return os::FolderOf(path);
}

// Anything at the path, a link whose target is missing included.
bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// NAME for the file NAME.ini.
std::string StoreName(const std::string& path) { return os::WithExtension(os::FileNameOf(path), ""); }

// The file beside an installed executable: the installation laid down its marker.
bool BesideAnInstalledExecutable(const std::string& path) {
  const std::string folder = os::FolderOf(path);
  if (folder != ExecutableFolder()) return false;
  const std::string data = os::JoinPath(folder, PROFILE_DATA_FROM_EXECUTABLES);
  return Exists(os::JoinPath(os::JoinPath(data, StoreName(path)), "installed"));
}

bool IsAbsolute(const char* folder) { return folder && os::IsAbsolutePath(folder); }

// The user's configuration folder by the XDG base directory rules, which ignore a relative
// $XDG_CONFIG_HOME. A relative $HOME is passed over too, for the user database's home: either
// would put the file wherever the program was started.
std::optional<std::string> ConfigHome() {
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(configHome)) return std::string(configHome);
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return std::string(home) + "/.config";
  if (const passwd* user = ::getpwuid(::geteuid()); user && IsAbsolute(user->pw_dir))
    return std::string(user->pw_dir) + "/.config";
  return std::nullopt;
}

// The site's configuration folders by the same rules, most important first.
std::vector<std::string> ConfigDirs() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::vector<std::string> folders;
  std::istringstream list(dirs ? dirs : "");
  for (std::string folder; std::getline(list, folder, ':');)
    if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
  if (folders.empty()) folders.push_back("/etc/xdg");
  return folders;
}

// NAME/NAME.ini for the file NAME.ini.
std::string InStore(const std::string& folder, const std::string& path) {
  return os::JoinPath(os::JoinPath(folder, StoreName(path)), os::FileNameOf(path));
}

// Each missing folder on the way, private to the user as the XDG base directory rules ask. Root
// run with another user's HOME (sudo keeps it) leaves them to whoever owns the folder above; a
// folder it cannot hand over is taken away again, and the write then fails as any other.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string made = folder.substr(0, slash);
    struct stat above {};
    if (::mkdir(made.c_str(), 0700) == 0 && ::geteuid() == 0 && ::stat(os::FolderOf(made).c_str(), &above) == 0 &&
        ::chown(made.c_str(), above.st_uid, above.st_gid) != 0) {
      ::rmdir(made.c_str());
      return;
    }
    if (slash == std::string::npos) return;
  }
}

}  // namespace

namespace os {

std::string ProfileStore(const std::string& path) {
  if (!BesideAnInstalledExecutable(path)) return path;
  const auto configHome = ConfigHome();
  if (!configHome) return {};
  return InStore(*configHome, path);
}

std::optional<std::string> ProfileSiteDefaults(const std::string& path) {
  if (ProfileStore(path) == path) return std::nullopt;
  for (const std::string& folder : ConfigDirs())
    if (const std::string site = InStore(folder, path); Exists(site)) return site;
  return std::nullopt;
}

}  // namespace os

namespace os::detail {

std::string ProfileFileToRead(const std::string& path) {
  const std::string store = ProfileStore(path);
  if (store == path || (!store.empty() && Exists(store))) return store;
  return ProfileSiteDefaults(path).value_or(store);
}

std::string ProfileFileToWrite(const std::string& path) {
  const std::string store = ProfileStore(path);
  if (store != path && !store.empty()) MakeFolders(FolderOf(store));
  return store;
}

}  // namespace os::detail
