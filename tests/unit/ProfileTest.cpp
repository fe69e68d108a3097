// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions on real files, on every platform: reading hand-edited files, keeping
// every other line and the file's encoding when writing, writes that fail without harming the
// old file, the journal of a write in place, and the size limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "os/Profile.h"
#include "support/ProfileFunctions.h"
#include "support/TempFolder.h"

namespace {

using pendulix_tests::Journal;
using pendulix_tests::kMissing;
using pendulix_tests::Read;
using pendulix_tests::Write;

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

// Each way a write can fail leaves the old file as it was and no temporary file behind.
TEST(ProfileWrite, FailureLeavesTheOldFileUntouched) {
  pendulix_tests::ExpectEachWriteFailsCleanly({
      {"missing folder", [](TempFolder& f) { return f.Path("no/such/s.ini"); }},
      {"a folder in the file's place",
       [](TempFolder& f) {
         std::filesystem::create_directory(f.Path("d.ini"));
         return f.Path("d.ini");
       }},
  });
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
  pendulix_tests::ExpectEachPassedOverAsNoJournal({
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
  });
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

}  // namespace
