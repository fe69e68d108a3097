// SPDX-License-Identifier: GPL-3.0-or-later
// A soundfont cut down to its standard drum kit: what the percussion channel plays, and nothing
// else, so that the synthesizer holds the kit's samples (0.4 MB of TimGM6mb's, 11 MB of
// FluidR3_GM's) rather than a whole General MIDI set (6 and 141 MB).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace synth {

// The bank of General MIDI drum kits, and in it the standard kit: the one the percussion
// channel plays from the start, and the one FluidSynth plays for a kit the soundfont lacks.
inline constexpr int kDrumKitBank = 128;
inline constexpr int kStandardKit = 0;

// A SoundFont 2 file holding the standard kit of `soundFont` (bank 128, preset 0), the
// instruments it uses and the samples those play (with the stereo partner of each),
// renumbered, each sample's points followed by the 46 zero points the format asks for. The
// other kits stay out: FluidR3_GM's kits together play 18 MB of samples, its standard kit 11.
// Empty when `soundFont` is not a well-formed SoundFont 2 file or has no standard kit.
std::vector<std::uint8_t> MakeDrumKitSoundFont(std::span<const std::uint8_t> soundFont);

// The same for the file at `path`, of which only the parts kept are read: a large soundfont is
// never held in memory whole. Empty also when the file cannot be read.
std::vector<std::uint8_t> ReadDrumKitSoundFont(const std::string& path);

}  // namespace synth
