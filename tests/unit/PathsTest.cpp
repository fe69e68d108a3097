// SPDX-License-Identifier: GPL-3.0-or-later
// Paths taken apart and joined by POSIX's rules and by Windows', each tried here whatever the
// platform.
#include "os/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using os::PathStyle;

struct Parts {
  const char* path;
  const char* root;
  bool absolute;
  const char* name;
  const char* folder;
  const char* extension;
};

void ExpectParts(const Parts& c, PathStyle style) {
  SCOPED_TRACE(c.path);
  EXPECT_EQ(os::RootOf(c.path, style), c.root);
  EXPECT_EQ(os::IsAbsolutePath(c.path, style), c.absolute);
  EXPECT_EQ(os::FileNameOf(c.path, style), c.name);
  EXPECT_EQ(os::FolderOf(c.path, style), c.folder);
  EXPECT_EQ(os::ExtensionOf(c.path, style), c.extension);
}

TEST(PosixPaths, TakeThePartsApart) {
  const Parts cases[] = {
      {"", "", false, "", ".", ""},
      {"beat", "", false, "beat", ".", ""},
      {"beat.ini", "", false, "beat.ini", ".", ".ini"},
      {"/", "/", true, "", "/", ""},
      {"/beat", "/", true, "beat", "/", ""},
      {"/home/me/beat.tar.gz", "/", true, "beat.tar.gz", "/home/me", ".gz"},
      {"a/b", "", false, "b", "a", ""},
      {"a//b", "", false, "b", "a", ""},
      {"a/b/", "", false, "", "a/b", ""},
      {"/home/my.app/pendulix", "/", true, "pendulix", "/home/my.app", ""},
      {".profile", "", false, ".profile", ".", ".profile"},
      {"beat.", "", false, "beat.", ".", "."},
      // A backslash and a colon are a POSIX name's own characters.
      {"C:\\Apps\\BEAT.EXE", "", false, "C:\\Apps\\BEAT.EXE", ".", ".EXE"},
      {"a.b\\c", "", false, "a.b\\c", ".", ".b\\c"},
      {"x:y", "", false, "x:y", ".", ""},
  };
  for (const Parts& c : cases) ExpectParts(c, PathStyle::Posix);
}

TEST(WindowsPaths, TakeThePartsApart) {
  const Parts cases[] = {
      {"", "", false, "", ".", ""},
      {"beat.exe", "", false, "beat.exe", ".", ".exe"},
      {"C:\\Apps\\BEAT.EXE", "C:\\", true, "BEAT.EXE", "C:\\Apps", ".EXE"},
      {"C:/Apps/beat", "C:/", true, "beat", "C:/Apps", ""},
      {"c:\\beat.ini", "c:\\", true, "beat.ini", "c:\\", ".ini"},
      {"C:\\", "C:\\", true, "", "C:\\", ""},
      {"C:", "C:", false, "", "C:", ""},
      {"C:beat.ini", "C:", false, "beat.ini", "C:", ".ini"},
      {"\\Apps\\beat", "\\", false, "beat", "\\Apps", ""},
      {"\\beat", "\\", false, "beat", "\\", ""},
      {"\\\\server\\share\\beat.ini", "\\\\server\\share\\", true, "beat.ini", "\\\\server\\share\\", ".ini"},
      {"\\\\server\\share", "\\\\server\\share", true, "", "\\\\server\\share", ""},
      {"//server/share/a/b.c", "//server/share/", true, "b.c", "//server/share/a", ".c"},
      {"\\\\server", "\\\\server", true, "", "\\\\server", ""},
      {"\\\\?\\C:\\Apps\\beat.exe", "\\\\?\\C:\\", true, "beat.exe", "\\\\?\\C:\\Apps", ".exe"},
      {"a.b\\c", "", false, "c", "a.b", ""},
      {"Tools.new/sub\\beat", "", false, "beat", "Tools.new/sub", ""},
      {"dir\\a\\\\b", "", false, "b", "dir\\a", ""},
      // A stream's name follows the file's, after a colon.
      {"dir\\notes.txt:stream", "", false, "stream", "dir", ""},
      {"C:\\Apps\\Beat Keeper\\BEAT.EXE", "C:\\", true, "BEAT.EXE", "C:\\Apps\\Beat Keeper", ".EXE"},
  };
  for (const Parts& c : cases) ExpectParts(c, PathStyle::Windows);
}

struct Change {
  const char* path;
  const char* extension;
  const char* changed;
};

TEST(PathExtensions, AreReplacedOrAppended) {
  const Change posix[] = {
      {"a/b.c.d", ".ini", "a/b.c.ini"}, {"beat", ".ini", "beat.ini"},       {"beat.", ".ini", "beat.ini"},
      {"beat.exe", "", "beat"},         {"my.app/beat", ".ini", "my.app/beat.ini"}, {"/", ".ini", "/.ini"},
  };
  for (const Change& c : posix) EXPECT_EQ(os::WithExtension(c.path, c.extension, PathStyle::Posix), c.changed) << c.path;
  const Change windows[] = {
      {"C:\\Apps\\BEAT.EXE", ".ini", "C:\\Apps\\BEAT.ini"},
      {"C:\\Tools.new\\beat", ".ini", "C:\\Tools.new\\beat.ini"},
      {"C:beat", ".ini", "C:beat.ini"},
      {"a.b\\c", ".ini", "a.b\\c.ini"},
      {"a.b/c.d", ".ini", "a.b/c.ini"},
      {"\\\\my.server\\share", ".ini", "\\\\my.server\\share.ini"},
  };
  for (const Change& c : windows)
    EXPECT_EQ(os::WithExtension(c.path, c.extension, PathStyle::Windows), c.changed) << c.path;
}

