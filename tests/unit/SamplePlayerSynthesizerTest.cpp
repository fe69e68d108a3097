// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer as the Windows program has it: the drum kit file beside the exe found by
// name, and played by the drum-sample player behind the synthesizer's interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "backends/synth/DrumKitSoundFont.h"
#include "backends/synth/SoundFontSearch.h"
#include "backends/synth/Synthesizer.h"
#include "support/TempFolder.h"

namespace {

TEST(SamplePlayerSynthesizerTest, TheKitFileIsFoundAndPlaysANoteThatEnds) {
  const std::string soundFont = synth::FindSoundFont(synth::kSystemSoundFontFolder);
  if (soundFont.empty()) GTEST_SKIP() << "no General MIDI soundfont in " << synth::kSystemSoundFontFolder;
  const TempFolder folder;
  const std::vector<std::uint8_t> kit = synth::ReadDrumKitSoundFont(soundFont);
  const std::filesystem::path path = std::filesystem::path(folder.Path()) / synth::kDrumKitFileName;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kit.data()), static_cast<std::streamsize>(kit.size()));
  ASSERT_EQ(synth::FindSoundFont(folder.Path()), path.string());

  const auto synthesizer = synth::Synthesizer::Create(path.string(), 48000);
  ASSERT_TRUE(synthesizer);
  EXPECT_EQ(synthesizer->BlockFrames(), 64);
  EXPECT_TRUE(synthesizer->IsSilent());
  synthesizer->Apply({{0x99, 37, 127}, 3});
  std::vector<float> block(2 * 64);
  float peak = 0;
  int blocks = 0;
  for (; blocks < 48000 * 3 / 64 && (blocks == 0 || !synthesizer->IsSilent()); ++blocks) {
    synthesizer->RenderBlock(block.data());
    for (float sample : block) peak = std::max(peak, std::abs(sample));
  }
  EXPECT_GT(peak, 0.1f);
  EXPECT_TRUE(synthesizer->IsSilent()) << "still sounding after 3 s";
  EXPECT_FALSE(synth::Synthesizer::Create((std::filesystem::path(folder.Path()) / "missing.sf2").string(), 48000));
}

}  // namespace
