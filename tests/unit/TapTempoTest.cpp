// SPDX-License-Identifier: GPL-3.0-or-later
// The tempo that a series of taps gives.
#include "TapTempo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds series of tick counts to a tapper and compares the answer to each tap with the expected
// tempo, where kNone means that the tap gives none yet.
constexpr std::optional<int> kNone = std::nullopt;

TEST(TapTempoTest, EachTapOfASeriesGivesTheTempoOfTheLastIntervals) {
  struct Case {
    std::string what;
    std::vector<DWORD> taps;
    std::vector<std::optional<int>> tempi;  // what each tap gives
  };
  // At 2500 the intervals 1000, 500, 500 and 500 average 625 ms, hence 60000 / 625 = 96. In the
  // wrap case the unsigned difference is still 400 ms, hence 150.
  const Case cases[] = {
      {"a steady half second", {0, 500, 1000}, {kNone, 120, 120}},
      {"rounded to the nearest", {0, 700}, {kNone, 86}},  // 85.7
      {"the mean of up to four intervals",
       {0, 1000, 1500, 2000, 2500, 3000},
       {kNone, 60, 80, 90, 96, 120}},  // the 1000 ms interval drops out at the last tap
      {"a gap of 2 s still belongs to the series", {0, 2000}, {kNone, 30}},
      {"a longer gap starts a new series", {0, 500, 2501, 3001}, {kNone, 120, kNone, 120}},
      {"too fast for the box", {0, 100, 100}, {kNone, 250, 250}},
      {"across the wrap of the tick count", {0xFFFFFF00u, 0xFFFFFF00u + 400}, {kNone, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tapper remembers its series, so each case needs a new one.
    TTapTempo tapper;
    std::vector<std::optional<int>> given;
    for (DWORD tap : c.taps) given.push_back(tapper.Tap(tap));
    EXPECT_EQ(given, c.tempi);
  }
}

}  // namespace
