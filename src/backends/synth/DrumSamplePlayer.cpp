// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/DrumSamplePlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>

#include "backends/synth/DrumKitSoundFont.h"

namespace synth {
namespace {

constexpr int kPercussionChannel = 9;
constexpr std::size_t kPolyphony = 64;
// The range of the volume envelope, in centibels, as FluidSynth spans it (96 dB, not 100).
constexpr float kPeakAttenuation = 960.0f;
// A voice whose loudest possible output stays below this is over.
constexpr float kNoiseFloor = 0.00003f;
// A note-off sooner than this after its note-on waits until then.
constexpr double kShortestNoteSeconds = 0.010;
// The release of a voice cut by a note of its exclusive class, in timecents (about 0.9 s for
// the whole 96 dB: a hi-hat that closes, not a click).
constexpr int kExclusiveCutRelease = -200;
// The shortest release, in timecents (16 ms): shorter ones click.
constexpr float kShortestRelease = -7200.0f;
// The EMU8000's scale of initial attenuation, which soundfonts are voiced for: a unit is 0.4 cB.
constexpr float kAttenuationScale = 0.4f;
constexpr int kControllerVolume = 7, kControllerPan = 10, kControllerExpression = 11;
constexpr int kAllSoundOff = 120, kResetAllControllers = 121, kAllNotesOff = 123;

float CentibelsToAmplitude(float centibels) {
  if (centibels < 0) return 1.0f;
  if (centibels > 1440) return 0.0f;
  return std::pow(10.0f, std::floor(centibels) / -200.0f);  // to the whole centibel, as FluidSynth's table
}

double TimecentsToSeconds(double timecents) { return std::exp2(timecents / 1200.0); }
double CentsToHertz(double cents) { return 8.175798915643707 * std::exp2(cents / 1200.0); }

// The concave curve of the default modulators, for a value counted down from 127: 0 at 127,
// 1 at 0.
float Concave(int fromTop) {
  if (fromTop <= 0) return 0.0f;
  if (fromTop >= 127) return 1.0f;
  return static_cast<float>(-(400.0 / 960.0) * std::log10((127.0 - fromTop) / 127.0));
}

// The convex curve, the concave one mirrored: 0 at 0, 1 at 127.
float Convex(float value) {
  if (value <= 0) return 0.0f;
  if (value >= 127) return 1.0f;
  return static_cast<float>(1.0 + (400.0 / 960.0) * std::log10(static_cast<int>(value) / 127.0));
}

// The share of one side for a pan in tenths of a percent, on a sine curve.
float PanShare(float pan, bool left) {
  if (left) pan = -pan;
  if (pan <= -500) return 0.0f;
  if (pan >= 500) return 1.0f;
  return static_cast<float>(std::sin(static_cast<int>(pan + 500) * std::numbers::pi / 2 / 1001));
}

// Catmull-Rom weights of the four points around a position, for 256 steps between two points.
struct InterpolationTable {
  std::array<std::array<float, 4>, 256> rows{};
  InterpolationTable() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double x = static_cast<double>(i) / 256.0;
      rows[i] = {static_cast<float>(x * (-0.5 + x * (1 - 0.5 * x))), static_cast<float>(1.0 + x * x * (1.5 * x - 2.5)),
                 static_cast<float>(x * (0.5 + x * (2.0 - 1.5 * x))), static_cast<float>(0.5 * x * x * (x - 1.0))};
    }
  }
};
const InterpolationTable kInterpolation;

enum Section { kDelay, kAttack, kHold, kDecay, kSustain, kRelease, kFinished, kSections };

// The volume envelope, moved once a block: a value from 0 to 1 that the attack raises as an
// amplitude and the later sections lower in decibels.
struct Envelope {
  struct Stage {
    std::uint32_t blocks = UINT_MAX;
    float coefficient = 1, increment = 0, lowest = -1, highest = 2;
  };
  std::array<Stage, kSections> stages;
  int section = kDelay;
  std::uint32_t count = 0;
  float value = 0;

