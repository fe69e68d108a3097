// SPDX-License-Identifier: GPL-3.0-or-later
// Small steps of file input and output that the settings files' code shares.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace os {

// open() again after an interrupting signal; -1 with errno on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0);

// Writes all of `bytes` from the descriptor's current offset.
bool WriteAll(int fd, std::string_view bytes);

// Makes a rename or a removal in the folder reach the disk.
void SyncFolder(const std::string& folder);

}  // namespace os
