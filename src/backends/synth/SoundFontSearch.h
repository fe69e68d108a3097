// SPDX-License-Identifier: GPL-3.0-or-later
// Which General MIDI soundfont the built-in synthesizer loads.
#pragma once

#include <string>

namespace synth {

// Where Debian's soundfont packages put their files.
inline constexpr const char* kSystemSoundFontFolder = "/usr/share/sounds/sf2";

// The drum kit alone, as the Windows zip carries it beside the exe (tools/drumkit).
inline constexpr const char* kDrumKitFileName = "drums.sf2";

// Where the built-in synthesizer looks first, chosen by CMake with the platform: Debian's
// soundfont folder on Linux (posix/), the exe's own folder on Windows (win32/).
std::string SystemSoundFontFolder();

// The first of these in `folder` that is a readable soundfont: default-GM.sf2 (the system's
// chosen General MIDI soundfont, a link that may point nowhere), TimGM6mb.sf2, FluidR3_GM.sf2,
// drums.sf2. Empty when there is none.
std::string FindSoundFont(const std::string& folder);

}  // namespace synth
