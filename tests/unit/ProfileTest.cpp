// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions on real files: reading hand-edited files, keeping every other line
// when writing, writes that fail without harming the old file, what is at the path in place of
// a settings file, the owner, attributes and links of a file written back, the journal of a
// write in place, and what killed writers leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "os/Profile.h"
#include "support/ChildRun.h"
#include "support/NoSettingsFiles.h"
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

// A file in UTF-16 as its bytes: `text` (its byte-order mark included) a code unit at a time.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}
std::string Utf16Le(std::u16string_view text) { return Utf16(text, false); }
std::string Utf16Be(std::u16string_view text) { return Utf16(text, true); }

// A comment beyond ASCII, a pair of surrogates in UTF-16 included, that must come back as it was.
const std::u16string kUnicodeBefore =
    u"\uFEFF; r\u00E9glages \U0001F3B5\r\n[pendulix]\r\nTempo = 90\r\nBeats=3\r\n\r\n[MIDI]\r\nDevice=-1\r\n";
const std::u16string kUnicodeAfter =
    u"\uFEFF; r\u00E9glages \U0001F3B5\r\n[pendulix]\r\nTempo = 100\r\nBeats=3\r\n\r\n[MIDI]\r\nDevice=-1\r\n"
    u"Velocity=127\r\n\r\n[POSITION]\r\nLeft=10\r\n";

