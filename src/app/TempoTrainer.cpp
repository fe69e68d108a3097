// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempoTrainer.h"

#include <algorithm>
#include <cstdlib>

int TTrainerPlan::TempoAfter(std::uint64_t barsSinceStart) const {
  if (step == 0 || bars < 1) return from;
  // No more steps than reach `to`: a long run neither overflows nor goes past it.
  const std::uint64_t stepsToTarget = static_cast<std::uint64_t>(std::abs(to - from) / std::abs(step)) + 1;
  const std::uint64_t steps = std::min(barsSinceStart / static_cast<std::uint64_t>(bars), stepsToTarget);
  const int tempo = from + static_cast<int>(steps) * step;
  return step > 0 ? std::min(tempo, to) : std::max(tempo, to);
}

namespace {
// The fields' places in the word: tempi 0..255, a step of -256..255, bars 0..65535.
constexpr int kFromShift = 1, kToShift = 9, kStepShift = 17, kBarsShift = 26, kStartsShift = 42;
constexpr std::uint64_t kByte = 0xFF, kStepMask = 0x1FF, kSixteen = 0xFFFF;
constexpr int kStepOffset = 256;
}  // namespace

TTrainerSwitch TTrainerSwitch::FromWord(std::uint64_t word) {
  return {.running = (word & 1u) != 0,
          .plan = {.from = static_cast<int>((word >> kFromShift) & kByte),
                   .to = static_cast<int>((word >> kToShift) & kByte),
                   .step = static_cast<int>((word >> kStepShift) & kStepMask) - kStepOffset,
                   .bars = static_cast<int>((word >> kBarsShift) & kSixteen)},
          .starts = static_cast<std::uint16_t>((word >> kStartsShift) & kSixteen)};
}

std::uint64_t TTrainerSwitch::Word() const {
  return (running ? 1u : 0u) | (static_cast<std::uint64_t>(plan.from) & kByte) << kFromShift |
         (static_cast<std::uint64_t>(plan.to) & kByte) << kToShift |
         (static_cast<std::uint64_t>(plan.step + kStepOffset) & kStepMask) << kStepShift |
         (static_cast<std::uint64_t>(plan.bars) & kSixteen) << kBarsShift |
         static_cast<std::uint64_t>(starts) << kStartsShift;
}

std::optional<int> TTempoTrainer::AtBarLine(const TTrainerSwitch& Switch) {
  if (!Switch.running) {
    running_ = false;
    return std::nullopt;
  }
  if (!running_ || Switch.starts != startsSeen_) {
    running_ = true;
    startsSeen_ = Switch.starts;
    bars_ = 0;
    tempo_ = Switch.plan.from;
    return tempo_;
  }
  const int tempo = Switch.plan.TempoAfter(++bars_);
  if (tempo == tempo_) return std::nullopt;
  tempo_ = tempo;
  return tempo;
}
