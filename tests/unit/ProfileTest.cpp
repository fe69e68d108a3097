// The profile functions on real files: reading hand-edited files, keeping every other line
// when writing, and writes that fail without harming the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>

#include "os/Profile.h"
#include "support/TempFolder.h"

namespace {

constexpr const char* kMissing = "<missing>";

std::string Read(const std::string& file, const char* section, const char* key, DWORD size = 2048) {
  std::string buffer(size, '#');
  const DWORD length =
      GetPrivateProfileString(section, key, kMissing, buffer.data(), size, file.c_str());
  EXPECT_EQ(buffer[length], '\0');
  return buffer.substr(0, length);
}

bool Write(const std::string& file, const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, file.c_str()) != FALSE;
}

// As a user's editor may leave it: a byte-order mark, CRLF line ends, a comment, a key before
// any section, blanks around "=" and around values, tabs, a repeated key, a section written
// in other letter case and one written twice, an odd line, and no newline at the end.
const std::string kHandEdited =
    "\xEF\xBB\xBF; Pendulix settings\r\n"
    "Orphan=1\r\n"
    "[PENDULIX]\r\n"
    "  Tempo = 90  \r\n"
    "Beats=3\r\n"
    "beats=7\r\n"
    "\r\n"
    "[ midi ]\r\n"
    "Device\t=\t-1\r\n"
    "Empty=\r\n"
    "a line without an equals sign\r\n"
    "\r\n"
    "[Pendulix]\r\n"
    "Extra=5\r\n"
    "[POSITION]\r\n"
    "Left=-3000";

TEST(ProfileRead, FindsKeysOfAHandEditedFile) {
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  WriteFile(file, kHandEdited);

  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"PENDULIX", "Tempo", "90"},   {"pendulix", "TEMPO", "90"}, {" PENDULIX ", " Tempo ", "90"},
      {"PENDULIX", "Beats", "3"},    {"MIDI", "Device", "-1"},    {"MIDI", "Empty", ""},
      {"MIDI", "Missing", kMissing}, {"NOPE", "Tempo", kMissing}, {"PENDULIX", "Orphan", kMissing},
      {"POSITION", "Left", "-3000"}, {"MIDI", "Tempo", kMissing}, {"PENDULIX", "Extra", "5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST(ProfileRead, MissingFileGivesTheDefault) {
  TempFolder folder;
  EXPECT_EQ(Read(folder.Path("none.ini"), "PENDULIX", "Tempo"), kMissing);
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(GetPrivateProfileString("A", "B", nullptr, buffer, 8, folder.Path("none.ini").c_str()),
            0u);
  EXPECT_STREQ(buffer, "");
  // Listing sections or keys is not offered.
  EXPECT_EQ(GetPrivateProfileString(nullptr, "B", "d", buffer, 8, folder.Path("none.ini").c_str()),
            0u);
  EXPECT_STREQ(buffer, "");
}

TEST(ProfileRead, CutsAValueToTheBuffer) {
  TempFolder folder;
  const std::string file = folder.Path("long.ini");
  WriteFile(file, "[S]\nK=" + std::string(3000, '7') + "\n");

  EXPECT_EQ(Read(file, "S", "K"), std::string(2047, '7'));
  EXPECT_EQ(Read(file, "S", "K", 4), "777");
  EXPECT_EQ(Read(file, "S", "K", 1), "");
  char untouched = '#';
  EXPECT_EQ(GetPrivateProfileString("S", "K", "", &untouched, 0, file.c_str()), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST(ProfileWrite, ChangesOnlyTheValueAndKeepsEveryOtherLine) {
  TempFolder folder;
  const std::string file = folder.Path("settings.ini");
  WriteFile(file, kHandEdited);

  // The first of the key's lines changes, its spelling and the blanks before the value kept.
  ASSERT_TRUE(Write(file, "pendulix", "TEMPO", "120"));
  ASSERT_TRUE(Write(file, "PENDULIX", "Beats", "4"));
  ASSERT_TRUE(Write(file, "PENDULIX", "Extra", "6"));
  // A new key follows the last line of its section that is not blank, even one without "=";
  // after a last line without a newline, that line gets one.
  ASSERT_TRUE(Write(file, "MIDI", "MinorTick", "33"));
  ASSERT_TRUE(Write(file, "PENDULIX", "Volume", "9"));  // into the first of its sections
  ASSERT_TRUE(Write(file, "POSITION", "Top", "331"));
  // A new section goes at the end, after a blank line.
  ASSERT_TRUE(Write(file, "EXTRA", "Key", "v"));

  EXPECT_EQ(ReadFile(file),
            "\xEF\xBB\xBF; Pendulix settings\r\n"
            "Orphan=1\r\n"
            "[PENDULIX]\r\n"
            "  Tempo = 120\r\n"
            "Beats=4\r\n"
            "beats=7\r\n"
            "Volume=9\r\n"
            "\r\n"
            "[ midi ]\r\n"
            "Device\t=\t-1\r\n"
            "Empty=\r\n"
            "a line without an equals sign\r\n"
            "MinorTick=33\r\n"
            "\r\n"
            "[Pendulix]\r\n"
            "Extra=6\r\n"
            "[POSITION]\r\n"
            "Left=-3000\r\n"
            "Top=331\r\n"
            "\r\n"
            "[EXTRA]\r\n"
            "Key=v\r\n");
  EXPECT_EQ(Read(file, "MIDI", "MinorTick"), "33");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"settings.ini"});
}

