// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/SoundFontKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace synth {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t Get32(const std::uint8_t* at) { return Get16(at) | static_cast<std::uint32_t>(Get16(at + 2)) << 16; }

struct Chunk {
  std::string_view id;
  Bytes data;
};

// The chunks one after another in `bytes`; nothing when one runs past the end.
std::optional<std::vector<Chunk>> ReadChunks(Bytes bytes) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return std::nullopt;
    const std::uint32_t size = Get32(bytes.data() + at + 4);
    if (size > bytes.size() - at - 8) return std::nullopt;
    chunks.push_back({{reinterpret_cast<const char*>(bytes.data() + at), 4}, bytes.subspan(at + 8, size)});
    at += 8 + std::size_t{size} + (size & 1);  // an odd size is followed by a pad byte
  }
  return chunks;
}

const Chunk* Find(const std::vector<Chunk>& chunks, std::string_view id) {
  const auto found = std::find_if(chunks.begin(), chunks.end(), [id](const Chunk& c) { return c.id == id; });
  return found == chunks.end() ? nullptr : &*found;
}

std::optional<std::vector<Chunk>> ReadList(const std::vector<Chunk>& chunks, std::string_view type) {
  for (const Chunk& chunk : chunks) {
    if (chunk.id == "LIST" && chunk.data.size() >= 4 &&
        std::string_view(reinterpret_cast<const char*>(chunk.data.data()), 4) == type) {
      return ReadChunks(chunk.data.subspan(4));
    }
  }
  return std::nullopt;
}

// A list of the hydra: records of one size, the last a terminal record that closes the ones
// before it.
struct Records {
  Bytes bytes;
  std::size_t size = 0;

  std::size_t Count() const { return bytes.size() / size; }
  const std::uint8_t* At(std::size_t index) const { return bytes.data() + index * size; }
};

std::optional<Records> ReadRecords(const std::vector<Chunk>& hydra, std::string_view id, std::size_t size,
                                   std::size_t fewest) {
  const Chunk* chunk = Find(hydra, id);
  if (!chunk || chunk->data.size() % size != 0 || chunk->data.size() / size < fewest) return std::nullopt;
  return Records{chunk->data, size};
}

struct Range {
  std::size_t begin = 0, end = 0;
};

// Presets or instruments with their zones and the generators of each zone. Modulators are not
// read: the drum kits play with the default ones alone.
struct Level {
  Records headers, zones, generators;
  std::size_t zoneField;

  std::size_t Items() const { return headers.Count() - 1; }
  // Empty when the item's zones do not lie within the list.
  Range Zones(std::size_t item) const {
    const std::size_t begin = Get16(headers.At(item) + zoneField), end = Get16(headers.At(item + 1) + zoneField);
    if (begin > end || end >= zones.Count()) return {};
    return {begin, end};
  }
  Range Generators(std::size_t zone) const {
    const std::size_t begin = Get16(zones.At(zone)), end = Get16(zones.At(zone + 1));
    if (begin > end || end > generators.Count()) return {};
    return {begin, end};
  }
};

// A zone as written: the generators it sets, and what it plays (the instrument or sample
// generator, always its last one) if anything.
struct ZoneGenerators {
  std::array<std::int32_t, kGeneratorCount> values{};
  std::array<bool, kGeneratorCount> set{};
  std::optional<std::uint16_t> plays;

  std::uint8_t Low(Generator range) const { return static_cast<std::uint8_t>(values[range] & 0xFF); }
  std::uint8_t High(Generator range) const { return static_cast<std::uint8_t>(values[range] >> 8); }
};

ZoneGenerators ReadZone(const Level& level, std::size_t zone, Generator playsGenerator) {
  ZoneGenerators read;
  read.values[kKeyRange] = read.values[kVelocityRange] = 127 << 8;  // every key and velocity
  const Range range = level.Generators(zone);
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const std::uint8_t* record = level.generators.At(i);
    const std::uint16_t kind = Get16(record);
    const std::uint16_t amount = Get16(record + 2);
    if (kind == playsGenerator) {
      read.plays = amount;
      break;  // generators after it belong to no zone
    }
    if (kind >= kGeneratorCount) continue;
    const bool word = kind == kKeyRange || kind == kVelocityRange || kind == kSampleModes || kind == kExclusiveClass;
    read.values[kind] = word ? amount : static_cast<std::int16_t>(amount);
    read.set[kind] = true;
  }
  return read;
}

// The zones of an item, the global zone apart: the first zone, when it plays nothing.
struct ItemZones {
  std::optional<ZoneGenerators> global;
  std::vector<ZoneGenerators> local;
};

