// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives for a given executable, and the file-name functions behind it.
#include "SettingsPath.h"

#include <gtest/gtest.h>

#include "vcl/SysUtils.h"

namespace {

TEST(SettingsPath, IsBesideTheExecutable) {
  struct Case {
    const char* executable;
    const char* settings;
  };
  const Case cases[] = {
      {"C:\\Apps\\Beat Keeper\\BEAT.EXE", "c:\\apps\\beat keeper\\beat.ini"},
      {"C:\\Tools.new\\beat", "c:\\tools.new\\beat.ini"},
      // The folders of a POSIX path keep their spelling; a full stop in one is no extension.
      {"/home/me/my.app/pendulix", "/home/me/my.app/pendulix.ini"},
      {"/opt/Beat Keeper/Pendulix", "/opt/Beat Keeper/pendulix.ini"},
      {"/opt/Tools/BEAT.BIN", "/opt/Tools/beat.ini"},
      {"/opt/\xC3\x84pps/\xC3\x84R.x", "/opt/\xC3\x84pps/\xC3\x84r.ini"},  // only A..Z are lowered
  };
  for (const Case& c : cases) EXPECT_EQ(SettingsPathFor(c.executable), c.settings);
}

TEST(ChangeFileExt, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(ChangeFileExt("a/b.c.d", ".ini"), "a/b.c.ini");
  EXPECT_EQ(ChangeFileExt("C:beat", ".ini"), "C:beat.ini");
  EXPECT_EQ(ChangeFileExt("a.b\\c", ".ini"), "a.b\\c.ini");
  EXPECT_EQ(ChangeFileExt("beat.", ".ini"), "beat.ini");
  EXPECT_EQ(ChangeFileExt("beat.exe", ""), "beat");
  EXPECT_EQ(LowerCase("MiXeD \xC3\x84Z"), "mixed \xC3\x84z");
}

}  // namespace