  void Step() {
    while (count >= stages[section].blocks) {
      if (section == kDecay) value = stages[section].lowest * stages[section].coefficient;
      ++section;
      count = 0;
    }
    const Stage& stage = stages[section];
    const float next = stage.coefficient * value + stage.increment;
    if (next < stage.lowest || next > stage.highest) {
      value = next < stage.lowest ? stage.lowest : stage.highest;
      ++section;
      count = 0;
    } else {
      value = next;
      ++count;
    }
  }
};

// Blocks for a time, truncated as FluidSynth counts them.
std::uint32_t Blocks(double seconds, double sampleRate) {
  return static_cast<std::uint32_t>(sampleRate * seconds / DrumSamplePlayer::kBlockFrames);
}

constexpr std::uint64_t kPhaseOne = std::uint64_t{1} << 32;

}  // namespace

struct DrumSamplePlayer::Voice {
  std::uint64_t noteId = 0;
  int key = 0;
  int exclusiveClass = 0;
  const float* points = nullptr;
  // Points of the kit's sample data: the first, the last, and the loop (its end one past it).
  std::uint32_t start = 0, last = 0, loopStart = 0, loopEnd = 0;
  int sampleMode = 0;  // 1 loops throughout, 3 until the release
  bool hasLooped = false;
  std::uint64_t phase = 0, phaseIncrement = 0;  // in points, 32 bits of them a fraction
  float attenuation = 0, leastAttenuation = 0;
  float amplitude = 0, leftGain = 0, rightGain = 0;
  float noiseFloorUnlooped = kNoiseFloor, noiseFloorLooped = kNoiseFloor;
  Envelope envelope;
  // The modulation envelope, which moves the filter's cutoff and the pitch.
  Envelope modulation;
  float modulationToCutoff = 0, modulationToPitch = 0;
  double baseIncrement = 0;  // points a frame at the modulation envelope's zero
  double cutoffCents = 13500, cutoff = -1, q = 1, sampleRate = 48000;
  bool filtered = false;
  float a1 = 0, a2 = 0, b02 = 0, b1 = 0, history1 = 0, history2 = 0;
  std::uint32_t frames = 0;         // rendered so far
  std::uint32_t noteOffAtFrame = 0;  // a note-off that waits for the shortest note; 0 for none

  bool Looping() const { return sampleMode == 1 || (sampleMode == 3 && envelope.section < kRelease); }

  void Release(std::uint32_t shortestNoteFrames) {
    if (shortestNoteFrames > frames) {
      noteOffAtFrame = shortestNoteFrames;
      return;
    }
    noteOffAtFrame = 0;
    // The attack rises in amplitude, the release falls in decibels: it starts where the sound is.
    if (envelope.section == kAttack && envelope.value > 0) {
      const float centibels = -200.0f * std::log10(envelope.value);
      envelope.value = std::clamp(1.0f - centibels / kPeakAttenuation, 0.0f, 1.0f);
    }
    envelope.section = kRelease;
    envelope.count = 0;
    if (modulation.section == kAttack && modulation.value > 0)
      modulation.value = std::clamp(Convex(127 * modulation.value), 0.0f, 1.0f);
    modulation.section = kRelease;
    modulation.count = 0;
  }

  // The modulation envelope's value for this block, rising on a convex curve in its attack.
  float Modulation() const {
    return modulation.section == kAttack ? Convex(127 * modulation.value) : modulation.value;
  }

