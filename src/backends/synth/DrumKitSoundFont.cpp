// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/synth/DrumKitSoundFont.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace synth {
namespace {

// The generators that say what a zone plays: an instrument in a preset zone, a sample in an
// instrument zone.
constexpr std::uint16_t kInstrumentGenerator = 41;
constexpr std::uint16_t kSampleGenerator = 53;
// Right, left and linked samples name a partner; a ROM sample has no data in the file.
constexpr std::uint16_t kPartneredSampleTypes = 2 | 4 | 8;
constexpr std::uint16_t kRomSample = 0x8000;
// The format wants this many zero points after every sample, so that a player that reads a
// little past a sample's end hears silence.
constexpr std::uint64_t kZeroPointsAfterSample = 46;
// A loop point past all of the sample data. FluidSynth moves such a point back to the sample's
// own start or end; kept as such, it is moved the same way in the smaller file.
constexpr std::uint32_t kPastAllData = 0xFFFFFFFF;

std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t Get32(const std::uint8_t* at) {
  return Get16(at) | static_cast<std::uint32_t>(Get16(at + 2)) << 16;
}
void Set16(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Set32(std::uint8_t* at, std::uint64_t value) {
  Set16(at, value & 0xFFFF);
  Set16(at + 2, (value >> 16) & 0xFFFF);
}
void AppendId(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
void Append32(std::vector<std::uint8_t>& out, std::uint64_t value) {
  out.resize(out.size() + 4);
  Set32(out.data() + out.size() - 4, value);
}

// Where the soundfont's bytes come from.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Fills `into` from `offset` on; false, having read nothing, unless all of it is there.
  virtual bool Read(std::uint64_t offset, std::size_t size, std::uint8_t* into) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::size_t size, std::uint8_t* into) override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), size, into);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public Source {
 public:
  explicit FileSource(const std::string& path) : file_(path, std::ios::binary | std::ios::ate) {
    const std::streamoff end = file_ ? static_cast<std::streamoff>(file_.tellg()) : -1;
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::size_t size, std::uint8_t* into) override {
    if (offset > size_ || size > size_ - offset) return false;
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(size));
    return static_cast<bool>(file_);
  }

 private:
  std::ifstream file_;
  std::uint64_t size_ = 0;
};

struct Chunk {
  std::array<char, 4> id{};
  std::uint64_t offset = 0;  // of its data
  std::uint32_t size = 0;

  bool Is(const char* name) const { return std::memcmp(id.data(), name, 4) == 0; }
};

// The chunks that follow one another from `begin` to `end`; none when one runs past `end`.
std::optional<std::vector<Chunk>> ReadChunks(Source& source, std::uint64_t begin, std::uint64_t end) {
  std::vector<Chunk> chunks;
  while (begin < end) {
    std::uint8_t header[8];
    if (end - begin < sizeof header || !source.Read(begin, sizeof header, header)) return std::nullopt;
    Chunk chunk;
    std::memcpy(chunk.id.data(), header, 4);
    chunk.offset = begin + sizeof header;
    chunk.size = Get32(header + 4);
    if (chunk.size > end - chunk.offset) return std::nullopt;
    chunks.push_back(chunk);
    begin = chunk.offset + chunk.size + (chunk.size & 1);  // a pad byte follows an odd size
  }
  return chunks;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char* id) {
  const auto found = std::find_if(chunks.begin(), chunks.end(), [id](const Chunk& c) { return c.Is(id); });
  return found == chunks.end() ? nullptr : &*found;
}

// The chunks inside the LIST chunk of the given type.
std::optional<std::vector<Chunk>> ReadList(Source& source, const std::vector<Chunk>& chunks,
                                           const char* type) {
  for (const Chunk& chunk : chunks) {
    char listType[4];
    if (!chunk.Is("LIST") || chunk.size < 4 ||
        !source.Read(chunk.offset, 4, reinterpret_cast<std::uint8_t*>(listType))) {
      continue;
    }
    if (std::memcmp(listType, type, 4) == 0)
      return ReadChunks(source, chunk.offset + 4, chunk.offset + chunk.size);
  }
  return std::nullopt;
}

