// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of pendulix's usage that differ between the platforms it runs on: how the system
// asks it to end, where an installed copy keeps its settings, and where the manual is (one
// source per platform, posix/ and win32/).
#pragma once

#include <string>

// The "Signals:" lines, or what stands in their place.
std::string EndingRequestsUsage();
// The sentences on where an installed copy keeps each user's settings and the site's.
std::string InstalledCopyUsage(const std::string& programName);
// The line that says where more is to be read.
std::string ManualUsage(const std::string& programName);
