// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer on the drum-sample player of our own, as the Windows program has it: the
// standard kit cut out of the soundfont (or the kit file beside the program, already cut) and
// played without FluidSynth.
#include <utility>
#include <vector>

#include "backends/synth/DrumKitSoundFont.h"
#include "backends/synth/DrumSamplePlayer.h"
#include "backends/synth/Synthesizer.h"

namespace synth {

struct Synthesizer::Renderer {
  std::unique_ptr<DrumSamplePlayer> player;
};

Synthesizer::Synthesizer(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {}

std::unique_ptr<Synthesizer> Synthesizer::Create(const std::string& soundFont, double sampleRate) {
  // The player keeps the points it reads: the file's bytes go once it has them.
  const std::vector<std::uint8_t> drumKit = ReadDrumKitSoundFont(soundFont);
  auto renderer = std::make_unique<Renderer>();
  renderer->player = DrumSamplePlayer::Create(drumKit, sampleRate);
  if (!renderer->player) return nullptr;
  return std::unique_ptr<Synthesizer>(new Synthesizer(std::move(renderer)));
}

Synthesizer::~Synthesizer() = default;

int Synthesizer::BlockFrames() const { return renderer_->player->BlockFrames(); }

void Synthesizer::Apply(const backends::ShortMessage& message) { renderer_->player->Apply(message); }

void Synthesizer::RenderBlock(float* interleaved) { renderer_->player->RenderBlock(interleaved); }

bool Synthesizer::IsSilent() const { return renderer_->player->IsSilent(); }

void Synthesizer::SilenceAll() { renderer_->player->SilenceAll(); }

}  // namespace synth
