// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions on Windows' own file rules, the counterparts of the POSIX cases: a file
// whose read-only attribute refuses the write, and a file that another handle holds open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProfileFunctions.h"
#include "support/TempFolder.h"

namespace {

using pendulix_tests::Read;
using pendulix_tests::Write;

TEST(Win32ProfileFiles, AReadOnlyFileFailsTheWriteAndStaysAsItWas) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string before = "; keep me\r\n[S]\r\nK=1\r\n";
  WriteFile(file, before);
  // Taking every write permission away sets the file's read-only attribute.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);

  EXPECT_FALSE(Write(file, "S", "K", "2"));

  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Read(file, "S", "K"), "1");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Held open by another handle that does not share deleting (the C runtime's, as an editor may
// hold it): the file cannot be replaced while it is open. The write fails after its retries and
// harms nothing: the old file is whole, the handle goes on reading, no temporary file is left.
TEST(Win32ProfileFiles, AFileHeldOpenWithoutSharingDeletionFailsTheWriteCleanly) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\r\nK=1\r\n");
  std::ifstream other(std::filesystem::path(file), std::ios::binary);
  ASSERT_TRUE(other.is_open());

  EXPECT_FALSE(Write(file, "S", "K", "2"));

  std::string line;
  EXPECT_TRUE(std::getline(other, line)) << "the other handle can no longer read";
  other.close();
  EXPECT_EQ(ReadFile(file), "[S]\r\nK=1\r\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  EXPECT_TRUE(Write(file, "S", "K", "2")) << "once the handle is closed";
}

}  // namespace
