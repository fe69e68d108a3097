// SPDX-License-Identifier: GPL-3.0-or-later
// The synth backend: the built-in General MIDI synthesizer behind MIDI_MAPPER, FluidSynth
// playing the standard drum kit as a stream of the desktop's sound server (PipeWire's own, or
// libpulse's) or on an SDL2 audio device.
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
// - a sound server that is not there yet, hangs, or goes away (restarted, the output switched):
//   the output is looked for on a keeper thread of its own, at once and about once a second,
//   every wait for the server bounded, so that neither a sender, the window nor the end of the
//   program waits for it (AudioOutput.cpp, PulseAudioOutput.cpp);
// - SDL's PulseAudio driver, which cannot choose how the server asks for audio: the server is
//   spoken to through libpulse instead, a stream written well ahead and each note written into
//   it at its frame, which the server's own reports of what it plays place in time
//   (PulseAudioOutput.cpp, StreamTimeline.cpp); libpulse counts what a write at an absolute
//   place adds wrongly, so the stream is kept ahead by the clock, not by the server's requests;
// - FluidSynth, which cannot go back: audio already rendered is rendered again from the last
//   moment at which no voice sounded (PhraseRenderer.cpp); and its first voice, which sounds
//   unlike every later one, is played and silenced before the first beat (Synthesizer.cpp);
// - SDL's audio callbacks, which wander: notes are placed at the frame for their moment by a
//   clock fitted to the earliest callbacks (AudioClock.cpp), plus a latency that grows when a
//   note still came late.
#include "backends/synth/BuiltInSynth.h"
#include "os/MidiBackend.h"

namespace os::midi_backend {

MidiOpenResult OpenMapper() { return synth::OpenBuiltInSynth(); }

}  // namespace os::midi_backend
