// The built-in synthesizer behind MIDI_MAPPER: FluidSynth played through an SDL audio device.
//
// Opening the mapper finds and loads the soundfont and opens the audio device;
// closing it closes the device. Short messages are stamped with the moment they arrive and
// handed to the audio thread through a queue that neither side waits on; each sounds in the
// audio at the frame for that moment plus a small constant latency.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "backends/synth/SoundFontSearch.h"
#include "os/MidiBackend.h"

namespace synth {

// Opens the built-in synthesizer; the backend's OpenMapper hands it on.
os::MidiOpenResult OpenBuiltInSynth();

// Called on the audio thread with each buffer the synthesizer has just filled for the device:
// 16-bit interleaved samples, and the moment the device's callback for it began.
using BufferObserver =
    std::function<void(const std::int16_t* samples, int frames, int channels, int sampleRate,
                       std::chrono::steady_clock::time_point callbackBegan)>;

// What the next open takes, and figures of the open (or last) synthesizer. The program keeps
// the settings as they are and reads no figure; tests and benchmarks set and read them through
// backends/synth/testing/SynthTesting.h.
struct Instrumentation {
  std::mutex mutex;  // guards the two settings
  // The folder in which the next open looks for the soundfont.
  std::string soundFontFolder = kSystemSoundFontFolder;
  // Takes effect at the next open.
  BufferObserver bufferObserver;
  // Messages that arrived too late to sound at their frame, and of those the note-ons so late
  // that they were dropped.
  std::atomic<std::uint64_t> lateMessages{0};
  std::atomic<std::uint64_t> droppedMessages{0};
  // The latency added to each message's moment of arrival, in seconds; a message that still
  // came late raises it.
  std::atomic<double> messageLatency{0};
};
Instrumentation& TheInstrumentation();

}  // namespace synth