ItemZones ReadItem(const Level& level, std::size_t item, Generator playsGenerator) {
  ItemZones zones;
  const Range range = level.Zones(item);
  for (std::size_t zone = range.begin; zone < range.end; ++zone) {
    ZoneGenerators read = ReadZone(level, zone, playsGenerator);
    if (read.plays) {
      zones.local.push_back(read);
    } else if (zone == range.begin) {
      zones.global = read;
    }
  }
  // A local zone without a key or velocity range takes the global zone's.
  for (ZoneGenerators& local : zones.local) {
    for (Generator range : {kKeyRange, kVelocityRange}) {
      if (!local.set[range] && zones.global && zones.global->set[range]) {
        local.values[range] = zones.global->values[range];
        local.set[range] = true;
      }
    }
  }
  return zones;
}

constexpr std::array<std::int32_t, kGeneratorCount> DefaultGenerators() {
  std::array<std::int32_t, kGeneratorCount> values{};
  values[kInitialFilterFc] = 13500;
  // The LFOs' delays, the modulation envelope's and the volume envelope's times.
  for (int g : {21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38}) values[g] = -12000;
  values[kKeyRange] = 127 << 8;
  values[kVelocityRange] = 127 << 8;
  values[kKeyNumber] = -1;
  values[kVelocity] = -1;
  values[kScaleTuning] = 100;
  values[kOverridingRootKey] = -1;
  return values;
}

// What a preset zone may not change: the sample's own points and modes, and what names a key,
// velocity or class for the instrument alone.
bool AddsAtPresetLevel(int generator) {
  switch (generator) {
    case kStartAddressOffset:
    case kEndAddressOffset:
    case kStartLoopAddressOffset:
    case kEndLoopAddressOffset:
    case kStartAddressCoarseOffset:
    case kEndAddressCoarseOffset:
    case kStartLoopAddressCoarseOffset:
    case kKeyNumber:
    case kVelocity:
    case kEndLoopAddressCoarseOffset:
    case kSampleModes:
    case kExclusiveClass:
    case kOverridingRootKey:
    case kKeyRange:
    case kVelocityRange:
      return false;
    default:
      return true;
  }
}

// Sample rates the player takes: a rate outside them is no rate a real sample was made at.
constexpr std::uint32_t kLowestSampleRate = 400;
constexpr std::uint32_t kHighestSampleRate = 384000;
constexpr std::uint16_t kRomSample = 0x8000;

std::optional<KitSample> ReadSample(const Records& headers, std::size_t index, const std::vector<float>& points) {
  const std::uint8_t* header = headers.At(index);
  KitSample sample;
  sample.start = Get32(header + 20);
  sample.end = Get32(header + 24);
  sample.loopStart = Get32(header + 28);
  sample.loopEnd = Get32(header + 32);
  sample.sampleRate = Get32(header + 36);
  sample.originalPitch = header[40];
  sample.pitchCorrection = static_cast<std::int8_t>(header[41]);
  const std::uint16_t type = Get16(header + 44);
  if ((type & kRomSample) || sample.start >= sample.end || sample.end > points.size()) return std::nullopt;
  if (sample.sampleRate < kLowestSampleRate || sample.sampleRate > kHighestSampleRate) return std::nullopt;
  // The format allows 255 for "no pitch"; General MIDI drum samples are played at the key's own.
  if (sample.originalPitch > 127) sample.originalPitch = 60;
  // A loop outside the sample or turned round is kept within it; too short a one plays unlooped.
  sample.loopStart = std::clamp(sample.loopStart, sample.start, sample.end);
  sample.loopEnd = std::clamp(sample.loopEnd, sample.start, sample.end);
  if (sample.loopStart > sample.loopEnd) std::swap(sample.loopStart, sample.loopEnd);
  for (std::uint32_t i = sample.loopStart; i < sample.loopEnd; ++i)
    sample.loopPeak = std::max(sample.loopPeak, std::abs(points[i]));
  return sample;
}

std::vector<float> ReadPoints(const Chunk& points, const Chunk* lowBytes) {
  const std::size_t count = points.data.size() / 2;
  const bool low = lowBytes && lowBytes->data.size() >= count;
  std::vector<float> read(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto high = static_cast<std::int16_t>(Get16(points.data.data() + 2 * i));
    read[i] = low ? static_cast<float>(high * 256 + lowBytes->data[i]) / 8388608.0f : high / 32768.0f;
  }
  return read;
}

}  // namespace

