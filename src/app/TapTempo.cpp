// SPDX-License-Identifier: GPL-3.0-or-later
#include "TapTempo.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr DWORD kLongestGap = 2000;
constexpr std::size_t kIntervalsAveraged = 4;
constexpr int kSlowest = 8;
constexpr int kFastest = 250;
}  // namespace

std::optional<int> TTapTempo::Tap(DWORD Now) {
  // Unsigned differences stay right across the wrap of the tick count.
  if (!FTaps.empty() && Now - FTaps.back() > kLongestGap) FTaps.clear();
  FTaps.push_back(Now);
  if (FTaps.size() > kIntervalsAveraged + 1) FTaps.pop_front();
  if (FTaps.size() < 2) return std::nullopt;
  const DWORD span = FTaps.back() - FTaps.front();
  // Taps within the same millisecond: as fast as the box goes.
  if (span == 0) return kFastest;
  const double meanInterval = static_cast<double>(span) / static_cast<double>(FTaps.size() - 1);
  const long tempo = std::lround(60000.0 / meanInterval);
  return static_cast<int>(std::clamp<long>(tempo, kSlowest, kFastest));
}