TEST(ProfileWrite, BuildsANewFileInTheOrderOfWriting) {
  TempFolder folder;
  const std::string file = folder.Path("pendulix.ini");
  for (auto [section, key, value] : {std::tuple{"POSITION", "Left", "440"},
                                     {"POSITION", "Top", "331"},
                                     {"PENDULIX", "Tempo", "120"},
                                     {"PENDULIX", "Beats", "4"},
                                     {"MIDI", "Device", "-1"},
                                     {"MIDI", "MinorTick", "33"}})
    ASSERT_TRUE(Write(file, section, key, value));

  EXPECT_EQ(ReadFile(file),
            "[POSITION]\nLeft=440\nTop=331\n\n"
            "[PENDULIX]\nTempo=120\nBeats=4\n\n"
            "[MIDI]\nDevice=-1\nMinorTick=33\n");
}

TEST(ProfileWrite, KeepsTheFilesPermissionsAndFollowsALink) {
  TempFolder folder;
  const std::string target = folder.Path("real.ini");
  const std::string link = folder.Path("link.ini");
  WriteFile(target, "[S]\nK=1\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  ASSERT_TRUE(Write(link, "S", "K", "2"));

  struct stat status {};
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile(target), "[S]\nK=2\n");
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Each way a write can fail leaves the old file as it was and no temporary file behind.
TEST(ProfileWrite, FailureLeavesTheOldFileUntouched) {
  const std::string before = "; keep me\n[S]\nK=1\n";
  struct Case {
    const char* name;
    // Prepares the folder; returns the path to write.
    std::function<std::string(TempFolder&)> setUp;
  };
  const Case cases[] = {
      {"read-only file",
       [](TempFolder& f) {
         chmod(f.Path("s.ini").c_str(), 0444);
         return f.Path("s.ini");
       }},
      {"read-only folder",
       [](TempFolder& f) {
         chmod(f.Path().c_str(), 0555);
         return f.Path("s.ini");
       }},
      {"missing folder", [](TempFolder& f) { return f.Path("no/such/s.ini"); }},
      {"a folder in the file's place",
       [](TempFolder& f) {
         mkdir(f.Path("d.ini").c_str(), 0755);
         return f.Path("d.ini");
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteFile(folder.Path("s.ini"), before);
    const std::string target = c.setUp(folder);
    const auto namesBefore = folder.Names();

    EXPECT_FALSE(Write(target, "S", "K", "2")) << c.name;

    chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(ReadFile(folder.Path("s.ini")), before) << c.name;
    EXPECT_EQ(folder.Names(), namesBefore) << c.name;
  }
}

TEST(ProfileWrite, FullDiskLeavesTheOldFileUntouched) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string before = "[S]\nK=1\n";
  WriteFile(file, before);

  // A file-size limit makes the write of the temporary file fail part way, as a full disk does.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = Write(file, "S", "K", std::string(1000, '9').c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

// Names and values that would break the file's lines, or ask for what is not offered.
TEST(ProfileWrite, RefusesWhatCannotBeStoredOnOneLine) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string before = "[S]\nK=1\n";
  WriteFile(file, before);

  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"S", "K", "1\n[EVIL]"}, {"S", "K", "1\r"},   {"S", "A=B", "1"}, {"S", "K\nX", "1"},
      {"S]", "K", "1"},        {"S\n", "K", "1"},   {"S", "", "1"},    {"", "K", "1"},
      {"S", " ", "1"},         {"S", "[K]", "1"},   {"S", ";K", "1"},  {nullptr, "K", "1"},
      {"S", nullptr, "1"},     {"S", "K", nullptr},
  };
  for (const Case& c : cases) EXPECT_FALSE(Write(file, c.section, c.key, c.value));
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", nullptr));
  EXPECT_EQ(ReadFile(file), before);
}

}  // namespace