// Each file is read in its own encoding and with its own line ends, and written back in them:
// its byte-order mark and byte order kept, every line that is kept with its own line end, new
// lines with the file's first.
TEST(ProfileEncodings, AFileIsReadAndWrittenBackInItsOwnEncodingAndLineEnds) {
  struct Case {
    const char* name;
    std::string before;
    const char* tempo;
    std::string after;
  };
  const Case cases[] = {
      {"UTF-16LE", Utf16Le(kUnicodeBefore), "90", Utf16Le(kUnicodeAfter)},
      {"UTF-16BE", Utf16Be(kUnicodeBefore), "90", Utf16Be(kUnicodeAfter)},
      {"UTF-16LE with LF and no line end at the end",
       Utf16Le(u"\uFEFF[PENDULIX]\nTempo=90\nBeats=3\n\n[MIDI]\nDevice=-1"), "90",
       Utf16Le(u"\uFEFF[PENDULIX]\nTempo=100\nBeats=3\n\n[MIDI]\nDevice=-1\nVelocity=127\n\n[POSITION]\nLeft=10\n")},
      {"UTF-16LE, only its byte-order mark", Utf16Le(u"\uFEFF"), kMissing,
       Utf16Le(u"\uFEFF[PENDULIX]\nTempo=100\n\n[MIDI]\nVelocity=127\n\n[POSITION]\nLeft=10\n")},
      {"UTF-8 with its byte-order mark",
       "\xEF\xBB\xBF; r\xC3\xA9glages \xF0\x9F\x8E\xB5\r\n[pendulix]\r\nTempo = 90\r\nBeats=3\r\n\r\n[MIDI]\r\n"
       "Device=-1\r\n",
       "90",
       "\xEF\xBB\xBF; r\xC3\xA9glages \xF0\x9F\x8E\xB5\r\n[pendulix]\r\nTempo = 100\r\nBeats=3\r\n\r\n[MIDI]\r\n"
       "Device=-1\r\nVelocity=127\r\n\r\n[POSITION]\r\nLeft=10\r\n"},
      {"CR alone", "[PENDULIX]\rTempo=90\rBeats=3\r\r[MIDI]\rDevice=-1\r", "90",
       "[PENDULIX]\rTempo=100\rBeats=3\r\r[MIDI]\rDevice=-1\rVelocity=127\r\r[POSITION]\rLeft=10\r"},
      {"CR LF, LF and CR mixed", "; mixed\r\n[PENDULIX]\nTempo=90\rBeats=3\r\n\n[MIDI]\rDevice=-1", "90",
       "; mixed\r\n[PENDULIX]\nTempo=100\rBeats=3\r\n\n[MIDI]\rDevice=-1\r\nVelocity=127\r\n\r\n[POSITION]\r\n"
       "Left=10\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, c.before);

    EXPECT_EQ(Read(file, "PENDULIX", "Tempo"), c.tempo);
    EXPECT_EQ(Read(file, "midi", "DEVICE"), c.tempo == kMissing ? kMissing : "-1");
    EXPECT_EQ(Read(file, "PENDULIX", "Beats"), c.tempo == kMissing ? kMissing : "3");
    ASSERT_TRUE(Write(file, "PENDULIX", "Tempo", "100"));
    ASSERT_TRUE(Write(file, "MIDI", "Velocity", "127"));
    ASSERT_TRUE(Write(file, "POSITION", "Left", "10"));

    EXPECT_EQ(ReadFile(file), c.after);
    EXPECT_EQ(Read(file, "PENDULIX", "Tempo"), "100");
    EXPECT_EQ(Read(file, "POSITION", "Left"), "10");
  }
}

// UTF-16 that is not whole cannot be read back as it was, nor written back without harm: it
// reads as missing keys and is not written, as a file that cannot be read.
TEST(ProfileEncodings, BrokenUtf16GivesTheDefaultsAndIsNotWritten) {
  const std::u16string text = u"\uFEFF[PENDULIX]\r\nTempo=90\r\n; x\r\n";
  const auto withUnit = [&](char16_t unit, std::size_t at) {
    std::u16string broken = text;
    broken.insert(at, 1, unit);
    return broken;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"an odd number of bytes", Utf16Le(text) + "x"},
      {"a high surrogate alone", Utf16Le(withUnit(0xD800, text.size() - 2))},
      {"a low surrogate alone", Utf16Le(withUnit(0xDC00, text.size() - 2))},
      {"a high surrogate at the end", Utf16Be(withUnit(0xDBFF, text.size()))},
      {"a low surrogate before a high one", Utf16Be(text + std::u16string{0xDC00, 0xD800, u'\r', u'\n'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, c.bytes);

    EXPECT_EQ(Read(file, "PENDULIX", "Tempo"), kMissing);
    EXPECT_FALSE(Write(file, "PENDULIX", "Tempo", "100"));
    EXPECT_EQ(ReadFile(file), c.bytes);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  }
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

// Replaced, or written in place because a hard link shares it.
TEST(ProfileWrite, FullDiskLeavesTheOldFileUntouched) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    const std::string before = "[S]\nK=1\n";
    WriteFile(file, before);
    if (linked) {
      ASSERT_EQ(link(file.c_str(), folder.Path("link.ini").c_str()), 0);
    }
    const auto namesBefore = folder.Names();

    // A file-size limit makes a write fail part way, as a full disk does.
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
    EXPECT_EQ(Read(file, "S", "K"), "1");
    EXPECT_EQ(folder.Names(), namesBefore);
  }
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

// What may be at the path in place of a settings file. None of it is read (a FIFO or a device
// would block the open or never end; a huge file would cost time and memory for nothing) or
// written, and nothing is made beside it.
TEST(ProfileFiles, WhatIsNoSettingsFileReadsAsMissingAndCannotBeWritten) {
  const std::string settings = "[S]\nK=1\n";
  std::vector<pendulix_tests::NoSettingsFile> cases = pendulix_tests::NoSettingsFiles(settings);
  cases.push_back({"a file one byte over 1 MB", [&](const std::string& path) {
                     pendulix_tests::WriteSparseFile(path, settings, (1 << 20) + 1);
                   }});
  alarm(60);  // a blocked open ends the test program
  for (const pendulix_tests::NoSettingsFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("s.ini");
    c.make(path);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    EXPECT_EQ(Read(path, "S", "K"), kMissing);
    EXPECT_FALSE(Write(path, "S", "K", "2"));

    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  }
  alarm(0);
  EXPECT_NE(access("/dev/zero.lock", F_OK), 0) << "made a lock file beside the device";

  // Up to 1 MB is a settings file.
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  pendulix_tests::WriteSparseFile(path, settings, 1 << 20);
  EXPECT_EQ(Read(path, "S", "K"), "1");
}

// As when the program is run once with sudo: root writes the file back with its owner, group
// and permissions, so that its user can go on writing it; a file that root makes is the
// folder owner's.
TEST(ProfileOwnership, RootWritingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  TempFolder folder;
  ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
  const std::string made = folder.Path("made.ini");
  ASSERT_TRUE(Write(made, "S", "K", "1"));
  struct stat madeStatus {};
  ASSERT_EQ(stat(made.c_str(), &madeStatus), 0);
  EXPECT_EQ(madeStatus.st_uid, kNobody);
  EXPECT_EQ(madeStatus.st_gid, kNobody);

  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(RunInChild([&] { return BecomeNobody() && Write(file, "S", "K", "3") ? 0 : 1; }), 0)
      << "its user can no longer write it";
  EXPECT_EQ(ReadFile(file), "[S]\nK=3\n");
}

// A shared file of another owner that the writer may write through its group: a replacement
// would be the writer's own, so the file is written in place and stays whose it was.
TEST(ProfileOwnership, AFileTheWriterCannotGiveAwayIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to write as another user";
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "; shared\n[S]\nK=1\n");
  ASSERT_EQ(chown(file.c_str(), 0, kNobody), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  EXPECT_EQ(RunInChild([&] { return BecomeNobody() && Write(file, "S", "K", "22") ? 0 : 1; }), 0);

  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(file), "; shared\n[S]\nK=22\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

TEST(ProfileOwnership, HardLinksGoOnSharingTheFile) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string other = folder.Path("other.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);

  ASSERT_TRUE(Write(file, "S", "K", "2"));
  ASSERT_TRUE(Write(other, "S", "L", "3"));

  EXPECT_EQ(ReadFile(file), "[S]\nK=2\nL=3\n");
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"other.ini", "s.ini"}));
}

