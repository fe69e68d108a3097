// SPDX-License-Identifier: GPL-3.0-or-later
// The write locks that the profile functions take, kept by the batch open on the writing
// thread (os/ProfileWriteBatch.h).
#pragma once

#include <memory>
#include <string>

#include "ProfileLock.h"

namespace os {

// The lock for a write of the file at `resolvedPath`: the one that a batch open on this thread
// already holds for it, else a new one, which the batch keeps if there is one.
std::shared_ptr<FileWriteLock> LockForWriting(const std::string& resolvedPath);

}  // namespace os
