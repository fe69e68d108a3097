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
// device) nor read whole (a huge file).
FileRead ReadWholeFile(const std::string& path, std::string& bytes);

// Gives the file at `path` the content `bytes`; a symbolic link is followed, so the file it
// names is the one written. False, with the old content kept and no temporary file left, when
// any step fails, when what is there is not a regular file, or when the file or its folder is
// read-only: not writable for the caller, or with every write permission off (so that marking
// it read-only holds for every user, as it would with an in-place write).
//
// Normally a temporary file beside it is written, flushed to the disk, given the old file's
// owner, group and permissions (a new file made by root: the folder's owner and group), and
// renamed over it. Where the replacement could not be the
// old file's equal (its owner or group is one that the caller cannot give away) or would part
// it from its other hard links, the file is written in place instead: the new content is first
// kept complete beside it as "<file>.journal", which readers take meanwhile and after a crash,
// and removed once the file holds it.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace os
