// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the folder of the exe, where the zip puts drums.sf2 beside it.
#include "backends/synth/SoundFontSearch.h"
#include "os/ApplicationIdentity.h"

namespace synth {

std::string SystemSoundFontFolder() { return os::ExecutableFolder(); }

}  // namespace synth
