// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives: beside the executable, named after it.
#pragma once

#include <string>

// The executable's path with its extension replaced by ".ini" (or ".ini" appended when it has
// none), in lower case. Only the file name is lowered when the path has "/" separators: the
// folders of a case-sensitive file system keep their spelling, so the file stays beside the
// executable. A path with no "/" (such as "C:\Apps\BEAT.EXE") is lowered as a whole.
std::string SettingsPathFor(const std::string& executablePath);