// A list of the hydra: records of one size, the last the terminal record.
struct Records {
  std::size_t recordSize;
  std::vector<std::uint8_t> bytes;

  std::size_t Count() const { return bytes.size() / recordSize; }
  const std::uint8_t* At(std::size_t index) const { return bytes.data() + index * recordSize; }
  std::uint16_t Field16(std::size_t index, std::size_t field) const { return Get16(At(index) + field); }
  // Returns the new record, to be changed.
  std::uint8_t* Append(const std::uint8_t* record) {
    bytes.insert(bytes.end(), record, record + recordSize);
    return bytes.data() + bytes.size() - recordSize;
  }
  std::uint8_t* AppendZeros() {
    bytes.resize(bytes.size() + recordSize);
    return bytes.data() + bytes.size() - recordSize;
  }
};

// `allowEmpty` for the generator and modulator lists, which FluidSynth takes without even a
// terminal record.
bool ReadRecords(Source& source, const std::vector<Chunk>& hydra, const char* id, bool allowEmpty,
                 Records& into) {
  const Chunk* chunk = Find(hydra, id);
  if (!chunk || chunk->size % into.recordSize != 0 || (chunk->size == 0 && !allowEmpty)) return false;
  into.bytes.resize(chunk->size);
  return source.Read(chunk->offset, chunk->size, into.bytes.data());
}

struct Range {
  std::size_t begin, end;
};

// Presets or instruments: each header owns the zones from its own first zone up to the next
// header's, each zone the generators and modulators from its own first ones up to the next
// zone's.
struct Level {
  static constexpr std::size_t kGeneratorField = 0;
  static constexpr std::size_t kModulatorField = 2;

  Records headers;
  std::size_t zoneField;  // where a header keeps the index of its first zone
  Records zones{4, {}};
  Records modulators{10, {}};
  Records generators{4, {}};

  std::size_t Items() const { return headers.Count() - 1; }
  Range Zones(std::size_t item) const {
    return {headers.Field16(item, zoneField), headers.Field16(item + 1, zoneField)};
  }
  Range Generators(std::size_t zone) const { return ZoneField(zone, kGeneratorField); }
  Range Modulators(std::size_t zone) const { return ZoneField(zone, kModulatorField); }
  Range ZoneField(std::size_t zone, std::size_t field) const {
    return {zones.Field16(zone, field), zones.Field16(zone + 1, field)};
  }

  // Whether the zones, generators and modulators of `item` all lie within their lists.
  bool HoldsTogether(std::size_t item) const {
    const Range zoneRange = Zones(item);
    if (zoneRange.begin > zoneRange.end || zoneRange.end >= zones.Count()) return false;
    for (std::size_t zone = zoneRange.begin; zone < zoneRange.end; ++zone) {
      const Range g = Generators(zone), m = Modulators(zone);
      if (g.begin > g.end || g.end > generators.Count() || m.begin > m.end || m.end > modulators.Count())
        return false;
    }
    return true;
  }

  // Appends `item` of `from` with its zones; a generator of kind `link` gets the new number of
  // what it names.
  void Copy(const Level& from, std::size_t item, std::uint16_t link,
            const std::vector<std::size_t>& renumbered) {
    Set16(headers.Append(from.headers.At(item)) + zoneField, zones.Count());
    const Range zoneRange = from.Zones(item);
    for (std::size_t zone = zoneRange.begin; zone < zoneRange.end; ++zone) {
      std::uint8_t* copy = zones.Append(from.zones.At(zone));
      Set16(copy + kGeneratorField, generators.Count());
      Set16(copy + kModulatorField, modulators.Count());
      const Range g = from.Generators(zone), m = from.Modulators(zone);
      for (std::size_t i = g.begin; i < g.end; ++i) {
        std::uint8_t* generator = generators.Append(from.generators.At(i));
        if (Get16(generator) == link) Set16(generator + 2, renumbered[Get16(generator + 2)]);
      }
      for (std::size_t i = m.begin; i < m.end; ++i) modulators.Append(from.modulators.At(i));
    }
  }

