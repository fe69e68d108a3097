// SPDX-License-Identifier: GPL-3.0-or-later
// A drum-sample player of our own: the standard kit of a SoundFont 2 file (bank 128, preset 0)
// on the percussion channel, rendered as FluidSynth renders it, so that the Windows program,
// which has no FluidSynth, sounds as the Linux one does. Portable C++ with no dependency.
//
// Plays: key and velocity ranges of preset and instrument zones, global zones, generators summed
// as SoundFont 2.01 says; root key, coarse and fine tune, scale tuning, the sample's pitch
// correction, its rate converted to the output's with 4-point interpolation; initial attenuation
// (at FluidSynth's 0.4 of a centibel a unit), velocity, volume and expression to attenuation as
// the default modulators have them; pan; the volume envelope and the modulation envelope (delay,
// attack, hold, decay, sustain, release, key scaling of hold and decay), the latter to pitch and
// to the cutoff of the low-pass filter (with its Q); sample modes; exclusive classes; note-off,
// all notes off and all sound off on the percussion channel. Envelopes and the filter move once
// a block, the amplitude ramps within it, as in FluidSynth.
// Leaves out: both LFOs, the soundfont's own modulators, velocity to cutoff (FluidSynth 2.3 plays
// none), pitch bend, other channels and other presets: the kits sound as FluidSynth plays them
// without them (DrumSamplePlayerTest compares).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "backends/common/ShortMessage.h"
#include "backends/synth/SoundFontKit.h"

namespace synth {

class DrumSamplePlayer {
 public:
  // Frames of a block, as FluidSynth's: the envelopes move once a block.
  static constexpr int kBlockFrames = 64;

  // Null when `soundFont` holds no standard drum kit that plays, or `sampleRate` is no rate.
  static std::unique_ptr<DrumSamplePlayer> Create(std::span<const std::uint8_t> soundFont, double sampleRate);
  ~DrumSamplePlayer();
  DrumSamplePlayer(const DrumSamplePlayer&) = delete;
  DrumSamplePlayer& operator=(const DrumSamplePlayer&) = delete;

  int BlockFrames() const { return kBlockFrames; }
  // Takes effect at the start of the next block.
  void Apply(const backends::ShortMessage& message);
  // kBlockFrames stereo frames, interleaved, full scale at +-1.
  void RenderBlock(float* interleaved);
  // No voice sounds: every frame rendered now is exactly zero.
  bool IsSilent() const;
  // Ends every voice at once; the controllers keep their values.
  void SilenceAll();

  struct Voice;  // DrumSamplePlayer.cpp

 private:
  DrumSamplePlayer(SoundFontKit kit, double sampleRate);
  void NoteOn(int key, int velocity);
  void NoteOff(int key);
  void ResetControllers();

  SoundFontKit kit_;
  double sampleRate_;
  std::vector<Voice> voices_;  // reserved for the most there may be: never grown on the audio thread
  std::uint64_t nextNoteId_ = 0;
  std::array<std::uint8_t, 128> controllers_{};
  std::array<float, kBlockFrames> voiceBlock_{};
};

}  // namespace synth
