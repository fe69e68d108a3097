// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the standard drum kit of a General MIDI soundfont, cut down as the synthesizer cuts it,
// to a file of its own: the drums.sf2 that the Windows program ships beside its exe.
//   make_drum_kit /usr/share/sounds/sf2/FluidR3_GM.sf2 drums.sf2
#include <cstdio>
#include <fstream>
#include <vector>

#include "backends/synth/DrumKitSoundFont.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOUNDFONT OUTPUT\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> kit = synth::ReadDrumKitSoundFont(argv[1]);
  if (kit.empty()) {
    std::fprintf(stderr, "%s: %s holds no standard drum kit that can be cut out\n", argv[0], argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(kit.data()), static_cast<std::streamsize>(kit.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
