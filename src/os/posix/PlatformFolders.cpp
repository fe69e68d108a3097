// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration folders by the XDG base directory rules, with the user database's home.
#include "PlatformFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "os/Paths.h"

namespace os::platform {
namespace {

bool IsAbsolute(const char* folder) { return folder && IsAbsolutePath(folder); }

}  // namespace

// The XDG base directory rules ignore a relative $XDG_CONFIG_HOME. A relative $HOME is passed
// over too, for the user database's home: either would put the file wherever the program was
// started.
std::optional<std::string> UserConfigurationHome() {
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(configHome)) return std::string(configHome);
  if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return JoinPath(home, ".config");
  if (const passwd* user = ::getpwuid(::geteuid()); user && IsAbsolute(user->pw_dir))
    return JoinPath(user->pw_dir, ".config");
  return std::nullopt;
}

std::vector<std::string> SiteConfigurationFolders() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::vector<std::string> folders;
  std::istringstream list(dirs ? dirs : "");
  for (std::string folder; std::getline(list, folder, ':');)
    if (IsAbsolutePath(folder)) folders.push_back(folder);
  if (folders.empty()) folders.push_back("/etc/xdg");
  return folders;
}

// Private to the user as the XDG base directory rules ask. Root run with another user's HOME
// (sudo keeps it) leaves them to whoever owns the folder above; a folder it cannot hand over is
// taken away again, and the write then fails as any other.
void MakeUserFolders(const std::string& folder) {
  std::string made(RootOf(folder));
  for (const std::string& component : ComponentsOf(folder)) {
    made = JoinPath(made, component);
    struct stat above {};
    if (::mkdir(made.c_str(), 0700) == 0 && ::geteuid() == 0 && ::stat(FolderOf(made).c_str(), &above) == 0 &&
        ::chown(made.c_str(), above.st_uid, above.st_gid) != 0) {
      ::rmdir(made.c_str());
      return;
    }
  }
}

std::vector<std::string> InstalledProgramsFolders() { return {}; }

std::string ConfigurationFolderName(const std::string& name) { return name; }

}  // namespace os::platform
