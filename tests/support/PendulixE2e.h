// SPDX-License-Identifier: GPL-3.0-or-later
// What every test of the real executable (tests/e2e/Pendulix*Test.cpp) opens with: the names
// they all use, how long they wait, where the window comes up on the test desktop and where it
// is pressed, and starting a copy of the program and seeing it end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "SkinLayout.h"
#include "support/PendulixApp.h"
#include "support/SkinPoints.h"

namespace e2e {

// How long a test waits for a window, a place or an end before it fails.
inline constexpr std::chrono::seconds kPatience{10};

inline constexpr int kWidth = skin::kWindowWidth;
inline constexpr int kHeight = skin::kWindowHeight;
// Where the window comes up with no place saved: centred on the test desktop's screen.
inline constexpr int kCentredLeft = (XvfbDesktop::kWidth - kWidth) / 2;
inline constexpr int kCentredTop = (XvfbDesktop::kHeight - kHeight) / 2;

// Starts the program and waits for its window, under `title`, and skin: the window's id, or ""
// and a failure of the test that says what the program said.
std::string StartAndWait(PendulixApp& app, const std::map<std::string, std::string>& environment = {},
                         std::optional<User> user = std::nullopt, const std::string& title = "Pendulix");

// How a program ended, and how long the wait for it took.
struct End {
  ExitStatus status;
  std::chrono::milliseconds took;
};
// Waits for the program's end, which must come within `patience` (a failure of the test if not).
std::optional<End> WaitForEnd(PendulixApp& app, std::chrono::milliseconds patience = kPatience);

// What the program may have said on stderr by its end.
enum class Said { Nothing, Anything };
// An end as it should be: within kPatience, of itself, with status 0 and, unless told otherwise,
// nothing said on stderr. How long the wait took.
std::chrono::milliseconds ExpectCleanEnd(PendulixApp& app, Said said = Said::Nothing);

}  // namespace e2e

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::kCentredLeft;
using e2e::kCentredTop;
using e2e::kHeight;
using e2e::kPatience;
using e2e::kWidth;
using e2e::PendulixApp;
using e2e::Said;
using e2e::XvfbDesktop;
using pendulix_tests::kDragPoint;
using pendulix_tests::kOffClick;
using pendulix_tests::kPauseClick;
