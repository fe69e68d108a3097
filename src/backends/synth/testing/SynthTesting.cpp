// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/testing/SynthTesting.h"

#include <utility>

#include "backends/synth/SoundFontSearch.h"

namespace synth {

void SetSoundFontFolder(std::string folder) {
  Instrumentation& instrumentation = TheInstrumentation();
  std::lock_guard lock(instrumentation.mutex);
  instrumentation.soundFontFolder = folder.empty() ? SystemSoundFontFolder() : std::move(folder);
}

void SetBufferObserver(BufferObserver observer) {
  Instrumentation& instrumentation = TheInstrumentation();
  std::lock_guard lock(instrumentation.mutex);
  // Replaces the observer set before; the two are not chained.
  instrumentation.bufferObserver = std::move(observer);
}

// Read without the mutex: the figure is atomic. Relaxed order makes it a lone snapshot, so figures
// read one after another may belong to different moments.
std::uint64_t LateMessages() { return TheInstrumentation().lateMessages.load(std::memory_order_relaxed); }

std::uint64_t DroppedMessages() { return TheInstrumentation().droppedMessages.load(std::memory_order_relaxed); }

double MessageLatency() { return TheInstrumentation().messageLatency.load(std::memory_order_relaxed); }

}  // namespace synth
