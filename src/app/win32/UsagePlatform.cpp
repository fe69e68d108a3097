// SPDX-License-Identifier: GPL-3.0-or-later
// The usage's lines on Windows: the console's and the session's requests to end, Program
// Files with %APPDATA% and %ProgramData%, the text beside the exe.
#include "UsagePlatform.h"

std::string EndingRequestsUsage() {
  return "Requests to end it (Ctrl+C or Ctrl+Break in the console it was started from,\n"
         "the console closed, signing out, shutting down) end it as OFF does, saving\n"
         "every setting; a second one while it ends ends it at once.\n";
}

std::string InstalledCopyUsage(const std::string& programName) {
  std::string folder = programName;
  if (!folder.empty() && folder[0] >= 'a' && folder[0] <= 'z') folder[0] = static_cast<char>(folder[0] - 'a' + 'A');
  return "  with \".ini\". An installed copy (one under Program Files, where Windows\n"
         "  keeps programs from writing beside themselves) keeps each user's own in\n"
         "  %APPDATA%\\" + folder + "\\; until it exists, " + folder + "\\" + programName + ".ini in\n"
         "  %ProgramData% gives the site's starting values.\n";
}

std::string ManualUsage(const std::string& programName) {
  return "More in README-Windows.txt beside " + programName + ".exe.\n";
}
