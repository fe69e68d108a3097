// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files that a write of a file makes beside it, "<file>.tmp-<pid>-<count>", and
// the clearing of those that writers killed before their rename left behind.
#pragma once

#include <string>

#include "PlatformFiles.h"

namespace os {

// A new, empty file beside `path` with a name no other writer uses; not open where none could
// be made.
platform::OpenFile CreateTemporaryBeside(const std::string& path, std::string& temporaryPath);

// Removes the temporary files beside `path` whose writing process no longer runs. Only a
// writer that holds the file's lock calls it, so no other writer of ours is half way.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace os
