// SPDX-License-Identifier: GPL-3.0-or-later
// The beat thread sounding through the built-in synthesizer on the real clock: what a user
// hears at tempo 120 with four beats a bar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "AudioRecording.h"
#include "DiskAudioRecorder.h"
#include "Main.h"
#include "support/BareMainForm.h"
#include "os/Waiting.h"

namespace {

using namespace std::chrono_literals;

// Lets the time pass on this thread while it answers the beat thread's lamp messages.
void ServeMessagesFor(std::chrono::milliseconds duration) {
  std::atomic<bool> over{false};
  std::thread timer([&] {
    std::this_thread::sleep_for(duration);
    over = true;
    os::WakeWaitingThreads();
  });
  os::WaitServingSentMessages([&] { return over.load(); });
  timer.join();
}

TEST(BeatSoundTest, TempoOneTwentyClicksEveryHalfSecondWithEveryFourthAccented) {
  const std::string path = ::testing::TempDir() + "beat-" + std::to_string(getpid()) + ".raw";
  {
    pendulix_tests::DiskAudioRecorder recorder(path);
    FMain = MakeBareMainForm();
    FMain->MOInterface->SetActive(true);
    ASSERT_TRUE(FMain->MOInterface->FHandle) << FMain->MOInterface->GetErrorText();
    auto* thread = MakeTickThread(60000 / 120, 4);
    thread->Resume();
    ServeMessagesFor(2300ms);  // beats at 0, 500, 1000, 1500 and 2000 ms
    EndBeat(thread, FMain);

    const auto recording = recorder.Read();
    const auto sounds = pendulix_tools::FindSounds(recording, 0, recording.sampleRate / 20);
    ASSERT_EQ(sounds.size(), 5u);
    for (std::size_t i = 1; i < sounds.size(); ++i) {
      // Each interval is the interval plus the lateness of the pass that sounds the beat.
      const double apart = recording.Seconds(sounds[i].onset - sounds[i - 1].onset) * 1000;
      EXPECT_GT(apart, 490) << "beat " << i;
      EXPECT_LT(apart, 520) << "beat " << i;
    }
    constexpr std::size_t kCompared = 960;  // 20 ms
    auto alike = [&](std::size_t a, std::size_t b) {
      return pendulix_tools::Likeness(recording, sounds[a].onset, sounds[b].onset, kCompared) > 0.95;
    };
    EXPECT_TRUE(alike(0, 4)) << "the first beats of two bars";
    for (std::size_t beat : {1, 2, 3}) EXPECT_FALSE(alike(0, beat)) << "beat " << beat;
    EXPECT_TRUE(alike(1, 2));
    EXPECT_TRUE(alike(1, 3));
  }
  std::filesystem::remove(path);
}

}  // namespace