  // Closes every list with its terminal record.
  void Terminate(const char* name) {
    std::uint8_t* header = headers.AppendZeros();
    std::memcpy(header, name, std::strlen(name));
    Set16(header + zoneField, zones.Count());
    std::uint8_t* zone = zones.AppendZeros();
    Set16(zone + kGeneratorField, generators.Count());
    Set16(zone + kModulatorField, modulators.Count());
    modulators.AppendZeros();
    generators.AppendZeros();
  }

  // Whether every index written fits the format's 16 bits.
  bool FitsIndices() const {
    constexpr std::size_t kMost = 0x10000;
    return headers.Count() <= kMost && zones.Count() <= kMost && generators.Count() <= kMost &&
           modulators.Count() <= kMost;
  }

  // Marks in `named` what the generators of kind `link` of `items` name; false when one names
  // nothing there is.
  bool MarkNamed(const std::vector<std::size_t>& items, std::uint16_t link, std::vector<bool>& named) const {
    for (std::size_t item : items) {
      const Range zoneRange = Zones(item);
      for (std::size_t zone = zoneRange.begin; zone < zoneRange.end; ++zone) {
        const Range g = Generators(zone);
        for (std::size_t i = g.begin; i < g.end; ++i) {
          if (generators.Field16(i, 0) != link) continue;
          const std::uint16_t index = generators.Field16(i, 2);
          if (index >= named.size()) return false;
          named[index] = true;
        }
      }
    }
    return true;
  }
};

// Field offsets of the header records.
constexpr std::size_t kPresetProgramField = 20;
constexpr std::size_t kPresetBankField = 22;
constexpr std::size_t kPresetZoneField = 24;
constexpr std::size_t kInstrumentZoneField = 20;
constexpr std::size_t kSampleStartField = 20;
constexpr std::size_t kSampleEndField = 24;
constexpr std::size_t kSampleLoopStartField = 28;
constexpr std::size_t kSampleLoopEndField = 32;
constexpr std::size_t kSampleLinkField = 42;
constexpr std::size_t kSampleTypeField = 44;

bool IsPartnered(const Records& samples, std::size_t sample) {
  return (samples.Field16(sample, kSampleTypeField) & kPartneredSampleTypes) != 0;
}

// A link to a sample that is no partner itself is taken for no link: some soundfonts leave
// every link at 0. Asked once the link is known to lie within the list.
std::optional<std::size_t> PartnerOf(const Records& samples, std::size_t sample) {
  const std::size_t partner = samples.Field16(sample, kSampleLinkField);
  if (!IsPartnered(samples, sample) || !IsPartnered(samples, partner)) return std::nullopt;
  return partner;
}

std::vector<std::size_t> MarkedIndices(const std::vector<bool>& marked) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i]) indices.push_back(i);
  }
  return indices;
}

// For each marked index, its place among the marked ones.
std::vector<std::size_t> Renumbering(const std::vector<bool>& marked) {
  std::vector<std::size_t> renumbered(marked.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < marked.size(); ++i) renumbered[i] = marked[i] ? next++ : 0;
  return renumbered;
}

struct Version {
  std::uint16_t major = 0, minor = 0;
};

// The INFO sub-chunks FluidSynth reads, within the sizes it accepts, the version first and
// the two other required ones filled in when missing.
std::optional<std::vector<std::uint8_t>> CopyInfo(Source& source, const std::vector<Chunk>& chunks,
                                                  Version& version) {
  const Chunk* versionChunk = Find(chunks, "ifil");
  std::uint8_t versionBytes[4];
  if (!versionChunk || versionChunk->size != 4 || !source.Read(versionChunk->offset, 4, versionBytes))
    return std::nullopt;
  version = {Get16(versionBytes), Get16(versionBytes + 2)};

  std::vector<std::uint8_t> out;
  std::vector<std::string> written;
  auto appendChunk = [&out, &written](const char* id, const std::uint8_t* data, std::size_t size) {
    written.emplace_back(id, 4);
    AppendId(out, id);
    Append32(out, size);
    out.insert(out.end(), data, data + size);
  };
  appendChunk("ifil", versionBytes, 4);
  for (const Chunk& chunk : chunks) {
    static constexpr const char* kTexts[] = {"isng", "INAM", "irom", "ICRD", "IENG",
                                             "IPRD", "ICOP", "ICMT", "ISFT"};
    const bool text =
        std::any_of(std::begin(kTexts), std::end(kTexts), [&](const char* id) { return chunk.Is(id); });
    const bool fits = chunk.Is("iver")
                          ? chunk.size == 4
                          : chunk.size % 2 == 0 && chunk.size <= (chunk.Is("ICMT") ? 65536u : 256u);
    if ((!text && !chunk.Is("iver")) || !fits) continue;
    std::vector<std::uint8_t> data(chunk.size);
    if (!source.Read(chunk.offset, data.size(), data.data())) return std::nullopt;
    appendChunk(chunk.id.data(), data.data(), data.size());
  }
  for (const auto& [id, text] : {std::pair{"isng", "EMU8000"}, std::pair{"INAM", "Drum kits"}}) {
    if (std::find(written.begin(), written.end(), id) != written.end()) continue;
    std::vector<std::uint8_t> data(text, text + std::strlen(text));
    data.resize(data.size() + 2 - data.size() % 2);  // zero-terminated, to an even size
    appendChunk(id, data.data(), data.size());
  }
  return out;
}

