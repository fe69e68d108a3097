// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the soundfonts Debian's packages install.
#include "backends/synth/SoundFontSearch.h"

namespace synth {

std::string SystemSoundFontFolder() { return kSystemSoundFontFolder; }

}  // namespace synth