// The journal that a write in place keeps beside the file, as its closing line is documented
// (os/Journal.h): a journal left by another version of the program must still be read.
std::string Journal(const std::string& content) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : content) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  char closing[96];
  std::snprintf(closing, sizeof closing, "profile journal: %zu bytes, FNV-1a %016llx\n", content.size(),
                static_cast<unsigned long long>(hash));
  return content + std::string(1, '\0') + closing;
}

// A write in place keeps its new content complete beside the file until the file holds it. Cut
// short (a crash), the file may be torn: readers take the content from there, and the next write
// goes on from it.
TEST(ProfileJournal, AWriteInPlaceCutShortIsReadFromWhatItLeftBesideTheFile) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=2\nL=");
  WriteFile(file + ".journal", Journal("[S]\nK=2\nL=3\n"));

  EXPECT_EQ(Read(file, "S", "L"), "3");
  ASSERT_TRUE(Write(file, "S", "M", "4"));
  EXPECT_EQ(ReadFile(file), "[S]\nK=2\nL=3\nM=4\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

// Only the record of a write is a journal. Whatever else is at its name is passed over, and the
// next write, which makes the file itself again, leaves none of it behind.
TEST(ProfileJournal, WhatIsNoCompleteRecordOfTheWritersOwnIsPassedOver) {
  const std::string settings = "; mine\n[S]\nK=1\n[OTHER]\nX=1\n";
  const std::string secret = "[S]\nK=secret\n";
  struct Case {
    const char* name;
    std::function<void(TempFolder&, const std::string& journal)> make;
  };
  const Case cases[] = {
      {"garbage", [](TempFolder&, const std::string& journal) { WriteFile(journal, "[S]\nK=garbage\nTempo=99\n"); }},
      {"a record cut off",
       [](TempFolder&, const std::string& journal) {
         const std::string whole = Journal("[S]\nK=cut\n");
         WriteFile(journal, whole.substr(0, whole.size() - 3));
       }},
      {"a record whose content changed",
       [](TempFolder&, const std::string& journal) {
         std::string record = Journal("[S]\nK=1\n");
         record[5] = '7';
         WriteFile(journal, record);
       }},
      {"a link to a record",
       [&](TempFolder& folder, const std::string& journal) {
         WriteFile(folder.Path("elsewhere"), Journal(secret));
         ASSERT_EQ(symlink(folder.Path("elsewhere").c_str(), journal.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, settings);
    c.make(folder, file + ".journal");

    EXPECT_EQ(Read(file, "S", "K"), "1");
    ASSERT_TRUE(Write(file, "S", "L", "2"));
    EXPECT_EQ(ReadFile(file), "; mine\n[S]\nK=1\nL=2\n[OTHER]\nX=1\n");
    std::vector<std::string> names = folder.Names();
    std::erase(names, "elsewhere");
    EXPECT_EQ(names, std::vector<std::string>{"s.ini"});
  }
}

// A complete record that another user left beside root's file is not root's to take: it could
// hold anything that user wants in the file.
TEST(ProfileJournal, ARecordOfAnotherUsersMakingIsPassedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file another user's";
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  WriteFile(file + ".journal", Journal("[S]\nK=planted\n"));
  ASSERT_EQ(chown((file + ".journal").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Read(file, "S", "K"), "1");
  // The file's owner made it: it is theirs to take.
  ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Read(file, "S", "K"), "planted");
}

// A folder at the journal's name cannot be cleared away: the write fails before it changes
// anything, whether it would replace the file or write it in place (a hard link shares it).
TEST(ProfileJournal, AFolderAtTheJournalsNameFailsTheWriteCleanly) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, "[S]\nK=1\n");
    if (linked) {
      ASSERT_EQ(link(file.c_str(), folder.Path("link.ini").c_str()), 0);
    }
    ASSERT_EQ(mkdir((file + ".journal").c_str(), 0755), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const auto namesBefore = folder.Names();

    EXPECT_FALSE(Write(file, "S", "K", "2"));

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(file), "[S]\nK=1\n");
    EXPECT_EQ(folder.Names(), namesBefore);
  }
}

// An ACL and the user's own extended attributes stay with the file: it is written in place.
// (A new file would have neither, and its group would gain the ACL mask's write permission.)
TEST(ProfileOwnership, ExtendedAttributesAndTheAclStayWithTheFile) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  if (setxattr(file.c_str(), "user.origin", "mine", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::r-- in the kernel's binary form.
  const std::uint32_t acl[] = {2,
                               0x01 | (6u << 16), 0xFFFFFFFF,
                               0x02 | (6u << 16), kNobody,
                               0x04 | (4u << 16), 0xFFFFFFFF,
                               0x10 | (6u << 16), 0xFFFFFFFF,
                               0x20 | (4u << 16), 0xFFFFFFFF};
  ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0) << "no ACLs here";
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ASSERT_EQ(before.st_mode & 07777, 0664u) << "the group's bits show the ACL's mask";

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  char origin[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", origin, sizeof origin), 4);
  EXPECT_STREQ(origin, "mine");
  std::uint32_t kept[16] = {};
  ASSERT_EQ(getxattr(file.c_str(), "system.posix_acl_access", kept, sizeof kept), static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(kept, acl, sizeof acl), 0);
  EXPECT_EQ(ReadFile(file), "[S]\nK=2\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

// A settings path that is a link, even one whose target is not there yet, is written through
// to its target; the link stays.
TEST(ProfileLinks, ALinkIsWrittenThroughAndKept) {
  TempFolder folder;
  ASSERT_EQ(mkdir(folder.Path("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real/s.ini", folder.Path("s.ini").c_str()), 0);
  ASSERT_EQ(symlink("s.ini", folder.Path("t.ini").c_str()), 0);

  ASSERT_TRUE(Write(folder.Path("t.ini"), "S", "K", "1"));
  ASSERT_TRUE(Write(folder.Path("s.ini"), "S", "L", "2"));

  EXPECT_EQ(ReadFile(folder.Path("real/s.ini")), "[S]\nK=1\nL=2\n");
  for (const char* link : {"s.ini", "t.ini"}) {
    struct stat status {};
    ASSERT_EQ(lstat(folder.Path(link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
  }
}

// Root follows no link of another user's, wherever it lies: that user could lead it to any
// file, such as a copy of /etc/passwd. An ordinary user follows another's link except in a
// sticky folder open to all, where only the folder owner's links count, as the kernel's
// protected_symlinks rule has it.
TEST(ProfileLinks, ALinkThatMayNotBeFollowedIsNeitherReadNorWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make links of other users";
  constexpr uid_t kSomeoneElse = 4242;
  struct Case {
    const char* name;
    bool asNobody;
    uid_t linkOwner;
    mode_t folderMode;
    bool followed;
  };
  const Case cases[] = {
      {"root, a link of nobody's", false, kNobody, 0755, false},
      {"root, a link of its own", false, 0, 0755, true},
      {"nobody, another's link in a folder", true, kSomeoneElse, 0777, true},
      {"nobody, another's link in a sticky folder open to all", true, kSomeoneElse, 01777, false},
      {"nobody, the folder owner's link in a sticky folder", true, 0, 01777, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::string target = folder.Path("passwd");
    WriteFile(target, "root:x:0:0::/root:/bin/sh\n[S]\nK=1\n");
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    const std::string link = folder.Path("s.ini");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const auto attempt = [&] {
      const bool read = Read(link, "S", "K") == "1";
      const bool written = Write(link, "S", "K", "2");
      return (read ? 1 : 0) | (written ? 2 : 0);
    };
    const int outcome = c.asNobody ? RunInChild([&] { return BecomeNobody() ? attempt() : 100; }) : attempt();
    EXPECT_EQ(outcome, c.followed ? 3 : 0);
    EXPECT_EQ(ReadFile(target), c.followed ? "root:x:0:0::/root:/bin/sh\n[S]\nK=2\n" : "root:x:0:0::/root:/bin/sh\n[S]\nK=1\n");
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

// Nothing is written that the next start would refuse to read: a write that would take the
// file past 1 MB fails, and the file stays as it was.
TEST(ProfileFiles, AWriteThatWouldPassTheSizeLimitFails) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string header = "[S]\nK=1\n;";
  const std::string before = header + std::string((1 << 20) - header.size() - 1, 'x') + "\n";
  ASSERT_EQ(before.size(), 1u << 20);
  WriteFile(file, before);

  EXPECT_FALSE(Write(file, "S", "K", "22"));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Read(file, "S", "K"), "1");
  EXPECT_TRUE(Write(file, "S", "K", "2")) << "a write that keeps the size is made";
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

// A writer killed between making its temporary file and the rename leaves it behind; the next
// write clears it, and only it.
TEST(ProfileLeftovers, AWriteClearsTemporaryFilesOfWritersThatAreGone) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  const pid_t gone = Spawn([] { return 0; });
  ASSERT_EQ(WaitForChild(gone), 0);
  const std::string running = std::to_string(getpid());
  for (const std::string& name : {"s.ini.tmp-" + std::to_string(gone) + "-3", "s.ini.tmp-" + running + "-99",
                                  std::string("s.ini.tmp-notes"), "t.ini.tmp-" + std::to_string(gone) + "-1"})
    WriteFile(folder.Path(name), "[S]\nK=");

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"s.ini", "s.ini.tmp-" + running + "-99",
                                                      "s.ini.tmp-notes", "t.ini.tmp-" + std::to_string(gone) + "-1"}));
}

}  // namespace
