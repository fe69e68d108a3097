// SPDX-License-Identifier: GPL-3.0-or-later
// For tests and benchmarks only (pendulix_synth_testing): what the built-in synthesizer's next
// open takes, and figures of the open one.
#pragma once

#include <cstdint>
#include <string>

#include "backends/synth/BuiltInSynth.h"  // BufferObserver

namespace synth {

// The folder in which the next open looks for the soundfont; empty brings back the system's.
void SetSoundFontFolder(std::string folder);

// Takes effect at the next open: called on the audio thread with each buffer filled.
void SetBufferObserver(BufferObserver observer);

// Messages of the open (or last) synthesizer that arrived too late to sound at their frame.
std::uint64_t LateMessages();
// Of those, the note-ons so late that they were dropped.
std::uint64_t DroppedMessages();

// The latency added to each message's moment of arrival, in seconds, for the open (or last)
// synthesizer; a message that still came late raises it.
double MessageLatency();

}  // namespace synth
