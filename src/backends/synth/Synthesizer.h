// SPDX-License-Identifier: GPL-3.0-or-later
// FluidSynth with a General MIDI soundfont, rendered block by block on the caller's thread.
#pragma once

#include <memory>
#include <string>

#include "backends/common/ShortMessage.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace synth {

// Every call after Create must come from one thread at a time; the audio device's thread
// makes them all while the device runs.
class Synthesizer {
 public:
  // Null when FluidSynth cannot be set up or the soundfont does not load.
  static std::unique_ptr<Synthesizer> Create(const std::string& soundFont, double sampleRate);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // FluidSynth renders in blocks of this many frames, and a message takes effect at the start
  // of the block rendered after it.
  int BlockFrames() const { return blockFrames_; }

  void Apply(const backends::ShortMessage& message);
  // Renders the next block: BlockFrames() stereo frames, interleaved, full scale at +-1.
  void RenderBlock(float* interleaved);
  // No voice sounds, so every frame rendered now is exactly zero.
  bool IsSilent() const;
  // Ends every voice at once; the channels keep their settings.
  void SilenceAll();

 private:
  Synthesizer() = default;

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  int blockFrames_ = 0;
};

}  // namespace synth