  // Follows the modulation envelope with the pitch and the filter, as FluidSynth does a block at
  // a time.
  void Modulate() {
    modulation.Step();
    const float value = Modulation();
    const double increment = baseIncrement * std::exp2(value * modulationToPitch / 1200.0);
    phaseIncrement = static_cast<std::uint64_t>(increment) << 32 |
                     static_cast<std::uint32_t>((increment - std::floor(increment)) * 4294967296.0);
    const double cents = std::clamp(cutoffCents + value * modulationToCutoff, 1500.0, 13500.0);
    const double hertz = std::clamp(CentsToHertz(cents), 5.0, 0.45 * sampleRate);
    if (std::abs(hertz - cutoff) <= 0.01) return;
    cutoff = hertz;
    const double omega = 2 * std::numbers::pi * cutoff / sampleRate;
    const double alpha = std::sin(omega) / (2 * q);
    const double a0Inverse = 1 / (1 + alpha);
    const double gain = 1 / std::sqrt(q);  // half the resonance's height taken off, as the format asks
    filtered = true;
    a1 = static_cast<float>(-2 * std::cos(omega) * a0Inverse);
    a2 = static_cast<float>((1 - alpha) * a0Inverse);
    b1 = static_cast<float>((1 - std::cos(omega)) * a0Inverse * gain);
    b02 = b1 * 0.5f;
  }

  void SetRelease(double timecents, double modulationTimecents, double rate) {
    const double clamped = std::clamp(timecents, double{kShortestRelease}, 8000.0);
    const std::uint32_t blocks = 1 + Blocks(TimecentsToSeconds(clamped), rate);
    envelope.stages[kRelease] = {blocks, 1.0f, -1.0f / static_cast<float>(blocks), 0.0f, 1.0f};
    const std::uint32_t modulationBlocks =
        1 + Blocks(TimecentsToSeconds(std::clamp(modulationTimecents, -12000.0, 8000.0)), rate);
    modulation.stages[kRelease] = {modulationBlocks, 1.0f, -1.0f / static_cast<float>(modulationBlocks), 0.0f, 2.0f};
  }

  // The amplitude at the end of this block; false once the voice can no longer be heard.
  bool TargetAmplitude(float& target) const {
    if (envelope.section == kDelay) {
      target = 0;
      return true;
    }
    if (envelope.section == kAttack) {
      target = CentibelsToAmplitude(attenuation) * envelope.value;
      return true;
    }
    target = CentibelsToAmplitude(attenuation + kPeakAttenuation * (1.0f - envelope.value));
    const float loudest = CentibelsToAmplitude(leastAttenuation) * envelope.value;
    return loudest >= (hasLooped ? noiseFloorLooped : noiseFloorUnlooped);
  }

  // Interpolates this block's points into `out`, each at the amplitude ramped towards `target`;
  // the frames written, fewer than a block once the sample has ended.
  int Interpolate(float* out, float target) {
    const float step = (target - amplitude) / kBlockFrames;
    const bool looping = Looping();
    int frame = 0;
    for (; frame < kBlockFrames; ++frame) {
      auto index = static_cast<std::uint32_t>(phase >> 32);
      if (looping && index >= loopEnd) {
        phase -= std::uint64_t{loopEnd - loopStart} << 32;
        index = static_cast<std::uint32_t>(phase >> 32);
        hasLooped = true;
      }
      if (!looping && index > last) break;
      const float before = index == (hasLooped ? loopStart : start) ? (hasLooped ? points[loopEnd - 1] : points[start])
                                                                     : points[index - 1];
      auto after = [&](std::uint32_t ahead) {
        const std::uint32_t at = index + ahead;
        if (looping && at >= loopEnd) return points[loopStart + (at - loopEnd)];
        if (!looping && at > last) return points[last];
        return points[at];
      };
      const auto& weights = kInterpolation.rows[(phase >> 24) & 0xFF];
      out[frame] = amplitude * (weights[0] * before + weights[1] * points[index] + weights[2] * after(1) +
                                weights[3] * after(2));
      phase += phaseIncrement;
      amplitude += step;
    }
    return frame;
  }

  void Filter(float* buffer, int count) {
    if (!filtered) return;
    for (int i = 0; i < count; ++i) {
      const float centre = buffer[i] - a1 * history1 - a2 * history2;
      buffer[i] = b02 * (centre + history2) + b1 * history1;
      history2 = history1;
      history1 = centre;
    }
  }
};

