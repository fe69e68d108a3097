// SPDX-License-Identifier: GPL-3.0-or-later
#include "BeatPattern.h"

#include <algorithm>

#include "BeatGrid.h"

namespace {
constexpr std::uint64_t kLengthBits = 5;
constexpr std::uint64_t kLengthMask = (1u << kLengthBits) - 1;
}  // namespace

std::optional<TAccentPattern> TAccentPattern::FromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::size_t length = std::min(text.size(), kLongest);
  std::uint64_t word = length;
  for (std::size_t i = 0; i < text.size(); ++i) {
    TBeatSound sound;
    switch (text[i]) {
      case 'X': sound = bsMajor; break;
      case 'x': sound = bsMinor; break;
      case '.': sound = bsSilent; break;
      default: return std::nullopt;
    }
    if (i < length) word |= static_cast<std::uint64_t>(sound) << (kLengthBits + 2 * i);
  }
  return TAccentPattern(word);
}

TBeatSound TAccentPattern::SoundOf(unsigned indexInBar) const {
  const std::uint64_t length = word_ & kLengthMask;
  if (length == 0) return indexInBar == 0 ? bsMajor : bsMinor;
  const std::uint64_t place = indexInBar % length;
  return static_cast<TBeatSound>((word_ >> (kLengthBits + 2 * place)) & 3u);
}

TSilentBarsSwitch TSilentBarsSwitch::FromWord(std::uint32_t word) {
  return {.on = (word & 1u) != 0,
          .bars = {.play = static_cast<int>((word >> 1) & 0x7Fu), .rest = static_cast<int>((word >> 8) & 0x7Fu)},
          .turnedOn = static_cast<std::uint16_t>(word >> 16)};
}

std::uint32_t TSilentBarsSwitch::Word() const {
  return (on ? 1u : 0u) | (static_cast<std::uint32_t>(bars.play) & 0x7Fu) << 1 |
         (static_cast<std::uint32_t>(bars.rest) & 0x7Fu) << 8 | static_cast<std::uint32_t>(turnedOn) << 16;
}

void TSilentBarsCount::BeatSounded(const TSilentBarsSwitch& Switch, bool barLine) {
  if (!Switch.on) {
    counting_ = false;
    return;
  }
  if (!barLine) return;
  if (!counting_ || Switch.turnedOn != turnedOnSeen_) {
    counting_ = true;
    turnedOnSeen_ = Switch.turnedOn;
    bar_ = 0;
  } else {
    ++bar_;
  }
}

bool TSilentBarsCount::Silent(const TSilentBarsSwitch& Switch) const {
  // Turned on again since: the bar under way is played, the count starts at the next bar line.
  if (!Switch.on || !counting_ || Switch.turnedOn != turnedOnSeen_) return false;
  const auto play = static_cast<std::uint64_t>(std::max(Switch.bars.play, 1));
  const auto rest = static_cast<std::uint64_t>(std::max(Switch.bars.rest, 0));
  return bar_ % (play + rest) >= play;
}

double SubClickDue(double beatDue, double nextBeatDue, int k, int perBeat) {
  return beatDue + static_cast<double>(k) * (nextBeatDue - beatDue) / static_cast<double>(perBeat);
}

void TSubClicks::BeatSounded() {
  done_ = 0;
  donePerBeat_ = 1;
}

int TSubClicks::NextIndex(int perBeat) const {
  // The first click past the last one sounded, also when the clicks a beat changed since.
  return done_ * perBeat / donePerBeat_ + 1;
}

std::optional<double> TSubClicks::NextDue(double beatDue, double nextBeatDue, int perBeat) const {
  if (perBeat < 2 || !(nextBeatDue > beatDue)) return std::nullopt;
  const int k = NextIndex(perBeat);
  if (k >= perBeat) return std::nullopt;
  return SubClickDue(beatDue, nextBeatDue, k, perBeat);
}

std::optional<double> TSubClicks::TakeDue(double beatDue, double nextBeatDue, int perBeat, ULONGLONG now,
                                          bool resumed) {
  if (perBeat < 2 || !(nextBeatDue > beatDue)) return std::nullopt;
  std::optional<double> latest;
  for (int k = NextIndex(perBeat); k < perBeat; ++k) {
    const double due = SubClickDue(beatDue, nextBeatDue, k, perBeat);
    if (DueTick(due) > now) break;
    latest = due;
    done_ = k;
    donePerBeat_ = perBeat;
  }
  if (latest && resumed && DueTick(*latest) < now) return std::nullopt;
  return latest;
}
