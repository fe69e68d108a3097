// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer on FluidSynth, as the Linux program has it: FluidSynth's own soundfont reader
// given the drum kit from memory, and its voices rendering it.
#include "backends/synth/Synthesizer.h"

#include <fluidsynth.h>
#include <omp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "backends/synth/DrumKitSoundFont.h"

namespace synth {
namespace {
// A drum note at full velocity peaks near -7 dBFS: clearly heard, with room for two at once.
constexpr double kGain = 1.0;
constexpr int kPolyphony = 64;
constexpr int kPercussionChannel = 9;
constexpr os::BYTE kWarmUpNote = 35;  // the acoustic bass drum, in every General MIDI kit

// FluidSynth's own soundfont reader, fed from memory. It opens a soundfont by name: while
// LoadDrumKit runs, the name it gives opens the kit's bytes, on its own thread only.
struct PendingLoad {
  const char* name;
  std::span<const std::uint8_t> bytes;
};
thread_local const PendingLoad* pendingLoad = nullptr;

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  fluid_long_long_t position = 0;
};

void* OpenMemory(const char* name) {
  if (!pendingLoad || std::strcmp(name, pendingLoad->name) != 0) return nullptr;
  return new MemoryFile{pendingLoad->bytes};
}

int ReadMemory(void* into, fluid_long_long_t count, void* handle) {
  auto* file = static_cast<MemoryFile*>(handle);
  const auto left = static_cast<fluid_long_long_t>(file->bytes.size()) - file->position;
  if (count < 0 || count > left) return FLUID_FAILED;
  std::memcpy(into, file->bytes.data() + file->position, static_cast<std::size_t>(count));
  file->position += count;
  return FLUID_OK;
}

int SeekMemory(void* handle, fluid_long_long_t offset, int origin) {
  auto* file = static_cast<MemoryFile*>(handle);
  const auto size = static_cast<fluid_long_long_t>(file->bytes.size());
  fluid_long_long_t from = 0;
  if (origin == SEEK_CUR) {
    from = file->position;
  } else if (origin == SEEK_END) {
    from = size;
  } else if (origin != SEEK_SET) {
    return FLUID_FAILED;
  }
  if (offset < -from || offset > size - from) return FLUID_FAILED;
  file->position = from + offset;
  return FLUID_OK;
}

fluid_long_long_t TellMemory(void* handle) { return static_cast<MemoryFile*>(handle)->position; }

int CloseMemory(void* handle) {
  delete static_cast<MemoryFile*>(handle);
  return FLUID_OK;
}

// FluidSynth keeps sample data in a process-wide cache, keyed by the soundfont's name and the
// modification time found under that name. The drum kit goes by a name of its own that still
// leads to the file it comes from: the cache never mixes it up with the whole file, and
// FluidSynth finds a modification time (it warns on every load when it finds none).
std::string DrumKitName(const std::string& soundFont) {
  const std::filesystem::path path(soundFont);
  return (path.parent_path() / "." / path.filename()).string();
}

// FluidSynth goes over the samples it has read in a parallel region of OpenMP. Run on the
// loading thread alone, the region leaves no pool of idle worker threads behind beside the audio
// thread, and ThreadSanitizer, which cannot see OpenMP's own synchronisation, nothing to report.
class OneOpenMpThread {
 public:
  OneOpenMpThread() : previous_(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~OneOpenMpThread() { omp_set_num_threads(previous_); }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;

 private:
  int previous_;
};

// Loads the standard drum kit of `soundFont` alone; false when it cannot be cut out of it.
bool LoadDrumKit(fluid_synth_t* synth, fluid_settings_t* settings, const std::string& soundFont) {
  const std::vector<std::uint8_t> drumKit = ReadDrumKitSoundFont(soundFont);
  if (drumKit.empty()) return false;
  fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
  if (!loader) return false;
  fluid_sfloader_set_callbacks(loader, &OpenMemory, &ReadMemory, &SeekMemory, &TellMemory, &CloseMemory);
  fluid_synth_add_sfloader(synth, loader);
  // With every sample read at load, FluidSynth is done with the bytes once the load returns.
  // Were it to refuse them, its next loader would read the whole file under the same name.
  const std::string name = DrumKitName(soundFont);
  const PendingLoad load{name.c_str(), drumKit};
  pendingLoad = &load;
  // Resetting the programs of all channels would warn about each melodic one, for which there is
  // no preset: the percussion channel alone gets its kit.
  const bool loaded = fluid_synth_sfload(synth, name.c_str(), 0) != FLUID_FAILED;
  pendingLoad = nullptr;
  if (loaded) fluid_synth_program_change(synth, kPercussionChannel, kStandardKit);
  return loaded;
}

}  // namespace

struct Synthesizer::Renderer {
  ~Renderer() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int blockFrames = 0;
};

Synthesizer::Synthesizer(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {}

std::unique_ptr<Synthesizer> Synthesizer::Create(const std::string& soundFont, double sampleRate) {
  auto renderer = std::make_unique<Renderer>();
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return nullptr;
  renderer->settings = settings;
  fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(settings, "synth.gain", kGain);
  fluid_settings_setint(settings, "synth.polyphony", kPolyphony);
  // Dry clicks: no reverb or chorus tail blurs the onsets or keeps the output from silence.
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  // Every sample is read at load. FluidSynth before 2.4.4 plays on past the end of a sample it
  // reads on demand, into whatever follows it in memory: a loud burst after many drum notes.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
  // One thread at a time calls in, so FluidSynth's own lock is not needed.
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) return nullptr;
  renderer->synth = synth;
  // Without a drum kit to cut out (none in the file, or a file the cut does not take apart), the
  // whole soundfont is loaded, so that there is still sound, at the cost of its every instrument
  // in memory.
  const OneOpenMpThread oneThread;
  if (!LoadDrumKit(synth, settings, soundFont) &&
      fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
    return nullptr;
  }
  renderer->blockFrames = fluid_synth_get_internal_bufsize(synth);
  std::unique_ptr<Synthesizer> synthesizer(new Synthesizer(std::move(renderer)));
  // FluidSynth's very first voice sounds unlike every later one of the same note: a short note,
  // silenced at once, goes first, so that the first beat sounds as all others do.
  const auto noteOn = static_cast<os::BYTE>(0x90 | kPercussionChannel);
  synthesizer->Apply(backends::ShortMessage{{noteOn, kWarmUpNote, 127}, 3});
  std::vector<float> block(2 * static_cast<std::size_t>(synthesizer->BlockFrames()));
  synthesizer->RenderBlock(block.data());
  synthesizer->RenderBlock(block.data());
  synthesizer->SilenceAll();
  return synthesizer;
}

Synthesizer::~Synthesizer() = default;

int Synthesizer::BlockFrames() const { return renderer_->blockFrames; }

void Synthesizer::Apply(const backends::ShortMessage& message) {
  fluid_synth_t* synth = renderer_->synth;
  const int channel = message.Channel();
  // A failure here (a note-off of a note that is not sounding, say) changes nothing.
  switch (message.Kind()) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, message.Data1());
      break;
    case 0x90:
      fluid_synth_noteon(synth, channel, message.Data1(), message.Data2());
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, message.Data1(), message.Data2());
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, message.Data1(), message.Data2());
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, message.Data1());
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, message.Data1());
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, message.Data1() | (message.Data2() << 7));
      break;
    case 0xF0:
      if (message.Status() == 0xFF) fluid_synth_system_reset(synth);
      break;
  }
}

void Synthesizer::RenderBlock(float* interleaved) {
  fluid_synth_write_float(renderer_->synth, renderer_->blockFrames, interleaved, 0, 2, interleaved, 1, 2);
}

bool Synthesizer::IsSilent() const { return fluid_synth_get_active_voice_count(renderer_->synth) == 0; }

void Synthesizer::SilenceAll() {
  fluid_synth_all_sounds_off(renderer_->synth, -1);
  // FluidSynth ends the voices as it renders its next block, and counts them only then.
  std::vector<float> block(2 * static_cast<std::size_t>(renderer_->blockFrames));
  RenderBlock(block.data());
}

}  // namespace synth
