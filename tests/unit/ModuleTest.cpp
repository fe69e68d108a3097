// The running executable's path, whole and cut to a small buffer.
#include "os/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vcl/SysUtils.h"

namespace {

TEST(GetModuleFileName, GivesTheFullPathOfTheRunningProgram) {
  char path[4096];
  const DWORD length = GetModuleFileName(HMODULE{}, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path).size(), length);
  EXPECT_EQ(path[0], '/');
  EXPECT_TRUE(std::string(path).ends_with("/module_test")) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(ParamStr(0), path);
  EXPECT_EQ(ParamStr(1), "");
}

TEST(GetModuleFileName, CutsThePathToTheBuffer) {
  char whole[4096];
  GetModuleFileName(HMODULE{}, whole, sizeof whole);
  char small[6] = "#####";
  EXPECT_EQ(GetModuleFileName(HMODULE{}, small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), std::string(whole).substr(0, 5));
  EXPECT_EQ(GetModuleFileName(HMODULE{}, small, 0), 0u);
  EXPECT_EQ(GetModuleFileName(HMODULE{42}, whole, sizeof whole), 0u);
}

}  // namespace
