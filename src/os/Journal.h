// SPDX-License-Identifier: GPL-3.0-or-later
// The journal that a write in place keeps beside a settings file: the file's new content, whole,
// for readers to take while the file itself may be torn.
//
// A journal is the content followed by one closing line that only a complete record has:
//   NUL "profile journal: " <length of the content> " bytes, FNV-1a " <16 hex digits> "\n"
// The length and the checksum (64-bit FNV-1a of the content) tell a journal cut off, or a file
// that some other program left under that name, from the record of a write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The journal of `content`.
std::string JournalRecord(std::string_view content);

// The content that `record` keeps, if it is a complete journal.
std::optional<std::string> JournalContent(std::string_view record);

}  // namespace os
