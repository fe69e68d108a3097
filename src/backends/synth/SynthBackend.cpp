// The synth backend: the built-in General MIDI synthesizer behind MIDI_MAPPER, FluidSynth
// playing the standard drum kit as a stream of the desktop's sound server (libpulse) or on an
// SDL2 audio device.
//
// Implements (os/MidiBackend.h): OpenMapper. Calls os for: the application's name (the sound
// stream's and its lines on stderr, os/ApplicationIdentity.h) and the audio thread's real-time
// priority (os/RealTimePriorities.h).
//
// Carries, for the systems below it:
// - FluidSynth's loading: the drum kit alone is cut out of the soundfont and handed over from
//   memory under a name of its own that FluidSynth's sample cache never mixes up with the whole
//   file, every sample read at once (Synthesizer.cpp, DrumKitSoundFont.cpp); its OpenMP region
//   runs on the loading thread alone, so that no idle worker pool stays beside the audio thread;
// - a sound server that goes away (restarted, the output switched): the output opens anew about
//   once a second on a keeper thread of its own, never blocking a sender (AudioOutput.cpp);
// - SDL's PulseAudio driver, which cannot choose the server's request size: the server is
//   spoken to through libpulse instead, 20 ms a request (PulseAudioOutput.cpp);
// - audio callbacks that wander: notes are placed at the frame for their moment by a clock fitted
//   to the earliest callbacks (AudioClock.cpp), plus a latency that grows when a note still came late.
#include "backends/synth/BuiltInSynth.h"
#include "os/MidiBackend.h"

namespace os::midi_backend {

MidiOpenResult OpenMapper() { return synth::OpenBuiltInSynth(); }

}  // namespace os::midi_backend
