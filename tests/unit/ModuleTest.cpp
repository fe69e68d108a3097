// SPDX-License-Identifier: GPL-3.0-or-later
// The running executable's path, whole and cut to a small buffer, and the name the program goes by.
#include "os/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/Identity.h"
#include "os/Paths.h"
#include "vcl/SysUtils.h"

namespace {

TEST(GetModuleFileName, GivesTheFullPathOfTheRunningProgram) {
  char path[4096];
  const DWORD length = GetModuleFileName(HMODULE{}, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path).size(), length);
  EXPECT_TRUE(os::IsAbsolutePath(path)) << path;
  EXPECT_EQ(os::FileNameOf(path), "module_test" PENDULIX_EXECUTABLE_SUFFIX) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(ParamStr(0), path);
  EXPECT_EQ(ParamCount(), 0) << "run without arguments";
  EXPECT_EQ(ParamStr(1), "");
}

TEST(GetModuleFileName, CutsThePathToTheBuffer) {
  char whole[4096];
  GetModuleFileName(HMODULE{}, whole, sizeof whole);
  // Filled with other characters, so the terminator has to come from the call.
  char small[6] = "#####";
  // A cut path returns the buffer size, 6, although just 5 characters were stored; a path that
  // fits returns less than the size.
  EXPECT_EQ(GetModuleFileName(HMODULE{}, small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), std::string(whole).substr(0, 5));
  EXPECT_EQ(GetModuleFileName(HMODULE{}, small, 0), 0u);
  EXPECT_EQ(GetModuleFileName(HMODULE{42}, whole, sizeof whole), 0u);
}

TEST(ApplicationName, IsTheProgramFileNameUntilTheApplicationNamesItself) {
  EXPECT_EQ(os::ApplicationName(), "module_test");
  os::SetApplicationName("Beat Keeper");
  EXPECT_EQ(os::ApplicationName(), "Beat Keeper");
  // An empty name takes the given one back, which also leaves the process as the test found it.
  os::SetApplicationName("");
  EXPECT_EQ(os::ApplicationName(), "module_test");
}

}  // namespace
