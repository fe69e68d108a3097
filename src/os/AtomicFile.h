// Whole-file reads, and replacement of a file that never leaves it torn or empty.
#pragma once

#include <string>
#include <string_view>

namespace os {

enum class FileRead { Done, Missing, Failed };

// Reads the whole file into `bytes` (left empty unless Done). Missing: no file at `path`.
FileRead ReadWholeFile(const std::string& path, std::string& bytes);

// Gives the file at `path` the content `bytes` in one step: a temporary file beside it is
// written, flushed to the disk and renamed over it; a symbolic link is followed, so the file it
// names is the one replaced. The file keeps its permissions; a new one gets the usual ones.
// False, with the old file untouched and no temporary file left, when any step fails or when
// the file or its folder is read-only: not writable for the caller, or with every write
// permission off (so that marking it read-only holds for every user, as it would with an
// in-place write).
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace os
