// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/ProfileStore.h"

#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "ProfileStoreFiles.h"
#include "os/ApplicationIdentity.h"
#include "os/Paths.h"

// The installation's data folder as seen from its executables' folder: "../share" unless the
// build names other folders.
#ifndef PROFILE_DATA_FROM_EXECUTABLES
#define PROFILE_DATA_FROM_EXECUTABLES "../share"
#endif

namespace {

// Anything at the path, a link whose target is missing included.
bool Exists(const std::string& path) { return os::platform::FactsOf(path, os::platform::LastLink::Kept).Exists(); }

// NAME for the file NAME.ini.
std::string StoreName(const std::string& path) { return os::WithExtension(os::FileNameOf(path), ""); }

// The file beside an installed executable: the installation laid down its marker, or the
// executable lies where the system installs programs (Windows' Program Files).
bool BesideAnInstalledExecutable(const std::string& path) {
  const std::string folder = os::FolderOf(path), executableFolder = os::ExecutableFolder();
  // Named alike: on Windows the command line may name the folder in other letters' case.
  if (!os::PathLiesWithin(folder, executableFolder) || !os::PathLiesWithin(executableFolder, folder)) return false;
  for (const std::string& programs : os::platform::InstalledProgramsFolders())
    if (os::PathLiesWithin(folder, programs)) return true;
  const std::string data = os::JoinPath(folder, PROFILE_DATA_FROM_EXECUTABLES);
  return Exists(os::JoinPath(os::JoinPath(data, StoreName(path)), "installed"));
}

// NAME/NAME.ini for the file NAME.ini (Pendulix\pendulix.ini on Windows).
std::string InStore(const std::string& folder, const std::string& path) {
  return os::JoinPath(os::JoinPath(folder, os::platform::ConfigurationFolderName(StoreName(path))), os::FileNameOf(path));
}

}  // namespace

namespace os {

std::string ProfileStore(const std::string& path) {
  if (!BesideAnInstalledExecutable(path)) return path;
  const auto configHome = platform::UserConfigurationHome();
  if (!configHome) return {};
  return InStore(*configHome, path);
}

std::optional<std::string> ProfileSiteDefaults(const std::string& path) {
  if (ProfileStore(path) == path) return std::nullopt;
  for (const std::string& folder : platform::SiteConfigurationFolders())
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
  if (store != path && !store.empty()) platform::MakeUserFolders(FolderOf(store));
  return store;
}

}  // namespace os::detail
