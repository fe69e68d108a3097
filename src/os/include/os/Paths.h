// SPDX-License-Identifier: GPL-3.0-or-later
// Paths taken apart and put together as text, by the rules of the platform the program runs on
// or of either platform on purpose: nothing here asks the file system.
//
// POSIX: "/" separates, and a path that starts with one is absolute.
// Windows: "\" and "/" both separate; a root is a drive ("C:" relative to that drive's current
// folder, "C:\" absolute), a UNC share ("\\server\share\", absolute) or a lone separator (the
// current drive's top folder). A file's name ends at ":" too: one after a drive, or before an
// alternate stream's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class PathStyle { Posix, Windows };

// The rules of the platform this build is for.
PathStyle NativePathStyle();

bool IsPathSeparator(char c, PathStyle style = NativePathStyle());

// The leading part that no folder may be taken from: "/", "C:\", "C:", "\\server\share\" ...;
// empty for a relative path.
std::string_view RootOf(std::string_view path, PathStyle style = NativePathStyle());

// Names the same place from whatever folder it is used in.
bool IsAbsolutePath(std::string_view path, PathStyle style = NativePathStyle());

// The last part, after every separator and the root: empty for a root or a path that ends in a
// separator.
std::string_view FileNameOf(std::string_view path, PathStyle style = NativePathStyle());

// The folder that holds what `path` names: the text before its name, without the separators
// that end it, its root kept whole; "." for a bare name.
std::string FolderOf(std::string_view path, PathStyle style = NativePathStyle());

// The name's extension from its last ".", that full stop included; empty where it has none.
std::string_view ExtensionOf(std::string_view path, PathStyle style = NativePathStyle());

// `path` with its name's extension replaced by `extension` (which brings its own "."), or with
// `extension` appended where the name has none.
std::string WithExtension(std::string_view path, std::string_view extension, PathStyle style = NativePathStyle());

// `relative` taken from `folder`: `relative` itself where it is absolute (on Windows also where it
// names a drive of its own); one separator between the two.
std::string JoinPath(std::string_view folder, std::string_view relative, PathStyle style = NativePathStyle());

// The names below the root one by one, "." and ".." as they stand; empty names (a doubled or
// trailing separator) left out.
std::vector<std::string> ComponentsOf(std::string_view path, PathStyle style = NativePathStyle());

// `path` names `folder` or something below it, both absolute and named alike: the same root and
// the same names from there (on Windows regardless of the letters' case, as its file systems
// take them; "." and ".." are not resolved).
bool PathLiesWithin(std::string_view path, std::string_view folder, PathStyle style = NativePathStyle());

}  // namespace os
