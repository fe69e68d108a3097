// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer behind MIDI_MAPPER: FluidSynth played as a stream of the desktop's
// sound server, or through SDL's audio device.
//
// Opening the mapper finds and loads the soundfont and starts looking for the audio output,
// which it waits for only a moment; closing it closes the output. Short messages are stamped
// with the moment they are due (a timed message's own, any other's arrival) and handed to the
// audio thread through a queue that neither side waits on; each sounds in the audio at the
// frame for that moment plus a small constant latency, so that a sender that woke a little late
// is not heard late.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "backends/synth/AudioOutput.h"  // BufferObserver
#include "backends/synth/SoundFontSearch.h"
#include "os/MidiBackend.h"

namespace synth {

// Opens the built-in synthesizer; the backend's OpenMapper hands it on.
os::MidiOpenResult OpenBuiltInSynth();

// What the next open takes, and figures of the open (or last) synthesizer. The program keeps
// the settings as they are and reads no figure; tests and benchmarks set and read them through
// backends/synth/testing/SynthTesting.h.
struct Instrumentation {
  std::mutex mutex;  // guards the two settings
  // The folder in which the next open looks for the soundfont.
  std::string soundFontFolder = SystemSoundFontFolder();
  // Takes effect at the next open: called with each buffer SDL's device is given.
  BufferObserver bufferObserver;
  // Messages that could not sound at their frame any more, and the note-ons dropped for it.
  std::atomic<std::uint64_t> lateMessages{0};
  std::atomic<std::uint64_t> droppedMessages{0};
  // The latency added to each message's moment, in seconds; a message that still came late
  // raises it.
  std::atomic<double> messageLatency{0};
};
Instrumentation& TheInstrumentation();

}  // namespace synth
