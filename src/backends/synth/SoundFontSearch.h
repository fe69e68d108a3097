// SPDX-License-Identifier: GPL-3.0-or-later
// Which General MIDI soundfont the built-in synthesizer loads.
#pragma once

#include <string>

namespace synth {

// Where Debian's soundfont packages put their files.
inline constexpr const char* kSystemSoundFontFolder = "/usr/share/sounds/sf2";

// The first of these in `folder` that is a readable soundfont: default-GM.sf2 (the system's
// chosen General MIDI soundfont, a link that may point nowhere), TimGM6mb.sf2, FluidR3_GM.sf2.
// Empty when there is none.
std::string FindSoundFont(const std::string& folder);

}  // namespace synth
