#include "os/ProfileStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "os/Module.h"
#include "ProfileStoreFiles.h"

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ExecutableFolder() {
  char path[4096];
  const DWORD length = GetModuleFileName(HMODULE{}, path, sizeof path);
  if (length == 0 || length >= sizeof path) return {};
  return FolderOf(path);
}

// As the profile functions count it: writable by the caller, and not marked read-only for
// everybody (with every write permission off), which root would pass.
bool Writable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// The user's configuration folder by the XDG base directory rules, which ignore a
// relative $XDG_CONFIG_HOME.
std::optional<std::string> ConfigHome() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') return std::string(configHome);
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && *user->pw_dir)
    return std::string(user->pw_dir) + "/.config";
  return std::nullopt;
}

// Each missing folder on the way, private to the user as the XDG base directory rules ask.
void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

}  // namespace

namespace os {

std::string ProfileStore(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (folder != ExecutableFolder() || Writable(path) || Writable(folder)) return path;
  const auto configHome = ConfigHome();
  if (!configHome) return path;
  const std::string name = path.substr(path.rfind('/') + 1);
  return *configHome + "/" + name.substr(0, name.rfind('.')) + "/" + name;
}

}  // namespace os

namespace os::detail {

std::string ProfileFileToRead(const std::string& path) {
  const std::string store = ProfileStore(path);
  return store == path || Exists(store) ? store : path;
}

std::string ProfileFileToWrite(const std::string& path) {
  const std::string store = ProfileStore(path);
  if (store != path) MakeFolders(FolderOf(store));
  return store;
}

}  // namespace os::detail
