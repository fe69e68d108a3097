// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the General MIDI soundfont among those Debian's packages install.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/synth/SoundFontSearch.h"

namespace {

namespace fs = std::filesystem;

// Fills a temporary folder with links to a real soundfont, dangling links and files of another
// kind, then checks which path FindSoundFont returns. SetUp has to find the real soundfont first,
// because the links made by Lay point to it. Lay empties the folder before filling it, so one case
// never sees the files of the case before, and TearDown removes it at the end.
enum class Kind { SoundFont, DanglingLink, OtherFile };

struct File {
  std::string name;
  Kind kind;
};

struct Case {
  std::vector<File> files;
  std::string chosen;  // empty: none
};

class SoundFontSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    real = synth::FindSoundFont(synth::kSystemSoundFontFolder);
    // A fatal failure here makes GoogleTest skip the test body, so no links are made to an empty
    // path.
    ASSERT_FALSE(real.empty()) << "no General MIDI soundfont in " << synth::kSystemSoundFontFolder;
  }
  void TearDown() override { fs::remove_all(folder); }

  void Lay(const std::vector<File>& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const File& file : files) {
      const fs::path path = folder / file.name;
      switch (file.kind) {
        case Kind::SoundFont: fs::create_symlink(real, path); break;
        case Kind::DanglingLink: fs::create_symlink(folder / "gone.sf2", path); break;
        case Kind::OtherFile: std::ofstream(path) << "RIFF\x10\0\0\0WAVEfmt , a sound but no soundfont\n"; break;
      }
    }
  }

  std::string real;
  // The process id keeps test programs running at the same time out of each other's folders.
  fs::path folder = fs::path(::testing::TempDir()) / ("soundfonts-" + std::to_string(getpid()));
};

TEST_F(SoundFontSearchTest, PrefersTheSystemChoiceThenTimGM6mbThenFluidR3) {
  const Case cases[] = {
      {{{"FluidR3_GM.sf2", Kind::SoundFont}, {"TimGM6mb.sf2", Kind::SoundFont},
        {"default-GM.sf2", Kind::SoundFont}},
       "default-GM.sf2"},
      {{{"FluidR3_GM.sf2", Kind::SoundFont}, {"TimGM6mb.sf2", Kind::SoundFont}}, "TimGM6mb.sf2"},
      {{{"FluidR3_GM.sf2", Kind::SoundFont}}, "FluidR3_GM.sf2"},
      // The alternative's link outlived its package, or names something else: passed over.
      {{{"default-GM.sf2", Kind::DanglingLink}, {"FluidR3_GM.sf2", Kind::SoundFont}}, "FluidR3_GM.sf2"},
      {{{"default-GM.sf2", Kind::OtherFile}, {"TimGM6mb.sf2", Kind::SoundFont}}, "TimGM6mb.sf2"},
      // Only names it does not know, or nothing usable at all.
      {{{"Other.sf2", Kind::SoundFont}}, ""},
      {{{"TimGM6mb.sf2", Kind::OtherFile}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Lay(c.files);
    // The empty name needs its own branch: folder / "" would give the folder's path with a
    // separator at its end, not an empty string.
    const std::string expected = c.chosen.empty() ? "" : (folder / c.chosen).string();
    EXPECT_EQ(synth::FindSoundFont(folder.string()), expected) << "expected " << c.chosen;
  }
  EXPECT_EQ(synth::FindSoundFont((folder / "missing").string()), "");
}

}  // namespace
