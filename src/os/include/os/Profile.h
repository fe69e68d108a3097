// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files: "[Section]" lines, each followed by "key=value" lines, read and written key
// by key.
//
// Sections and keys match without regard to the case of A..Z, and blanks around names and
// values are removed. The first line of a key wins where a hand-edited file repeats one; a
// section named twice counts as one. A write changes only the value of the key's line (or adds
// the key at the end of its section, or the section at the end of the file) and keeps every
// other line byte for byte: comments, blank lines, other sections, odd lines, line ends (CR LF,
// LF or a CR alone). A file in UTF-16 after its byte-order mark is read and written in it, its
// byte order kept; UTF-16 that is not whole reads as missing keys and cannot be written.
//
// Every write replaces the whole file at once: a temporary file beside it is written, flushed
// to the disk and renamed over the old one, so a crash or a full disk never leaves a torn or
// empty file. The file keeps its owner, group and permissions; where a replacement could not
// keep them (or its ACL and other extended attributes), or the file has other hard links, it is
// written in place, its new content kept beside it until then. A symbolic link is written
// through to its target and stays; root follows only its own links, other users another's
// except in a sticky folder open to all. A write that cannot be made returns FALSE and leaves
// the old file as it was. A file or folder whose write permissions are all off counts as
// read-only, for every user. A settings file is an ordinary file of up to 1 MB: anything else at
// the path (a FIFO, a device, a folder, a larger file) reads as missing keys and cannot be
// written, and is never opened in a way that could block; a write that would take the file past
// 1 MB is not made.
// The file beside the program may be kept in the user's own store (os/ProfileStore.h).
//
// Writers of one file take turns through a lock file beside it, "<file>.lock", which is gone
// again once they are done; temporary files that a killed writer left are cleared by the next.
// Several writes can hold the lock as one (os/ProfileWriteBatch.h).
#pragma once

#include "os/Types.h"

// Copies the value of `key` in `section` of the file, or `defaultValue` (null: empty) when the
// file, the section or the key is missing, into `buffer`, cut to `size` - 1 characters and
// ended by a NUL. Returns the number of characters copied, without the NUL. Listing the
// sections or keys of a file (a null section or key) is not offered: it copies nothing and
// returns 0.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName);

// Sets `key` in `section` of the file to `value`, creating the file, the section and the key as
// needed. FALSE when it could not be written, and for names or values that cannot be stored
// on one line (a line break in any of them, "=" in a key, "]" in a section, an empty name).
// Removing keys or sections (a null key or value) is not offered and gives FALSE.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);