DrumSamplePlayer::DrumSamplePlayer(SoundFontKit kit, double sampleRate)
    : kit_(std::move(kit)), sampleRate_(sampleRate) {
  voices_.reserve(kPolyphony);
  ResetControllers();
}

DrumSamplePlayer::~DrumSamplePlayer() = default;

std::unique_ptr<DrumSamplePlayer> DrumSamplePlayer::Create(std::span<const std::uint8_t> soundFont, double sampleRate) {
  if (!(sampleRate >= 8000 && sampleRate <= 384000)) return nullptr;
  auto kit = ReadSoundFontKit(soundFont, kDrumKitBank, kStandardKit);
  if (!kit) return nullptr;
  return std::unique_ptr<DrumSamplePlayer>(new DrumSamplePlayer(std::move(*kit), sampleRate));
}

bool DrumSamplePlayer::IsSilent() const { return voices_.empty(); }

void DrumSamplePlayer::SilenceAll() { voices_.clear(); }

void DrumSamplePlayer::ResetControllers() {
  controllers_.fill(0);
  controllers_[kControllerVolume] = 100;
  controllers_[kControllerPan] = 64;
  controllers_[kControllerExpression] = 127;
}

void DrumSamplePlayer::Apply(const backends::ShortMessage& message) {
  if (message.Status() == 0xFF) {  // system reset
    SilenceAll();
    ResetControllers();
    return;
  }
  if (message.Channel() != kPercussionChannel) return;
  switch (message.Kind()) {
    case 0x90:
      if (message.Data2() > 0) {
        NoteOn(message.Data1(), message.Data2());
        break;
      }
      [[fallthrough]];
    case 0x80:
      NoteOff(message.Data1());
      break;
    case 0xB0:
      if (message.Data1() == kAllSoundOff) {
        SilenceAll();
      } else if (message.Data1() == kAllNotesOff) {
        for (Voice& voice : voices_) voice.Release(static_cast<std::uint32_t>(kShortestNoteSeconds * sampleRate_));
      } else if (message.Data1() == kResetAllControllers) {
        ResetControllers();
      } else if (message.Data1() < controllers_.size()) {
        controllers_[message.Data1()] = message.Data2();
      }
      break;
  }
}

void DrumSamplePlayer::NoteOff(int key) {
  for (Voice& voice : voices_) {
    if (voice.key == key && voice.envelope.section < kRelease)
      voice.Release(static_cast<std::uint32_t>(kShortestNoteSeconds * sampleRate_));
  }
}

