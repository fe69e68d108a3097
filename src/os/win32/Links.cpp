// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links and junctions read through FSCTL_GET_REPARSE_POINT.
#include "win32/Links.h"

#include <winioctl.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "win32/WideText.h"

namespace os::win32 {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool TagOf(HANDLE file, FILE_ATTRIBUTE_TAG_INFO& tag) {
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag);
}

// The reparse data's layout (ntifs.h's REPARSE_DATA_BUFFER): a header, then for a symbolic
// link four name offsets and lengths in bytes and its flags, for a mount point the offsets
// alone, then the names.
struct ReparseHeader {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset;
  USHORT substituteLength;
  USHORT printOffset;
  USHORT printLength;
};

// "\??\C:\x" is "C:\x", "\??\UNC\server\share" is "\\server\share".
std::optional<std::wstring> DosPathOf(std::wstring_view native) {
  constexpr std::wstring_view kNative = L"\\??\\";
  if (!native.starts_with(kNative)) return std::wstring(native);
  native.remove_prefix(kNative.size());
  if (native.starts_with(L"UNC\\")) return L"\\\\" + std::wstring(native.substr(4));
  if (native.size() >= 2 && native[1] == L':') return std::wstring(native);
  return std::nullopt;
}

}  // namespace

HANDLE OpenKeepingLink(const std::wstring& path, DWORD access, DWORD disposition) {
  const HANDLE handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (handle == INVALID_HANDLE_VALUE || !TagOf(handle, tag) || !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      IsReparseTagNameSurrogate(tag.ReparseTag))
    return handle;
  CloseHandle(handle);
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsLink(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return TagOf(file, tag) && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         IsReparseTagNameSurrogate(tag.ReparseTag);
}

std::optional<LinkTarget> TargetOf(HANDLE link) {
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                       &size, nullptr) ||
      size < sizeof(ReparseHeader))
    return std::nullopt;
  ReparseHeader header{};
  std::memcpy(&header, buffer.data(), sizeof header);
  std::size_t names = sizeof header;
  bool relative = false;
  if (header.tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags = 0;
    if (size < names + sizeof flags) return std::nullopt;
    std::memcpy(&flags, buffer.data() + names, sizeof flags);
    names += sizeof flags;
    relative = flags & SYMLINK_FLAG_RELATIVE;
  } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  const std::size_t begin = names + header.substituteOffset;
  if (begin + header.substituteLength > size) return std::nullopt;
  std::wstring substitute(header.substituteLength / sizeof(wchar_t), L'\0');
  std::memcpy(substitute.data(), buffer.data() + begin, substitute.size() * sizeof(wchar_t));
  const auto path = relative ? std::optional(substitute) : DosPathOf(substitute);
  if (!path || path->empty()) return std::nullopt;
  return LinkTarget{Narrow(*path), relative};
}

}  // namespace os::win32
