#include "backends/synth/SoundFontSearch.h"

#include <fluidsynth.h>

namespace synth {

std::string FindSoundFont(const std::string& folder) {
  for (const char* name : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"}) {
    const std::string path = folder + "/" + name;
    // Reads the file's header, so a dangling link or a file of another kind is passed over.
    if (fluid_is_soundfont(path.c_str())) return path;
  }
  return {};
}

}  // namespace synth