struct Join {
  const char* folder;
  const char* relative;
  const char* joined;
};

TEST(PathJoins, PutOneSeparatorBetween) {
  const Join posix[] = {
      {"a", "b", "a/b"},    {"a/", "b", "a/b"}, {"/", "b", "/b"}, {"", "b", "b"},
      {"a", "", "a"},       {"a", "/b", "/b"},  {"/etc/xdg", "pendulix/pendulix.ini", "/etc/xdg/pendulix/pendulix.ini"},
      {"bin", "../share", "bin/../share"},      {"a", "C:\\b", "a/C:\\b"},
  };
  for (const Join& c : posix) EXPECT_EQ(os::JoinPath(c.folder, c.relative, PathStyle::Posix), c.joined) << c.folder;
  const Join windows[] = {
      {"C:\\Apps", "beat.ini", "C:\\Apps\\beat.ini"},
      {"C:\\Apps\\", "beat.ini", "C:\\Apps\\beat.ini"},
      {"C:/Apps/", "beat.ini", "C:/Apps/beat.ini"},
      {"C:\\", "beat.ini", "C:\\beat.ini"},
      {"C:", "beat.ini", "C:beat.ini"},
      {"C:\\Apps", "D:\\beat.ini", "D:\\beat.ini"},
      {"C:\\Apps", "D:beat.ini", "D:beat.ini"},
      {"C:\\Apps", "\\\\server\\share\\beat.ini", "\\\\server\\share\\beat.ini"},
      {"C:\\Apps\\Sub", "\\beat.ini", "C:\\beat.ini"},
      {"\\\\server\\share\\Apps", "\\beat.ini", "\\\\server\\share\\beat.ini"},
      {"Apps", "\\beat.ini", "\\beat.ini"},
      {"Apps", "Pendulix\\pendulix.ini", "Apps\\Pendulix\\pendulix.ini"},
  };
  for (const Join& c : windows) EXPECT_EQ(os::JoinPath(c.folder, c.relative, PathStyle::Windows), c.joined) << c.folder;
}

TEST(PathComponents, AreTheNamesBelowTheRoot) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(os::ComponentsOf("/home//me/./../beat/", PathStyle::Posix), (Names{"home", "me", ".", "..", "beat"}));
  EXPECT_EQ(os::ComponentsOf("a\\b/c", PathStyle::Posix), (Names{"a\\b", "c"}));
  EXPECT_EQ(os::ComponentsOf("/", PathStyle::Posix), Names{});
  EXPECT_EQ(os::ComponentsOf("C:\\Apps/Sub\\\\beat.exe", PathStyle::Windows), (Names{"Apps", "Sub", "beat.exe"}));
  EXPECT_EQ(os::ComponentsOf("\\\\server\\share\\a", PathStyle::Windows), Names{"a"});
  EXPECT_EQ(os::ComponentsOf("C:beat", PathStyle::Windows), Names{"beat"});
}

TEST(PathsWithin, AreTheFolderOrBelowItNamedAlike) {
  struct Case {
    const char* path;
    const char* folder;
    PathStyle style;
    bool within;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Pendulix\\pendulix.exe", "C:\\Program Files", PathStyle::Windows, true},
      {"c:/program files/Pendulix", "C:\\Program Files\\", PathStyle::Windows, true},
      {"C:\\Program Files", "C:\\Program Files", PathStyle::Windows, true},
      {"C:\\Program Files (x86)\\Pendulix", "C:\\Program Files", PathStyle::Windows, false},
      {"D:\\Program Files\\Pendulix", "C:\\Program Files", PathStyle::Windows, false},
      {"C:\\Users\\me\\Pendulix", "C:\\Program Files", PathStyle::Windows, false},
      {"Program Files\\Pendulix", "C:\\Program Files", PathStyle::Windows, false},
      {"\\\\server\\share\\Apps\\beat", "\\\\SERVER\\share\\apps", PathStyle::Windows, true},
      {"/usr/bin/pendulix", "/usr", PathStyle::Posix, true},
      {"/USR/bin/pendulix", "/usr", PathStyle::Posix, false},
      {"/usrlocal/bin", "/usr", PathStyle::Posix, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::PathLiesWithin(c.path, c.folder, c.style), c.within) << c.path << " within " << c.folder;
}

// The build names the platform it is for.
TEST(NativePaths, FollowThisPlatformsRules) {
  const PathStyle native = PathStyle::PENDULIX_NATIVE_PATH_STYLE;
  EXPECT_EQ(os::NativePathStyle(), native);
  for (const char* path : {"/etc", "C:\\Apps", "C:Apps", "\\\\server\\share\\a", "beat.ini"}) {
    EXPECT_EQ(os::IsAbsolutePath(path), os::IsAbsolutePath(path, native)) << path;
    EXPECT_EQ(os::FolderOf(path), os::FolderOf(path, native)) << path;
  }
  EXPECT_EQ(os::IsPathSeparator('\\'), native == PathStyle::Windows);
}

}  // namespace