std::optional<SoundFontKit> ReadSoundFontKit(std::span<const std::uint8_t> soundFont, int bank, int program) {
  if (soundFont.size() < 12 || std::memcmp(soundFont.data(), "RIFF", 4) != 0 ||
      std::memcmp(soundFont.data() + 8, "sfbk", 4) != 0) {
    return std::nullopt;
  }
  const std::uint32_t riffSize = Get32(soundFont.data() + 4);
  if (riffSize < 4 || riffSize > soundFont.size() - 8) return std::nullopt;
  const auto lists = ReadChunks(soundFont.subspan(12, riffSize - 4));
  if (!lists) return std::nullopt;
  const auto sampleData = ReadList(*lists, "sdta");
  const auto hydra = ReadList(*lists, "pdta");
  if (!sampleData || !hydra) return std::nullopt;
  const Chunk* points = Find(*sampleData, "smpl");
  if (!points) return std::nullopt;

  const auto phdr = ReadRecords(*hydra, "phdr", 38, 2), pbag = ReadRecords(*hydra, "pbag", 4, 1),
             pgen = ReadRecords(*hydra, "pgen", 4, 0), inst = ReadRecords(*hydra, "inst", 22, 2),
             ibag = ReadRecords(*hydra, "ibag", 4, 1), igen = ReadRecords(*hydra, "igen", 4, 0),
             shdr = ReadRecords(*hydra, "shdr", 46, 2);
  if (!phdr || !pbag || !pgen || !inst || !ibag || !igen || !shdr) return std::nullopt;
  const Level presets{*phdr, *pbag, *pgen, 24};
  const Level instruments{*inst, *ibag, *igen, 20};

  SoundFontKit kit;
  kit.points = ReadPoints(*points, Find(*sampleData, "sm24"));
  std::vector<std::optional<std::uint32_t>> keptSample(shdr->Count() - 1);
  std::vector<bool> sampleRead(shdr->Count() - 1);
  constexpr auto kDefaults = DefaultGenerators();

  for (std::size_t preset = 0; preset < presets.Items(); ++preset) {
    const std::uint8_t* header = presets.headers.At(preset);
    if (Get16(header + 20) != program || Get16(header + 22) != bank) continue;
    const ItemZones presetZones = ReadItem(presets, preset, kInstrument);
    for (const ZoneGenerators& presetZone : presetZones.local) {
      if (*presetZone.plays >= instruments.Items()) continue;
      const ItemZones instrumentZones = ReadItem(instruments, *presetZone.plays, kSampleId);
      for (const ZoneGenerators& instrumentZone : instrumentZones.local) {
        const std::uint16_t sampleIndex = *instrumentZone.plays;
        if (sampleIndex >= keptSample.size()) continue;
        if (!sampleRead[sampleIndex]) {
          sampleRead[sampleIndex] = true;
          if (const auto sample = ReadSample(*shdr, sampleIndex, kit.points)) {
            keptSample[sampleIndex] = static_cast<std::uint32_t>(kit.samples.size());
            kit.samples.push_back(*sample);
          }
        }
        if (!keptSample[sampleIndex]) continue;

        KitZone zone;
        zone.sample = *keptSample[sampleIndex];
        zone.keyLow = std::max(presetZone.Low(kKeyRange), instrumentZone.Low(kKeyRange));
        zone.keyHigh = std::min(presetZone.High(kKeyRange), instrumentZone.High(kKeyRange));
        zone.velocityLow = std::max(presetZone.Low(kVelocityRange), instrumentZone.Low(kVelocityRange));
        zone.velocityHigh = std::min(presetZone.High(kVelocityRange), instrumentZone.High(kVelocityRange));
        if (zone.keyLow > zone.keyHigh || zone.velocityLow > zone.velocityHigh) continue;

        for (int g = 0; g < kGeneratorCount; ++g) {
          // The instrument's local zone overrides its global zone, which overrides the default.
          std::int32_t value = kDefaults[g];
          if (instrumentZone.set[g]) {
            value = instrumentZone.values[g];
          } else if (instrumentZones.global && instrumentZones.global->set[g]) {
            value = instrumentZones.global->values[g];
          }
          // The preset's local zone overrides its global zone, and what it has is added.
          if (AddsAtPresetLevel(g)) {
            if (presetZone.set[g]) {
              value += presetZone.values[g];
            } else if (presetZones.global && presetZones.global->set[g]) {
              value += presetZones.global->values[g];
            }
          }
          zone.generators[g] = value;
        }
        kit.zones.push_back(zone);
      }
    }
    break;  // the first preset of that number counts, as in every player
  }
  if (kit.zones.empty()) return std::nullopt;
  return kit;
}

}  // namespace synth
