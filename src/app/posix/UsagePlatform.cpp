// SPDX-License-Identifier: GPL-3.0-or-later
// The usage's lines on Linux: termination signals, the XDG folders, the manual page.
#include "UsagePlatform.h"

std::string EndingRequestsUsage() {
  return "Signals:\n"
         "  SIGINT (Ctrl+C), SIGTERM,    end as OFF does, saving every setting; a\n"
         "  SIGHUP (terminal closed)     second one while it ends ends it at once\n"
         "  SIGPIPE                      ignored: a line on stderr that nobody reads\n"
         "                               is lost, and the beat goes on\n";
}

std::string InstalledCopyUsage(const std::string& programName) {
  return "  with \".ini\". An installed copy (one with share/" + programName + "/installed beside\n"
         "  its bin folder, as cmake --install and the package lay it down) keeps each\n"
         "  user's own, root's too, in $XDG_CONFIG_HOME/" + programName + "/ (~/.config/" + programName + "/\n"
         "  when that is not set); until it exists, the first " + programName + "/" + programName + ".ini\n"
         "  in $XDG_CONFIG_DIRS (/etc/xdg) gives the site's starting values.\n";
}

std::string ManualUsage(const std::string& programName) { return "The full manual: man " + programName + "\n"; }