// A soundfont as read: what the cut takes from it.
struct SoundFontParts {
  std::vector<std::uint8_t> info;  // the INFO sub-chunks, as they are written out
  Version version;
  Chunk points;                   // 16 bits a point
  std::optional<Chunk> lowBytes;  // and the low 8 of 24 bits, where FluidSynth would use them
  Level presets{{38, {}}, kPresetZoneField};
  Level instruments{{22, {}}, kInstrumentZoneField};
  Records samples{46, {}};
};

std::optional<SoundFontParts> ReadParts(Source& source) {
  std::uint8_t riff[12];
  if (!source.Read(0, sizeof riff, riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "sfbk", 4) != 0) {
    return std::nullopt;
  }
  const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(Get32(riff + 4));
  if (riffEnd > source.Size()) return std::nullopt;
  const auto lists = ReadChunks(source, sizeof riff, riffEnd);
  if (!lists) return std::nullopt;
  const auto infoChunks = ReadList(source, *lists, "INFO");
  const auto sampleChunks = ReadList(source, *lists, "sdta");
  const auto hydra = ReadList(source, *lists, "pdta");
  if (!infoChunks || !sampleChunks || !hydra) return std::nullopt;

  SoundFontParts parts;
  auto info = CopyInfo(source, *infoChunks, parts.version);
  // Version 3 holds compressed samples, which this cut does not take apart.
  if (!info || parts.version.major != 2) return std::nullopt;
  parts.info = std::move(*info);
  const Chunk* points = Find(*sampleChunks, "smpl");
  if (!points) return std::nullopt;
  parts.points = *points;
  const std::uint64_t pointCount = points->size / 2;
  const Chunk* lowBytes = Find(*sampleChunks, "sm24");
  if (lowBytes && parts.version.minor >= 4 && lowBytes->size == pointCount + pointCount % 2) {
    parts.lowBytes = *lowBytes;
  }
  const bool read = ReadRecords(source, *hydra, "phdr", false, parts.presets.headers) &&
                    ReadRecords(source, *hydra, "pbag", false, parts.presets.zones) &&
                    ReadRecords(source, *hydra, "pmod", true, parts.presets.modulators) &&
                    ReadRecords(source, *hydra, "pgen", true, parts.presets.generators) &&
                    ReadRecords(source, *hydra, "inst", false, parts.instruments.headers) &&
                    ReadRecords(source, *hydra, "ibag", false, parts.instruments.zones) &&
                    ReadRecords(source, *hydra, "imod", true, parts.instruments.modulators) &&
                    ReadRecords(source, *hydra, "igen", true, parts.instruments.generators) &&
                    ReadRecords(source, *hydra, "shdr", false, parts.samples);
  if (!read) return std::nullopt;
  return parts;
}

// What the standard kit plays, down to the samples, with the stereo partner of each sample.
struct Selection {
  std::vector<std::size_t> presets;
  std::vector<bool> instruments, samples;
};

