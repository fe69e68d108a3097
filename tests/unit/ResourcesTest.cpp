// SPDX-License-Identifier: GPL-3.0-or-later
// The resources under src/app/resources are compiled into every program that links them, by name
// and type, exactly as the files hold them (a bitmap without its file header).
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/Resources.h"

namespace {

// Looks up compiled-in resources by name and type and compares their bytes with the source files,
// read from the source tree while the test runs. A table pairs each lookup with its file and the
// number of leading bytes to leave out, and one test walks that table. A second test covers
// lookups that must fail, and one in another letter case that must succeed.
std::vector<std::byte> ReadSourceFile(const std::string& name) {
  std::ifstream file(std::string(PENDULIX_SOURCE_DIR) + "/src/app/resources/" + name, std::ios::binary);
  std::vector<char> chars{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}

struct Embedded {
  const char* name;
  os::ResourceType type;
  const char* file;
  // Bytes at the start of the file that the embedded copy lacks: with 14, file byte 14 is compared
  // with resource byte 0; with 0 the whole file must match.
  std::size_t headerSkipped;
};

const Embedded kEmbedded[] = {
    {"PENDU", os::ResourceType::Bitmap, "PENDU.bmp", 14},
    {"OFF_UP", os::ResourceType::Bitmap, "OFF_UP.bmp", 14},
    {"OFF_DOWN", os::ResourceType::Bitmap, "OFF_DOWN.bmp", 14},
    {"PAUSE_UP", os::ResourceType::Bitmap, "PAUSE_UP.bmp", 14},
    {"PAUSE_DOWN", os::ResourceType::Bitmap, "PAUSE_DOWN.bmp", 14},
    {"GREEN_OFF", os::ResourceType::Bitmap, "GREEN_OFF.bmp", 14},
    {"GREEN_ON", os::ResourceType::Bitmap, "GREEN_ON.bmp", 14},
    {"RED_OFF", os::ResourceType::Bitmap, "RED_OFF.bmp", 14},
    {"RED_ON", os::ResourceType::Bitmap, "RED_ON.bmp", 14},
    {"MAINICON", os::ResourceType::GroupIcon, "MAINICON.ico", 0},
};

TEST(ResourcesTest, EveryFileIsEmbeddedUnderItsNameAndType) {
  for (const Embedded& expected : kEmbedded) {
    SCOPED_TRACE(expected.name);
    const auto found = os::FindResource(expected.name, expected.type);
    ASSERT_TRUE(found.has_value());
    const std::vector<std::byte> file = ReadSourceFile(expected.file);
    // A file that can't be opened reads as empty and stops the test here; the check also keeps the
    // subspan offset below within the file.
    ASSERT_GT(file.size(), expected.headerSkipped);
    EXPECT_TRUE(std::ranges::equal(*found, std::span(file).subspan(expected.headerSkipped)));
  }
}

TEST(ResourcesTest, NamesFindOnlyTheirOwnType) {
  // Lower case finds the upper-case name, so lookup ignores case.
  EXPECT_TRUE(os::FindResource("pendu", os::ResourceType::Bitmap).has_value());
  EXPECT_FALSE(os::FindResource("PENDU", os::ResourceType::GroupIcon).has_value());
  EXPECT_FALSE(os::FindResource("MAINICON", os::ResourceType::Bitmap).has_value());
  EXPECT_FALSE(os::FindResource("PENDU.bmp", os::ResourceType::Bitmap).has_value());
  EXPECT_FALSE(os::FindResource("NO_SUCH_IMAGE", os::ResourceType::Bitmap).has_value());
}

}  // namespace
