// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions as the profile tests call them, the journal that a write in place keeps
// beside the file, and the checks that a failed write harms nothing and that what is no journal
// is passed over, for the tests of both platforms and those of one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/Profile.h"
#include "support/TempFolder.h"

namespace pendulix_tests {

// What a read gives for a key that is not there.
inline constexpr const char* kMissing = "<missing>";

inline std::string Read(const std::string& file, const char* section, const char* key, DWORD size = 2048) {
  std::string buffer(size, '#');
  const DWORD length =
      GetPrivateProfileString(section, key, kMissing, buffer.data(), size, file.c_str());
  EXPECT_EQ(buffer[length], '\0');
  return buffer.substr(0, length);
}

inline bool Write(const std::string& file, const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, file.c_str()) != FALSE;
}

// The journal that a write in place keeps beside the file, as its closing line is documented
// (os/Journal.h): a journal left by another version of the program must still be read.
inline std::string Journal(const std::string& content) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : content) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  char closing[96];
  std::snprintf(closing, sizeof closing, "profile journal: %zu bytes, FNV-1a %016llx\n", content.size(),
                static_cast<unsigned long long>(hash));
  return content + std::string(1, '\0') + closing;
}

// A way to make a write fail: it prepares a folder that holds s.ini, and gives the path to write.
struct FailingWrite {
  const char* name;
  std::function<std::string(TempFolder&)> setUp;
};

// Each write fails, and leaves s.ini as it was and nothing beside it.
inline void ExpectEachWriteFailsCleanly(const std::vector<FailingWrite>& writes) {
  const std::string before = "; keep me\n[S]\nK=1\n";
  for (const FailingWrite& write : writes) {
    SCOPED_TRACE(write.name);
    TempFolder folder;
    WriteFile(folder.Path("s.ini"), before);
    const std::string target = write.setUp(folder);
    const auto namesBefore = folder.Names();

    EXPECT_FALSE(Write(target, "S", "K", "2"));

    EXPECT_EQ(ReadFile(folder.Path("s.ini")), before);
    EXPECT_EQ(folder.Names(), namesBefore);
  }
}

// Something at the journal's name that is no complete record of the writer's own, made beside
// s.ini.
struct NoJournal {
  const char* name;
  std::function<void(TempFolder&, const std::string& journal)> make;
};

// Each is passed over: the file reads as it stands, a write goes on from it and leaves nothing
// at the journal's name; `besides` are files that the cases make elsewhere in the folder.
inline void ExpectEachPassedOverAsNoJournal(const std::vector<NoJournal>& cases,
                                            const std::vector<std::string>& besides = {}) {
  const std::string settings = "; mine\n[S]\nK=1\n[OTHER]\nX=1\n";
  for (const NoJournal& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, settings);
    c.make(folder, file + ".journal");

    EXPECT_EQ(Read(file, "S", "K"), "1");
    ASSERT_TRUE(Write(file, "S", "L", "2"));
    EXPECT_EQ(ReadFile(file), "; mine\n[S]\nK=1\nL=2\n[OTHER]\nX=1\n");
    std::vector<std::string> names = folder.Names();
    for (const std::string& made : besides) std::erase(names, made);
    EXPECT_EQ(names, std::vector<std::string>{"s.ini"});
  }
}

}  // namespace pendulix_tests