std::optional<Selection> SelectStandardKit(const SoundFontParts& parts) {
  const Level& presets = parts.presets;
  const Level& instruments = parts.instruments;
  const Records& samples = parts.samples;
  Selection selection{{}, std::vector<bool>(instruments.Items()), std::vector<bool>(samples.Count() - 1)};
  for (std::size_t preset = 0; preset < presets.Items(); ++preset) {
    if (presets.headers.Field16(preset, kPresetBankField) != kDrumKitBank ||
        presets.headers.Field16(preset, kPresetProgramField) != kStandardKit) {
      continue;
    }
    if (!presets.HoldsTogether(preset)) return std::nullopt;
    selection.presets.push_back(preset);
  }
  if (selection.presets.empty()) return std::nullopt;
  if (!presets.MarkNamed(selection.presets, kInstrumentGenerator, selection.instruments)) return std::nullopt;
  const std::vector<std::size_t> kept = MarkedIndices(selection.instruments);
  for (std::size_t instrument : kept) {
    if (!instruments.HoldsTogether(instrument)) return std::nullopt;
  }
  if (!instruments.MarkNamed(kept, kSampleGenerator, selection.samples)) return std::nullopt;
  for (std::vector<std::size_t> toLink = MarkedIndices(selection.samples); !toLink.empty();) {
    const std::size_t sample = toLink.back();
    toLink.pop_back();
    if (IsPartnered(samples, sample) && samples.Field16(sample, kSampleLinkField) >= samples.Count() - 1) {
      return std::nullopt;
    }
    const auto partner = PartnerOf(samples, sample);
    if (!partner || selection.samples[*partner]) continue;
    selection.samples[*partner] = true;
    toLink.push_back(*partner);
  }
  return selection;
}

// Which part of the sample data a sample takes with it: its own points and those its loop
// reaches outside them.
struct SampleSpan {
  std::uint64_t from, to;  // points of the original sample data
  std::uint64_t at;        // where `from` lands in the new sample data
};

// The headers of the samples kept, pointing into the new sample data, and where that data
// comes from.
struct PlacedSamples {
  Records headers{46, {}};
  std::vector<SampleSpan> spans;
  std::uint64_t points = 0;  // in the new sample data, zeros after each sample included
};

std::optional<PlacedSamples> PlaceSamples(const SoundFontParts& parts, const std::vector<bool>& kept) {
  const std::uint64_t points = parts.points.size / 2;
  const std::vector<std::size_t> newIndex = Renumbering(kept);
  PlacedSamples placed;
  for (std::size_t sample : MarkedIndices(kept)) {
    std::uint8_t* header = placed.headers.Append(parts.samples.At(sample));
    const auto partner = PartnerOf(parts.samples, sample);
    Set16(header + kSampleLinkField, partner ? newIndex[*partner] : 0);
    if (Get16(header + kSampleTypeField) & kRomSample) continue;  // its points are in a ROM
    const std::uint64_t start = Get32(header + kSampleStartField), end = Get32(header + kSampleEndField);
    if (start > end || end > points) return std::nullopt;
    SampleSpan span{start, end, placed.points};
    for (std::size_t field : {kSampleLoopStartField, kSampleLoopEndField}) {
      const std::uint64_t point = Get32(header + field);
      if (point > points) continue;
      span.from = std::min(span.from, point);
      span.to = std::max(span.to, point);
    }
    placed.points += span.to - span.from + kZeroPointsAfterSample;
    for (std::size_t field :
         {kSampleStartField, kSampleEndField, kSampleLoopStartField, kSampleLoopEndField}) {
      const std::uint64_t point = Get32(header + field);
      Set32(header + field, point > points ? kPastAllData : point - span.from + span.at);
    }
    placed.spans.push_back(span);
  }
  std::memcpy(placed.headers.AppendZeros(), "EOS", 3);
  return placed;
}

