// The built-in synthesizer behind MIDI_MAPPER: FluidSynth played as a stream of the desktop's
// sound server, or through SDL's audio device.
//
// Opening the mapper finds and loads the soundfont and starts looking for the audio output,
// which it waits for only a moment; closing it closes the output. Short messages are stamped
// with the moment they are due (a timed message's own, any other's arrival) and handed to the
// audio thread through a queue that neither side waits on; each sounds in the audio at the
// frame for that moment plus a small constant latency, so that a sender that woke a little late
// is not heard late.
//
// What follows lets tests and benchmarks look in; the program itself uses none of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "backends/synth/AudioOutput.h"

namespace synth {

// The folder in which the next open looks for the soundfont; empty brings back the system's.
void SetSoundFontFolder(std::string folder);

// Called on the audio thread with each buffer the synthesizer has just filled for SDL's
// device. Takes effect at the next open.
void SetBufferObserver(BufferObserver observer);

// Messages of the open (or last) synthesizer that arrived too late to sound at their frame.
std::uint64_t LateMessages();
// Of those, the note-ons so late that they were dropped.
std::uint64_t DroppedMessages();

// The latency added to each message's moment, in seconds, for the open (or last) synthesizer;
// a message that still came late raises it.
double MessageLatency();

}  // namespace synth
