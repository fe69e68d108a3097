// The built-in synthesizer behind MIDI_MAPPER: FluidSynth played through an SDL audio device.
//
// Opening the mapper finds and loads the soundfont and opens the audio device;
// closing it closes the device. Short messages are stamped with the moment they arrive and
// handed to the audio thread through a queue that neither side waits on; each sounds in the
// audio at the frame for that moment plus a small constant latency.
//
// What follows lets tests and benchmarks look in; the program itself uses none of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace synth {

// The folder in which the next open looks for the soundfont; empty brings back the system's.
void SetSoundFontFolder(std::string folder);

// Called on the audio thread with each buffer the synthesizer has just filled for the device:
// 16-bit interleaved samples, and the moment the device's callback for it began.
using BufferObserver =
    std::function<void(const std::int16_t* samples, int frames, int channels, int sampleRate,
                       std::chrono::steady_clock::time_point callbackBegan)>;
// Takes effect at the next open.
void SetBufferObserver(BufferObserver observer);

// Messages of the open (or last) synthesizer that arrived too late to sound at their frame.
std::uint64_t LateMessages();
// Of those, the note-ons so late that they were dropped.
std::uint64_t DroppedMessages();

// The latency added to each message's moment of arrival, in seconds, for the open (or last)
// synthesizer; a message that still came late raises it.
double MessageLatency();

}  // namespace synth
