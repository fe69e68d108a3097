#include "backends/synth/Synthesizer.h"

#include <fluidsynth.h>

namespace synth {
namespace {
// A drum note at full velocity peaks near -7 dBFS: clearly heard, with room for two at once.
constexpr double kGain = 1.0;
constexpr int kPolyphony = 64;
}  // namespace

std::unique_ptr<Synthesizer> Synthesizer::Create(const std::string& soundFont, double sampleRate) {
  std::unique_ptr<Synthesizer> synthesizer(new Synthesizer());
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return nullptr;
  synthesizer->settings_ = settings;
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings, "synth.gain", kGain);
  fluid_settings_setint(settings, "synth.polyphony", kPolyphony);
  // Dry clicks: no reverb or chorus tail blurs the onsets or keeps the output from silence.
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  // The whole soundfont is read at once. FluidSynth before 2.4.4 can read past the end of a
  // sample that it loaded on demand, and that plays as a burst of noise after a note.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
  // One thread at a time calls in, so FluidSynth's own lock is not needed.
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) return nullptr;
  synthesizer->synth_ = synth;
  if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) return nullptr;
  synthesizer->blockFrames_ = fluid_synth_get_internal_bufsize(synth);
  return synthesizer;
}

Synthesizer::~Synthesizer() {
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void Synthesizer::Apply(const backends::ShortMessage& message) {
  const int channel = message.Channel();
  // A failure here (a note-off of a note that is not sounding, say) changes nothing.
  switch (message.Kind()) {
    case 0x80:
      fluid_synth_noteoff(synth_, channel, message.Data1());
      break;
    case 0x90:
      fluid_synth_noteon(synth_, channel, message.Data1(), message.Data2());
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, channel, message.Data1(), message.Data2());
      break;
    case 0xB0:
      fluid_synth_cc(synth_, channel, message.Data1(), message.Data2());
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, channel, message.Data1());
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, channel, message.Data1());
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth_, channel, message.Data1() | (message.Data2() << 7));
      break;
    case 0xF0:
      if (message.Status() == 0xFF) fluid_synth_system_reset(synth_);
      break;
  }
}

void Synthesizer::RenderBlock(float* interleaved) {
  fluid_synth_write_float(synth_, blockFrames_, interleaved, 0, 2, interleaved, 1, 2);
}

bool Synthesizer::IsSilent() const { return fluid_synth_get_active_voice_count(synth_) == 0; }

}  // namespace synth
