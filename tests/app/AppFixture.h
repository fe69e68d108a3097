// SPDX-License-Identifier: GPL-3.0-or-later
// The whole application on the headless backend: a virtual clock, a recording MIDI device as
// the default device, a virtual screen, and the settings file beside the test program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Main.h"
#include "SettingsPath.h"
#include "SkinLayout.h"
#include "app/testing/MainFormInside.h"
#include "backends/headless/RecordingMidi.h"
#include "backends/headless/Screen.h"
#include "backends/headless/VirtualClock.h"
#include "os/Surface.h"
#include "support/EventLoop.h"
#include "support/InjectedInput.h"
#include "support/SkinPoints.h"
#include "vcl/testing/MessageBoxAnswers.h"

using pendulix_tests::kOffClick;
using pendulix_tests::kPauseClick;

class AppTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t T = 1'000'000;  // the clock at start-up: the first beat

  void SetUp() override {
    std::filesystem::remove(SettingsPath());
    headless::SetMidiMapper(device);
    headless::SetVirtualScreen(1024, 768);
    vcl_testing::ClearMessageBoxes();
  }

  void TearDown() override {
    if (FMain) Quit();
    headless::SetMidiMapper(nullptr);
    chmod(SettingsPath().c_str(), 0644);
    std::filesystem::remove(SettingsPath());
  }

  static std::string SettingsPath() { return SettingsPathFor(ParamStr(0)); }

  void WriteSettings(const std::string& text) { std::ofstream(SettingsPath()) << text; }

  std::string SettingsText() const {
    std::ifstream file(SettingsPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The settings file's sections and keys in the order they stand, "SECTION/Key=value".
  std::vector<std::string> SettingsLines() const {
    std::vector<std::string> lines;
    std::istringstream text(SettingsText());
    std::string section;
    for (std::string line; std::getline(text, line);) {
      if (line.empty()) continue;
      if (line.front() == '[') {
        section = line.substr(1, line.find(']') - 1);
      } else {
        lines.push_back(section + "/" + line);
      }
    }
    return lines;
  }

  // Starts the application as its entry point does, and lets the beat thread run until the
  // first sleep at or after `holdAt`, where it is held.
  void Start(std::uint64_t holdAt = T + 1) {
    clock->HoldAt(holdAt);
    Application->CreateForm(FMain);
    FMain->Show();
    headless::WaitUntilHeld(*clock);
    headless::RunUntilIdle();
  }

  // Lets the beat thread go on until its first sleep at or after `moment`.
  void RunBeatUntil(std::uint64_t moment) {
    clock->ReleaseHold();
    clock->HoldAt(moment);
    headless::WaitUntilHeld(*clock);
    headless::RunUntilIdle();
  }

  // Closes the main form and lets the application end as it does after its message loop.
  void Quit() {
    clock->ReleaseHold();
    FMain->Close();
    Application->Run();
    FMain = nullptr;
  }

  // What the main form keeps to itself.
  static app_testing::MainFormInside Inside() { return app_testing::MainFormInside(*FMain); }

  std::uint32_t Pixel(int x, int y) const {
    return os::GetWindowSurface(FMain->Handle())->framebuffer->Pixel(x, y);
  }
  // Whether the window shows the bitmap at the skin's place for it.
  bool Shows(const TBitmap* bitmap, const skin::Place& place) const {
    for (int by = 0; by < bitmap->Height(); ++by)
      for (int bx = 0; bx < bitmap->Width(); ++bx)
        if (Pixel(place.left + bx, place.top + by) != bitmap->Pixel(bx, by)) return false;
    return true;
  }

  std::vector<headless::RecordedMessage> NoteOns() const {
    std::vector<headless::RecordedMessage> found;
    for (const auto& m : device->Messages())
      if ((m.Status() & 0xF0) == 0x90) found.push_back(m);
    return found;
  }

  void Press(int x, int y, os::input::MouseButton button = os::input::MouseButton::Left) {
    headless::MouseDown(FMain->Handle(), x, y, button);
    headless::RunUntilIdle();
  }
  void Move(int x, int y) {
    headless::MouseMove(FMain->Handle(), x, y);
    headless::RunUntilIdle();
  }
  void Release(int x, int y, os::input::MouseButton button = os::input::MouseButton::Left) {
    headless::MouseUp(FMain->Handle(), x, y, button);
    headless::RunUntilIdle();
  }

  headless::ScopedVirtualClock clock{T};
  std::shared_ptr<headless::RecordingMidiDevice> device = std::make_shared<headless::RecordingMidiDevice>();
};
