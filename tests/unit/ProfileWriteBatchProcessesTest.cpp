// SPDX-License-Identifier: GPL-3.0-or-later
// Writers of one profile file in several processes (POSIX child processes): a batch of writes
// goes in whole, another writer waits its turn, and nobody waits for ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "os/Profile.h"
#include "os/ProfileWriteBatch.h"
#include "support/ChildRun.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Read(const std::string& file, const char* section, const char* key) {
  char buffer[64];
  const DWORD length = GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file.c_str());
  return std::string(buffer, length);
}

bool Write(const std::string& file, const char* section, const char* key, const std::string& value) {
  return WritePrivateProfileString(section, key, value.c_str(), file.c_str()) != FALSE;
}

// The eight keys that the program writes at its end, in its order.
struct Key {
  const char* section;
  const char* key;
};
constexpr Key kShutDownKeys[] = {{"POSITION", "Left"}, {"POSITION", "Top"},        {"PENDULIX", "Tempo"},
                                 {"PENDULIX", "Beats"}, {"MIDI", "Device"},        {"MIDI", "MinorTick"},
                                 {"MIDI", "MajorTick"}, {"MIDI", "Velocity"}};

// A pipe that children wait on until the parent closes it.
class StartSignal {
 public:
  StartSignal() { EXPECT_EQ(pipe(ends_), 0); }
  ~StartSignal() { Give(); }
  // In the child.
  void Wait() {
    ::close(ends_[1]);
    char byte;
    while (::read(ends_[0], &byte, 1) > 0) {
    }
  }
  void Give() {
    for (int& end : ends_)
      if (end >= 0) ::close(std::exchange(end, -1));
  }

 private:
  int ends_[2] = {-1, -1};
};

// Another program, which writes S/Other=2 once `batchOpen` is given; it ends with 0 where the
// write went in.
pid_t SpawnOtherWriter(StartSignal& batchOpen, const std::string& file) {
  return Spawn([&] {
    batchOpen.Wait();
    return Write(file, "S", "Other", "2") ? 0 : 1;
  });
}

TEST(ProfileWriteBatch, TwoProgramsEndingTogetherLeaveOneProgramsWholeSet) {
  TempFolder folder;
  const std::string file = folder.Path("pendulix.ini");
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    StartSignal start;
    std::vector<pid_t> writers;
    for (const std::string value : {"1", "2"}) {
      writers.push_back(Spawn([&] {
        start.Wait();
        os::ProfileWriteBatch batch;
        for (const Key& k : kShutDownKeys) {
          if (!Write(file, k.section, k.key, value)) return 1;
          std::this_thread::sleep_for(5ms);  // the program's other work between its writes
        }
        return 0;
      }));
    }
    start.Give();
    for (pid_t writer : writers) EXPECT_EQ(WaitForChild(writer), 0);

    const std::string first = Read(file, "POSITION", "Left");
    for (const Key& k : kShutDownKeys) EXPECT_EQ(Read(file, k.section, k.key), first) << k.section << "/" << k.key;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pendulix.ini"}) << "the lock file stays";
  }
}

TEST(ProfileWriteBatch, AnotherProgramsWriteWaitsForTheBatchAndLosesNothing) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  StartSignal batchOpen;
  const pid_t other = SpawnOtherWriter(batchOpen, file);
  {
    os::ProfileWriteBatch batch;
    ASSERT_TRUE(Write(file, "S", "Mine", "1"));
    batchOpen.Give();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Read(file, "S", "Other"), "") << "written into the batch";
    ASSERT_TRUE(Write(file, "S", "Mine2", "3"));
  }
  EXPECT_EQ(WaitForChild(other, 10s), 0);
  EXPECT_EQ(ReadFile(file), "[S]\nMine=1\nMine2=3\nOther=2\n");
}

// A program that stalls with its batch open (a message box left up at its end) holds up the
// next one for a few seconds at most.
TEST(ProfileWriteBatch, AWriterBehindAStalledBatchGoesOnWithoutTheLock) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  StartSignal batchOpen;
  const pid_t other = SpawnOtherWriter(batchOpen, file);
  os::ProfileWriteBatch stalled;
  ASSERT_TRUE(Write(file, "S", "Mine", "1"));
  const auto begin = Clock::now();
  batchOpen.Give();
  EXPECT_EQ(WaitForChild(other, 30s), 0);
  const auto waited = Clock::now() - begin;
  EXPECT_GT(waited, 1s);
  EXPECT_LT(waited, 20s);
  EXPECT_EQ(Read(file, "S", "Other"), "2");
}

}  // namespace