void DrumSamplePlayer::NoteOn(int key, int velocity) {
  const std::uint64_t noteId = ++nextNoteId_;
  const auto shortestNote = static_cast<std::uint32_t>(kShortestNoteSeconds * sampleRate_);
  const float volumeAttenuation = 960.0f * Concave(127 - controllers_[kControllerVolume]);
  const float expressionAttenuation = 960.0f * Concave(127 - controllers_[kControllerExpression]);
  for (const KitZone& zone : kit_.zones) {
    if (key < zone.keyLow || key > zone.keyHigh || velocity < zone.velocityLow || velocity > zone.velocityHigh) continue;
    const auto& g = zone.generators;
    const KitSample& sample = kit_.samples[zone.sample];
    const int playedKey = g[kKeyNumber] >= 0 && g[kKeyNumber] <= 127 ? g[kKeyNumber] : key;
    const int playedVelocity = g[kVelocity] > 0 && g[kVelocity] <= 127 ? g[kVelocity] : velocity;

    Voice voice;
    voice.noteId = noteId;
    voice.key = key;
    voice.exclusiveClass = g[kExclusiveClass];
    voice.points = kit_.points.data();

    // Where it plays in the sample, moved by the offsets and kept within the sample.
    auto offset = [&](Generator fine, Generator coarse) { return std::int64_t{g[fine]} + 32768 * std::int64_t{g[coarse]}; };
    const std::int64_t first = sample.start, last = sample.end - 1;
    std::int64_t start = std::clamp(first + offset(kStartAddressOffset, kStartAddressCoarseOffset), first, last);
    std::int64_t end = std::clamp(last + offset(kEndAddressOffset, kEndAddressCoarseOffset), first, last);
    if (start > end) std::swap(start, end);
    if (start == end) continue;
    std::int64_t loopStart = std::clamp(sample.loopStart + offset(kStartLoopAddressOffset, kStartLoopAddressCoarseOffset), first, last + 1);
    std::int64_t loopEnd = std::clamp(sample.loopEnd + offset(kEndLoopAddressOffset, kEndLoopAddressCoarseOffset), first, last + 1);
    if (loopStart > loopEnd) std::swap(loopStart, loopEnd);
    voice.start = static_cast<std::uint32_t>(start);
    voice.last = static_cast<std::uint32_t>(end);
    voice.loopStart = static_cast<std::uint32_t>(loopStart);
    voice.loopEnd = static_cast<std::uint32_t>(loopEnd);
    voice.sampleMode = g[kSampleModes] & 3;
    if (voice.sampleMode == 2 || loopEnd < loopStart + 2) voice.sampleMode = 0;
    voice.phase = std::uint64_t{voice.start} << 32;
    if (voice.sampleMode == 1 && loopStart >= sample.loopStart && loopEnd <= sample.loopEnd && sample.loopPeak > 0)
      voice.noiseFloorLooped = kNoiseFloor / sample.loopPeak;

    // Pitch: the key against the root key, at the sample's rate against the output's.
    const double rootCents =
        (g[kOverridingRootKey] >= 0 && g[kOverridingRootKey] <= 127 ? g[kOverridingRootKey] : sample.originalPitch) * 100.0 -
        sample.pitchCorrection;
    const double pitchCents = g[kScaleTuning] * (playedKey - rootCents / 100.0) + rootCents + 100.0 * g[kCoarseTune] + g[kFineTune];
    const double increment = std::exp2((pitchCents - rootCents) / 1200.0) * sample.sampleRate / sampleRate_;
    if (!(increment > 0 && increment < 65536)) continue;
    voice.baseIncrement = increment;
    voice.modulationToPitch = static_cast<float>(std::clamp(g[kModEnvToPitch], -12000, 12000));

    // Loudness: the soundfont's attenuation, and the velocity, volume and expression.
    const float velocityAttenuation = 960.0f * Concave(127 - playedVelocity);
    voice.attenuation = std::clamp(kAttenuationScale * g[kInitialAttenuation] + velocityAttenuation + volumeAttenuation +
                                       expressionAttenuation, 0.0f, 1440.0f);
    // The volume and expression may yet rise: the voice is over only when it could not be heard
    // even then.
    voice.leastAttenuation = std::max(0.0f, voice.attenuation - volumeAttenuation - expressionAttenuation);
    const float pan = static_cast<float>(g[kPan]) + 500.0f * ((controllers_[kControllerPan] / 128.0f) * 2 - 1);
    voice.leftGain = PanShare(pan, true);
    voice.rightGain = PanShare(pan, false);

    // The envelopes, their times in blocks.
    const double keySteps = 60.0 - playedKey;
    auto setEnvelope = [&](Envelope& envelope, int first, Generator keyToHold, Generator keyToDecay) {
      const double delay = std::clamp(static_cast<double>(g[first]), -12000.0, 5000.0);
      envelope.stages[kDelay] = {Blocks(g[first] <= -32768 ? 0 : TimecentsToSeconds(delay), sampleRate_), 0, 0, -1, 1};
      const std::uint32_t attack =
          1 + Blocks(TimecentsToSeconds(std::clamp(static_cast<double>(g[first + 1]), -12000.0, 8000.0)), sampleRate_);
      envelope.stages[kAttack] = {attack, 1, 1.0f / static_cast<float>(attack), -1, 1};
      auto holdOrDecayBlocks = [&](int base, Generator perKey, double longest) -> std::uint32_t {
        double timecents = g[base] + g[perKey] * keySteps;
        if (longest == 5000 && timecents <= -32768) return 0;
        timecents = std::clamp(timecents, -12000.0, longest);
        return static_cast<std::uint32_t>(sampleRate_ * TimecentsToSeconds(timecents) / kBlockFrames + 0.5);
      };
      envelope.stages[kHold] = {holdOrDecayBlocks(first + 2, keyToHold, 5000), 1, 0, -1, 2};
      const std::uint32_t decay = holdOrDecayBlocks(first + 3, keyToDecay, 8000);
      const float sustain = std::clamp(1.0f - 0.001f * static_cast<float>(g[first + 4]), 0.0f, 1.0f);
      envelope.stages[kDecay] = {decay, 1, decay ? -1.0f / static_cast<float>(decay) : 0.0f, sustain, 2};
      envelope.stages[kSustain] = {UINT_MAX, 1, 0, -1, 2};
      envelope.stages[kFinished] = {UINT_MAX, 0, 0, -1, 1};
    };
    setEnvelope(voice.envelope, kVolEnvDelay, kKeyToVolEnvHold, kKeyToVolEnvDecay);
    setEnvelope(voice.modulation, kModEnvDelay, kKeyToModEnvHold, kKeyToModEnvDecay);
    voice.SetRelease(g[kVolEnvRelease], g[kModEnvRelease], sampleRate_);

    // The low-pass filter, which the modulation envelope may move. FluidSynth 2.3 applies no
    // velocity to the cutoff, whatever the default modulators of the format say: nor does this.
    voice.sampleRate = sampleRate_;
    voice.cutoffCents = g[kInitialFilterFc];
    voice.modulationToCutoff = static_cast<float>(std::clamp(g[kModEnvToFilterFc], -12000, 12000));
    voice.q = std::pow(10.0, (std::clamp(g[kInitialFilterQ] / 10.0, 0.0, 96.0) - 3.01) / 20.0);

    // A new note of an exclusive class cuts the others of its class quickly.
    if (voice.exclusiveClass != 0) {
      for (Voice& other : voices_) {
        if (other.exclusiveClass != voice.exclusiveClass || other.noteId == noteId) continue;
        other.exclusiveClass = 0;
        other.SetRelease(kExclusiveCutRelease, kExclusiveCutRelease, sampleRate_);
        other.Release(shortestNote);
      }
    }
    if (voices_.size() == kPolyphony) {
      // The oldest voice gives way, one already released first.
      auto oldest = std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
        const bool aReleased = a.envelope.section >= kRelease, bReleased = b.envelope.section >= kRelease;
        return aReleased != bReleased ? aReleased : a.noteId < b.noteId;
      });
      voices_.erase(oldest);
    }
    voices_.push_back(voice);
  }
}

void DrumSamplePlayer::RenderBlock(float* interleaved) {
  std::fill(interleaved, interleaved + 2 * kBlockFrames, 0.0f);
  for (auto voice = voices_.begin(); voice != voices_.end();) {
    if (voice->noteOffAtFrame != 0 && voice->frames >= voice->noteOffAtFrame) voice->Release(0);
    voice->frames += kBlockFrames;
    voice->envelope.Step();
    voice->Modulate();
    float target = 0;
    if (voice->envelope.section == kFinished || !voice->TargetAmplitude(target)) {
      voice = voices_.erase(voice);
      continue;
    }
    const int frames = voice->Interpolate(voiceBlock_.data(), target);
    voice->Filter(voiceBlock_.data(), frames);
    for (int i = 0; i < frames; ++i) {
      interleaved[2 * i] += voice->leftGain * voiceBlock_[i];
      interleaved[2 * i + 1] += voice->rightGain * voiceBlock_[i];
    }
    voice = frames < kBlockFrames ? voices_.erase(voice) : voice + 1;
  }
}

}  // namespace synth