// The presets, instruments and sample headers kept, renumbered, as the pdta list holds them.
std::optional<std::vector<std::uint8_t>> WriteHydra(const SoundFontParts& parts, const Selection& selection,
                                                    const Records& sampleHeaders) {
  Level presets{{38, {}}, kPresetZoneField};
  const std::vector<std::size_t> newInstrumentIndex = Renumbering(selection.instruments);
  for (std::size_t preset : selection.presets) {
    presets.Copy(parts.presets, preset, kInstrumentGenerator, newInstrumentIndex);
  }
  presets.Terminate("EOP");
  Level instruments{{22, {}}, kInstrumentZoneField};
  const std::vector<std::size_t> newSampleIndex = Renumbering(selection.samples);
  for (std::size_t instrument : MarkedIndices(selection.instruments)) {
    instruments.Copy(parts.instruments, instrument, kSampleGenerator, newSampleIndex);
  }
  instruments.Terminate("EOI");
  if (!presets.FitsIndices() || !instruments.FitsIndices()) return std::nullopt;

  std::vector<std::uint8_t> hydra;
  const std::pair<const char*, const Records*> lists[] = {
      {"phdr", &presets.headers},        {"pbag", &presets.zones},          {"pmod", &presets.modulators},
      {"pgen", &presets.generators},     {"inst", &instruments.headers},    {"ibag", &instruments.zones},
      {"imod", &instruments.modulators}, {"igen", &instruments.generators}, {"shdr", &sampleHeaders}};
  for (const auto& [id, records] : lists) {
    AppendId(hydra, id);
    Append32(hydra, records->bytes.size());
    hydra.insert(hydra.end(), records->bytes.begin(), records->bytes.end());
  }
  return hydra;
}

// The whole file, the sample data read from the source straight into its place.
std::vector<std::uint8_t> WriteSoundFont(Source& source, const SoundFontParts& parts,
                                         const PlacedSamples& samples,
                                         const std::vector<std::uint8_t>& hydra) {
  const std::uint64_t lowBytesSize = parts.lowBytes ? samples.points + samples.points % 2 : 0;
  const std::uint64_t sampleListSize = 4 + 8 + 2 * samples.points + (parts.lowBytes ? 8 + lowBytesSize : 0);
  const std::uint64_t riffSize = 4 + (12 + parts.info.size()) + (8 + sampleListSize) + (12 + hydra.size());
  if (riffSize > 0xFFFFFFFFu) return {};
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(8 + riffSize));
  auto appendList = [&out](const char* type, std::uint64_t size) {
    AppendId(out, "LIST");
    Append32(out, size);
    AppendId(out, type);
  };
  // Each span of `width` bytes a point; the zeros after it come with the resize.
  auto appendSampleData = [&](const char* id, const Chunk& from, std::uint64_t width, std::uint64_t size) {
    AppendId(out, id);
    Append32(out, size);
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(size));
    return std::all_of(samples.spans.begin(), samples.spans.end(), [&](const SampleSpan& span) {
      return source.Read(from.offset + span.from * width,
                         static_cast<std::size_t>((span.to - span.from) * width),
                         out.data() + base + span.at * width);
    });
  };
  AppendId(out, "RIFF");
  Append32(out, riffSize);
  AppendId(out, "sfbk");
  appendList("INFO", 4 + parts.info.size());
  out.insert(out.end(), parts.info.begin(), parts.info.end());
  appendList("sdta", sampleListSize);
  if (!appendSampleData("smpl", parts.points, 2, 2 * samples.points)) return {};
  if (parts.lowBytes && !appendSampleData("sm24", *parts.lowBytes, 1, lowBytesSize)) return {};
  appendList("pdta", 4 + hydra.size());
  out.insert(out.end(), hydra.begin(), hydra.end());
  return out;
}

std::vector<std::uint8_t> MakeStandardKit(Source& source) {
  const auto parts = ReadParts(source);
  if (!parts) return {};
  const auto selection = SelectStandardKit(*parts);
  if (!selection) return {};
  const auto samples = PlaceSamples(*parts, selection->samples);
  if (!samples) return {};
  const auto hydra = WriteHydra(*parts, *selection, samples->headers);
  if (!hydra) return {};
  return WriteSoundFont(source, *parts, *samples, *hydra);
}

}  // namespace

std::vector<std::uint8_t> MakeDrumKitSoundFont(std::span<const std::uint8_t> soundFont) {
  MemorySource source(soundFont);
  return MakeStandardKit(source);
}

std::vector<std::uint8_t> ReadDrumKitSoundFont(const std::string& path) {
  FileSource source(path);
  return MakeStandardKit(source);
}

}  // namespace synth
