// SPDX-License-Identifier: GPL-3.0-or-later
// Profile write batches within one program: nested batches write as one, and a thread whose
// batch wrote files ends cleanly, however many do.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "os/Profile.h"
#include "os/ProfileWriteBatch.h"
#include "support/TempFolder.h"

namespace {

bool Write(const std::string& file, const char* section, const char* key, const std::string& value) {
  return WritePrivateProfileString(section, key, value.c_str(), file.c_str()) != FALSE;
}

TEST(ProfileWriteBatchInOneProgram, NestedBatchesWriteEveryKeyAndLetGoAtTheEnd) {
  TempFolder folder;
  const std::string first = folder.Path("first.ini"), second = folder.Path("second.ini");
  {
    os::ProfileWriteBatch outer;
    ASSERT_TRUE(Write(first, "S", "A", "1"));
    {
      os::ProfileWriteBatch inner;
      ASSERT_TRUE(Write(first, "S", "B", "2"));
      ASSERT_TRUE(Write(second, "S", "C", "3"));
    }
    ASSERT_TRUE(Write(first, "S", "D", "4"));
  }
  EXPECT_EQ(ReadFile(first), "[S]\nA=1\nB=2\nD=4\n");
  EXPECT_EQ(ReadFile(second), "[S]\nC=3\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"first.ini", "second.ini"}));
  // Nothing holds the lock after the batch: a later write, in or out of a batch, is made.
  ASSERT_TRUE(Write(first, "S", "A", "5"));
  os::ProfileWriteBatch again;
  ASSERT_TRUE(Write(first, "S", "B", "6"));
}

// Each thread's batch keeps what it locked in storage of the thread's own, which must be given
// back before the thread ends: on Windows the thread's storage is gone by the time its
// destructors would run.
TEST(ProfileWriteBatchInOneProgram, ThreadsThatWroteInBatchesEndCleanly) {
  TempFolder folder;
  constexpr int kThreads = 8, kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
      writers.emplace_back([&folder, thread, round] {
        const std::string file = folder.Path("t" + std::to_string(thread) + ".ini");
        os::ProfileWriteBatch batch;
        EXPECT_TRUE(Write(file, "S", "Round", std::to_string(round)));
        EXPECT_TRUE(Write(file + "2", "S", "Round", std::to_string(round)));
      });
    }
    for (std::thread& writer : writers) writer.join();
  }
  for (int thread = 0; thread < kThreads; ++thread)
    EXPECT_EQ(ReadFile(folder.Path("t" + std::to_string(thread) + ".ini")), "[S]\nRound=" + std::to_string(kRounds - 1) + "\n");
}

}  // namespace
