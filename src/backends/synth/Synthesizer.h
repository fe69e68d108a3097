// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer's small interface: the standard drum kit of a General MIDI soundfont,
// rendered block by block on the caller's thread. CMake chooses what renders it: FluidSynth
// (FluidSynthSynthesizer.cpp) or the drum-sample player of our own (SamplePlayerSynthesizer.cpp).
#pragma once

#include <memory>
#include <string>

#include "backends/common/ShortMessage.h"

namespace synth {

// Every call after Create must come from one thread at a time; the audio device's thread
// makes them all while the device runs.
class Synthesizer {
 public:
  // Null when the renderer cannot be set up or the soundfont does not load.
  static std::unique_ptr<Synthesizer> Create(const std::string& soundFont, double sampleRate);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // The renderer works in blocks of this many frames, and a message takes effect at the start
  // of the block rendered after it.
  int BlockFrames() const;

  void Apply(const backends::ShortMessage& message);
  // Renders the next block: BlockFrames() stereo frames, interleaved, full scale at +-1.
  void RenderBlock(float* interleaved);
  // No voice sounds, so every frame rendered now is exactly zero.
  bool IsSilent() const;
  // Ends every voice at once; the channels keep their settings.
  void SilenceAll();

 private:
  struct Renderer;  // each implementation's own
  explicit Synthesizer(std::unique_ptr<Renderer> renderer);

  std::unique_ptr<Renderer> renderer_;
};

}  // namespace synth
