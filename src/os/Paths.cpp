// SPDX-License-Identifier: GPL-3.0-or-later
// Both platforms' path rules as plain text rules, so that each can be tried on the other.
#include "os/Paths.h"

#include <algorithm>

namespace os {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char PreferredSeparator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// Where the part after `from` that is no separator ends.
std::size_t EndOfName(std::string_view path, std::size_t from, PathStyle style) {
  while (from < path.size() && !IsPathSeparator(path[from], style)) ++from;
  return from;
}

std::size_t WindowsRootLength(std::string_view path) {
  const auto separatorAt = [&](std::size_t i) { return i < path.size() && IsPathSeparator(path[i], PathStyle::Windows); };
  if (separatorAt(0) && separatorAt(1)) {
    // \\server\share\ : the server and the share belong to the root.
    const std::size_t server = EndOfName(path, 2, PathStyle::Windows);
    if (server >= path.size()) return path.size();
    const std::size_t share = EndOfName(path, server + 1, PathStyle::Windows);
    return separatorAt(share) ? share + 1 : share;
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') return separatorAt(2) ? 3 : 2;
  return separatorAt(0) ? 1 : 0;
}

// Where the name begins: after the last separator below the root (on Windows, or ":").
std::size_t NameStart(std::string_view path, PathStyle style) {
  const std::size_t root = RootOf(path, style).size();
  for (std::size_t i = path.size(); i > root; --i) {
    const char c = path[i - 1];
    if (IsPathSeparator(c, style) || (style == PathStyle::Windows && c == ':')) return i;
  }
  return root;
}

}  // namespace

bool IsPathSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

std::string_view RootOf(std::string_view path, PathStyle style) {
  if (style == PathStyle::Windows) return path.substr(0, WindowsRootLength(path));
  return path.substr(0, !path.empty() && path.front() == '/' ? 1 : 0);
}

bool IsAbsolutePath(std::string_view path, PathStyle style) {
  const std::string_view root = RootOf(path, style);
  if (style == PathStyle::Posix) return !root.empty();
  // A drive with its separator, or a share; a lone separator depends on the current drive.
  const bool share = root.size() >= 2 && IsPathSeparator(root[0], style) && IsPathSeparator(root[1], style);
  const bool driveWithSeparator = root.size() == 3 && root[1] == ':';
  return share || driveWithSeparator;
}

std::string_view FileNameOf(std::string_view path, PathStyle style) { return path.substr(NameStart(path, style)); }

std::string FolderOf(std::string_view path, PathStyle style) {
  const std::size_t root = RootOf(path, style).size();
  std::size_t end = path.size();
  while (end > root && !IsPathSeparator(path[end - 1], style)) --end;
  while (end > root && IsPathSeparator(path[end - 1], style)) --end;
  if (end == 0) return ".";
  return std::string(path.substr(0, end));
}

std::string_view ExtensionOf(std::string_view path, PathStyle style) {
  const std::string_view name = FileNameOf(path, style);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string WithExtension(std::string_view path, std::string_view extension, PathStyle style) {
  const std::string_view kept = path.substr(0, path.size() - ExtensionOf(path, style).size());
  std::string changed(kept);
  changed += extension;
  return changed;
}

std::string JoinPath(std::string_view folder, std::string_view relative, PathStyle style) {
  if (relative.empty()) return std::string(folder);
  if (folder.empty()) return std::string(relative);
  const std::string_view relativeRoot = RootOf(relative, style);
  if (!relativeRoot.empty()) {
    if (style == PathStyle::Posix || relativeRoot.size() > 1) return std::string(relative);
    // "\x" is the top of the folder's drive or share.
    std::string_view folderRoot = RootOf(folder, style);
    while (!folderRoot.empty() && IsPathSeparator(folderRoot.back(), style)) folderRoot.remove_suffix(1);
    return std::string(folderRoot) + std::string(relative);
  }
  std::string joined(folder);
  const bool driveAlone = style == PathStyle::Windows && folder == RootOf(folder, style) && folder.back() == ':';
  if (!IsPathSeparator(folder.back(), style) && !driveAlone) joined += PreferredSeparator(style);
  joined += relative;
  return joined;
}

std::vector<std::string> ComponentsOf(std::string_view path, PathStyle style) {
  std::vector<std::string> components;
  std::size_t begin = RootOf(path, style).size();
  while (begin < path.size()) {
    const std::size_t end = EndOfName(path, begin, style);
    if (end > begin) components.emplace_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return components;
}

namespace {

// The same name, ASCII letters alike in either case on Windows.
bool SameName(std::string_view a, std::string_view b, PathStyle style) {
  if (style == PathStyle::Posix) return a == b;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A root with its separators written either way on Windows.
std::string CanonicalRoot(std::string_view root, PathStyle style) {
  std::string canonical(root);
  if (style == PathStyle::Windows)
    for (char& c : canonical)
      if (c == '/') c = '\\';
  return canonical;
}

}  // namespace

bool PathLiesWithin(std::string_view path, std::string_view folder, PathStyle style) {
  if (!IsAbsolutePath(path, style) || !IsAbsolutePath(folder, style)) return false;
  if (!SameName(CanonicalRoot(RootOf(path, style), style), CanonicalRoot(RootOf(folder, style), style), style))
    return false;
  const std::vector<std::string> names = ComponentsOf(path, style), folderNames = ComponentsOf(folder, style);
  if (names.size() < folderNames.size()) return false;
  for (std::size_t i = 0; i < folderNames.size(); ++i)
    if (!SameName(names[i], folderNames[i], style)) return false;
  return true;
}

}  // namespace os
