// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable as a test runs it: a copy of its own in a fresh folder, so that
// its settings file (the executable's path with ".ini") is the test's own, started on a test
// desktop, with what a test needs to look at its window and its settings file.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/XvfbDesktop.h"

namespace e2e {

// One key line of a settings file, in the order the file holds them.
struct Setting {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const Setting&) const = default;
};
std::vector<Setting> ParseSettings(const std::string& text);
std::optional<std::string> SettingValue(const std::string& text, const std::string& section, const std::string& key);

// A skin bitmap compiled into the executable ("PENDU", "GREEN_ON", ...), as a screenshot of
// its size; empty when there is no such bitmap.
Screenshot SkinImage(const std::string& name);

class PendulixApp {
 public:
  // `executable` is copied into a fresh folder as "pendulix".
  PendulixApp(const XvfbDesktop& desktop, const std::string& executable);
  // An installed executable, run where it lies; its output still goes to a fresh folder.
  struct Installed {};
  PendulixApp(const XvfbDesktop& desktop, const std::string& executable, Installed);
  // The Windows executable, copied into a fresh folder as "pendulix.exe" with the files that
  // go beside it, and run under wine (`wineRun`, scripts/wine-run.sh) in the prefix `prefix`.
  struct Windows {
    std::string wineRun;
    std::string prefix;
    std::vector<std::string> besideFiles;
    // Where it is put, for a folder of the test's choosing (a Windows program folder in the
    // prefix's drive C:); otherwise the fresh folder.
    std::string folder;
    // What wine is told to run: the exe's path as Windows names it (C:\...), which is what a
    // program knows of where it lies; otherwise its Linux path (Z:\... to the program).
    std::string windowsPath;
  };
  PendulixApp(const XvfbDesktop& desktop, const std::string& executable, const Windows& windows);

  const std::string& Executable() const { return executable_; }
  std::string SettingsPath() const { return folder_.Path("pendulix.ini"); }
  std::string FilePath(const std::string& name) const { return folder_.Path(name); }
  void WriteSettings(const std::string& text) const;
  std::string Settings() const;

  // Starts the program with the desktop's environment, changed by `environment`, as `user`
  // when one is given. Without an SDL_AUDIODRIVER of the test's choosing it plays into SDL's
  // dummy audio device.
  void Start(const std::map<std::string, std::string>& environment = {}, std::optional<User> user = std::nullopt);
  // What the program is started through from now on: `launcher` and its arguments, then the
  // program (a network namespace's `ip netns exec NAME`, say).
  void SetLauncher(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }
  // Puts `outer` before the launcher there is (a network namespace's `ip netns exec NAME`
  // before wine's).
  void WrapLauncher(std::vector<std::string> outer) {
    outer.insert(outer.end(), launcher_.begin(), launcher_.end());
    launcher_ = std::move(outer);
  }
  ChildProcess& Process() { return *process_; }
  // Waits for the window "Pendulix" (or of the title given) and for its skin on the screen;
  // its X window id.
  std::optional<std::string> WaitForWindow(std::chrono::milliseconds timeout, const std::string& title = "Pendulix");
  // The window's title now, as the window system has it.
  std::string Title() const;
  // The window's place on the screen, as last found by WaitForWindow or Locate.
  int Left() const { return left_; }
  int Top() const { return top_; }
  void Locate();

  // A point of the window, in client coordinates.
  void MoveTo(int x, int y) const;
  void Click(int x, int y) const;
  void Key(const std::string& key) const;
  void Type(const std::string& text) const;

  // An area of the window, in client coordinates.
  Screenshot Capture(int x, int y, int width, int height) const;

  enum class Lamp { Green, Red };
  // The lamp shows its lit image now.
  bool Lit(Lamp lamp) const;
  // Looks at the lamp every few milliseconds until it is lit.
  bool WaitUntilLit(Lamp lamp, std::chrono::milliseconds timeout) const;

 private:
  const XvfbDesktop& desktop_;
  TempFolder folder_;
  std::string executable_;
  std::optional<ChildProcess> process_;
  std::vector<std::string> launcher_;
  std::map<std::string, std::string> launcherEnvironment_;
  std::string runAs_;
  std::string window_;
  int left_ = 0;
  int top_ = 0;
};

}  // namespace e2e
