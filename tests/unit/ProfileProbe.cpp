// SPDX-License-Identifier: GPL-3.0-or-later
// A program that keeps a profile file beside itself (its own path with ".ini"), for the tests of
// where such a file is kept when the program's folder cannot be written.
//   profile_probe store                     prints where the file is kept
//   profile_probe site                      prints where the site's defaults are, or "<none>"
//   profile_probe read SECTION KEY          prints the value, or "<missing>"
//   profile_probe write SECTION KEY VALUE   ends with status 1 when the write fails
#include <cstdio>
#include <string>

#include "os/Module.h"
#include "os/Profile.h"
#include "os/ProfileStore.h"

int main(int argc, char** argv) {
  char executable[4096];
  if (GetModuleFileName(HMODULE{}, executable, sizeof executable) == 0) return 2;
  const std::string profile = std::string(executable) + ".ini";
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "store" && argc == 2) {
    std::printf("%s\n", os::ProfileStore(profile).c_str());
    return 0;
  }
  if (command == "site" && argc == 2) {
    std::printf("%s\n", os::ProfileSiteDefaults(profile).value_or("<none>").c_str());
    return 0;
  }
  if (command == "read" && argc == 4) {
    char value[256];
    GetPrivateProfileString(argv[2], argv[3], "<missing>", value, sizeof value, profile.c_str());
    std::printf("%s\n", value);
    return 0;
  }
  if (command == "write" && argc == 5)
    return WritePrivateProfileString(argv[2], argv[3], argv[4], profile.c_str()) ? 0 : 1;
  std::fprintf(stderr, "usage: profile_probe store | site | read SECTION KEY | write SECTION KEY VALUE\n");
  return 2;
}
