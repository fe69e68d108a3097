// SPDX-License-Identifier: GPL-3.0-or-later
// Profile writes made as one: while a batch lives, the files that its thread writes stay locked
// for other processes (os/Profile.h).
#pragma once

namespace os {

// The profile writes that this thread makes while a batch lives go in as one for other
// processes: each file stays locked from its first write to the end of the batch, so two
// programs that write the same keys at once leave one program's set whole, not a mix of both.
// A writer waits a few seconds at most for another's batch, then writes without the lock.
// Batches nest; the outermost one lets go.
class ProfileWriteBatch {
 public:
  ProfileWriteBatch();
  ~ProfileWriteBatch();

  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
};

}  // namespace os
