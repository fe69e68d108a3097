// Stands behind MIDI_MAPPER until the built-in synthesizer is there: opening it fails.
#include "os/MidiBackend.h"

namespace os::midi_backend {

MidiOpenResult OpenMapper() { return {MMSYSERR_NODRIVER, nullptr}; }

}  // namespace os::midi_backend
