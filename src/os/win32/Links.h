// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' links are reparse points that name another file: symbolic links and junctions. A
// reparse point of another kind (a cloud file's placeholder, a deduplicated file) is the file
// itself, whose driver serves its data.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace os::win32 {

// The file opened without following a link at its end; where it is a reparse point but no link,
// opened again through it. INVALID_HANDLE_VALUE with the error where the open fails.
HANDLE OpenKeepingLink(const std::wstring& path, DWORD access, DWORD disposition);

// The handle, opened on the reparse point itself, is a link.
bool IsLink(HANDLE file);

struct LinkTarget {
  std::string path;  // UTF-8, as the link has it: "C:\x", "\\server\share\x", "..\x"
  bool relative = false;
};

// Where the link points; nullopt where it is no link or points at no path (a volume by its
// GUID, as a mount point does).
std::optional<LinkTarget> TargetOf(HANDLE link);

}  // namespace os::win32
