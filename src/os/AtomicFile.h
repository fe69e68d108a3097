// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads of a settings file, and writes that never leave it torn or empty, never take
// it from its owner and never block on what is not an ordinary file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// A settings file is an ordinary file of modest size; anything larger is not read at all.
inline constexpr std::size_t kLargestSettingsFile = 1 << 20;

enum class FileRead { Done, Missing, Failed };

// Reads the whole file into `bytes` (left empty unless Done) as its last write left it: after
// a write in place that was cut short, the content that write was making (see below).
// Missing: no file at `path`. Failed for anything but a regular file of at most
// kLargestSettingsFile bytes, which is never opened in a way that could block (a FIFO, a
// device) nor read whole (a huge file), and for a path through a link that may not be followed
// (os/FollowedPath.h).
FileRead ReadWholeFile(const std::string& path, std::string& bytes);

// Gives the file at `path` the content `bytes`; symbolic links are followed where the caller may
// follow them (os/FollowedPath.h), so the file a link names is the one written, made where it is
// missing, and the link stays. False, with the old content kept and no temporary file left, when
// any step fails, when what is there is not a regular file, when `bytes` is more than
// kLargestSettingsFile (the reader would refuse it), when a folder stands at the journal's name,
// or when the file or its folder is read-only: not writable for the caller, or with every write
// permission off (so that marking it read-only holds for every user, as it would with an
// in-place write).
//
// Normally a temporary file beside it is written, flushed to the disk, given the old file's
// owner, group and permissions (a new file made by root: the folder's owner and group), and
// renamed over it. Where the replacement could not be the old file's equal (its owner or group
// is one that the caller cannot give away; it has extended attributes, such as an ACL, that a
// new file would not have) or would part it from its other hard links, the file is written in
// place instead: the new content is first kept complete beside it as "<file>.journal"
// (os/Journal.h), which readers take meanwhile and after a crash, and removed once the file
// holds it. Readers take a journal only when it is a complete record, not reached through a
// link, made by the file's owner or by the reader.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace os
