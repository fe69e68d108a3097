// SPDX-License-Identifier: GPL-3.0-or-later
// TIniFile: the reading rules of integer settings, decimal writes, and the failed write.
#include "vcl/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

#include "support/TempFolder.h"

namespace {

// Writes small settings files in a temporary folder and checks what TIniFile reads from them, what
// it writes, and when it touches the disk. A table drives the integer rules, with one key per
// text. The other tests cover looking up keys and sections, and a write that fails. The constant
// is the fallback given to the reads in the table; no valid text there has that value, so a
// refused text cannot pass for a parsed one.
constexpr int kDefault = 12345;

TEST(IniFileReadInteger, FollowsTheReadingRules) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      // Decimal, with an optional sign, within the 32-bit range.
      {"300", 300}, {"3", 3}, {"+90", 90}, {"-1", -1}, {"0042", 42}, {"-0", 0},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      {"2147483648", kDefault}, {"-2147483649", kDefault}, {"4294967295", kDefault},
      // Hexadecimal after $, x, X, 0x or 0X: up to 8 significant digits, a 32-bit pattern.
      {"0x5A", 90}, {"0X5a", 90}, {"$5A", 90}, {"x5A", 90}, {"X5a", 90}, {"0x5A0", 1440},
      {"$FFFFFFFF", -1}, {"0xFFFFFFFF", -1}, {"$80000000", INT_MIN}, {"$000000001", 1},
      {"$100000000", kDefault},
      // Everything else gives the default.
      {"", kDefault}, {"abc", kDefault}, {"90 abc", kDefault}, {"90abc", kDefault},
      {"-$10", kDefault}, {"+$10", kDefault}, {"-0x10", kDefault}, {"+", kDefault}, {"-", kDefault},
      {"$", kDefault}, {"x", kDefault}, {"0x", kDefault}, {"0x-5", kDefault}, {"00x5", kDefault},
      {"$5G", kDefault}, {"5A", kDefault}, {"1e3", kDefault}, {"9.5", kDefault}, {"1 000", kDefault},
  };
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  std::string content = "[T]\n";
  // Keys are numbered by table position, so the loop that reads can find the text of case i again
  // as Ki.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    content += "K" + std::to_string(i) + "=" + cases[i].text + "\n";
  WriteFile(file, content);

  TIniFile ini(file);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadInteger("T", "K" + std::to_string(i), kDefault), cases[i].expected)
        << "text \"" << cases[i].text << "\"";
  // A missing key and a missing section end the same way as an unreadable text: the default comes
  // back and nothing is raised.
  EXPECT_EQ(ini.ReadInteger("T", "Missing", kDefault), kDefault);
  EXPECT_EQ(ini.ReadInteger("Missing", "K0", kDefault), kDefault);
}

TEST(IniFileWriteInteger, WritesDecimalThatReadsBack) {
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  TIniFile ini(file);
  ini.WriteInteger("MIDI", "Device", -1);
  ini.WriteInteger("MIDI", "Low", INT_MIN);
  ini.WriteInteger("MIDI", "Velocity", 255);

  // The file is read while ini is still alive and with no flush call, so each write must have
  // reached the disk by the time it returned.
  EXPECT_EQ(ReadFile(file), "[MIDI]\nDevice=-1\nLow=-2147483648\nVelocity=255\n");
  EXPECT_EQ(ini.ReadInteger("MIDI", "Low", 0), INT_MIN);
}

TEST(IniFile, AValueExistsWhenItsKeyIsThereEvenEmpty) {
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  TIniFile ini(file);
  EXPECT_FALSE(ini.ValueExists("MIDI", "Port")) << "no file";
  WriteFile(file, "[MIDI]\nport =\nDevice=2\n[OTHER]\nName=x\n");
  // The file was written after ini was created and after it had answered once, so the answer must
  // come from the file as it is now. Section and key match regardless of case, and the space
  // before "=" is not part of the key.
  EXPECT_TRUE(ini.ValueExists("midi", "Port"));
  EXPECT_TRUE(ini.ValueExists("MIDI", "Device"));
  // Name does exist, but under OTHER: the search has to stop at the next section header.
  EXPECT_FALSE(ini.ValueExists("MIDI", "Name"));
  EXPECT_FALSE(ini.ValueExists("POSITION", "Port"));
}

TEST(IniFile, CreatingAndReadingTouchNoFile) {
  TempFolder folder;
  auto* ini = new TIniFile(folder.Path("settings.ini"));
  EXPECT_EQ(ini->ReadInteger("PENDULIX", "Tempo", 120), 120);
  ini->Free();
  // Neither construction, reading nor Free may leave an empty file behind.
  EXPECT_TRUE(folder.Names().empty());
}

TEST(IniFileWriteInteger, UnwritableFileRaisesWithItsPath) {
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  WriteFile(file, "[PENDULIX]\nTempo=90\n");
  // Read permission stays, so the last check can still read the file that refused the write.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);

  TIniFile ini(file);
  try {
    ini.WriteInteger("PENDULIX", "Tempo", 120);
    FAIL() << "the write was reported as done";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), "Unable to write to " + file);
  }
  // The failed write must leave the old 90 both in the file and in what ini answers.
  EXPECT_EQ(ini.ReadInteger("PENDULIX", "Tempo", 0), 90);
}

}  // namespace
