// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PendulixApp.h"

#include <filesystem>
#include <sstream>
#include <thread>

#include "os/Dib.h"
#include "os/Resources.h"

namespace e2e {
namespace {

// Drives the real program on a virtual X desktop: starts it as a child process, finds its window,
// sends mouse and keyboard input through xdotool and reads the lamps from screenshots. Points are
// relative to the window, whose corner is remembered when the window is found, so waiting for the
// window comes before any clicking or capturing. What the screen shows is judged by comparing
// pixels with the program's own bitmap resources. Settings are read and written as text in
// sections of key=value lines.
constexpr int kWidth = 144;
constexpr int kHeight = 106;

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  // Text of nothing but blanks ends here, so the second search below always finds a character.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<Setting> ParseSettings(const std::string& text) {
  std::vector<Setting> settings;
  std::istringstream lines(text);
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    // The length test comes first because front() and back() need a character to look at.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      // The first '=' divides the line: "a = b=c" gives the key "a" and the value "b=c". Keys
      // ahead of any heading get an empty section.
      settings.push_back({section, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))});
    }
  }
  return settings;
}

std::optional<std::string> SettingValue(const std::string& text, const std::string& section, const std::string& key) {
  // Of duplicate keys the first one wins, and names must match in case.
  for (const Setting& setting : ParseSettings(text))
    if (setting.section == section && setting.key == key) return setting.value;
  return std::nullopt;
}

Screenshot SkinImage(const std::string& name) {
  const auto bytes = os::FindResource(name, os::ResourceType::Bitmap);
  if (!bytes) return {};
  const auto image = os::DecodeDib(*bytes);
  if (!image) return {};
  return Screenshot{image->width, image->height, image->pixels};
}

PendulixApp::PendulixApp(const XvfbDesktop& desktop, const std::string& executable)
    : desktop_(desktop), executable_(folder_.Path("pendulix")) {
  // Throws if the copy fails, so a missing executable shows up here and not at the start.
  std::filesystem::copy_file(executable, executable_);
}

PendulixApp::PendulixApp(const XvfbDesktop& desktop, const std::string& executable, Installed)
    : desktop_(desktop), executable_(executable) {}

PendulixApp::PendulixApp(const XvfbDesktop& desktop, const std::string& executable, const Windows& windows)
    : desktop_(desktop), launcher_{windows.wineRun}, launcherEnvironment_{{"PENDULIX_WINEPREFIX", windows.prefix}},
      runAs_(windows.windowsPath) {
  const std::filesystem::path folder = windows.folder.empty() ? folder_.Path("") : windows.folder;
  std::filesystem::create_directories(folder);
  executable_ = (folder / "pendulix.exe").string();
  std::filesystem::copy_file(executable, executable_, std::filesystem::copy_options::overwrite_existing);
  for (const std::string& file : windows.besideFiles)
    std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

void PendulixApp::WriteSettings(const std::string& text) const { WriteFile(SettingsPath(), text); }

std::string PendulixApp::Settings() const { return ReadFile(SettingsPath()); }

void PendulixApp::Start(const std::map<std::string, std::string>& environment, std::optional<User> user) {
  auto all = desktop_.Environment();
  all["SDL_AUDIODRIVER"] = "dummy";
  // SDL's use of D-Bus keeps a buffer to the end of the process.
  all["LSAN_OPTIONS"] = "suppressions=" E2E_SOURCE_DIR "/lsan.supp:print_suppressions=0";
  for (const auto& [name, value] : launcherEnvironment_) all[name] = value;
  for (const auto& [name, value] : environment) all[name] = value;
  std::vector<std::string> argv = launcher_;
  argv.push_back(runAs_.empty() ? executable_ : runAs_);
  process_.emplace(argv, all, folder_.Path("out"), folder_.Path("err"), user);
}

std::optional<std::string> PendulixApp::WaitForWindow(std::chrono::milliseconds timeout, const std::string& title) {
  // Set before the search, so that finding the window and waiting for its painting share one
  // timeout.
  const auto end = std::chrono::steady_clock::now() + timeout;
  const auto found = desktop_.WaitForWindow(title, timeout);
  if (!found) return std::nullopt;
  window_ = *found;
  // Captures add the window's corner, so it has to be known before the first one below.
  Locate();
  // Mapped first, painted right after: wait for the skin's frame.
  const Screenshot skin = SkinImage("PENDU");
  for (;;) {
    const Screenshot shot = Capture(0, 0, kWidth, kHeight);
    // The top 20 rows across the full width are compared; the rest of the window may already
    // differ from the plain skin.
    if (!shot.pixels.empty() && shot.SameIn(skin, 0, 0, kWidth, 20)) return window_;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string PendulixApp::Title() const { return desktop_.Title(window_); }

void PendulixApp::Locate() {
  // If the geometry cannot be read, the previous corner stays in use. A window that moves later
  // has to be located again.
  if (const auto geometry = desktop_.Geometry(window_)) {
    left_ = geometry->left;
    top_ = geometry->top;
  }
}

void PendulixApp::MoveTo(int x, int y) const {
  desktop_.Xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y)});
}

void PendulixApp::Click(int x, int y) const {
  // Moving and clicking go into one xdotool run, which carries them out in order.
  desktop_.Xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y), "click", "1"});
}

// No window is named, so the key goes to the one that has the focus.
void PendulixApp::Key(const std::string& key) const { desktop_.Xdotool({"key", key}); }

void PendulixApp::Type(const std::string& text) const { desktop_.Xdotool({"type", text}); }

bool PendulixApp::Lit(Lamp lamp) const {
  // The pictures are loaded at the first call and kept, as this runs every few milliseconds while
  // waiting for a lamp.
  static const Screenshot greenOn = SkinImage("GREEN_ON");
  static const Screenshot redOn = SkinImage("RED_ON");
  const Screenshot& lit = lamp == Lamp::Green ? greenOn : redOn;
  // Both lamps lie at x 112, the green one at y 26 and the red at y 47. The capture takes the
  // picture's size, so the pixels can be compared one to one, and a single different pixel counts
  // as unlit.
  const Screenshot now = Capture(112, lamp == Lamp::Green ? 26 : 47, lit.width, lit.height);
  return now.pixels == lit.pixels;
}

bool PendulixApp::WaitUntilLit(Lamp lamp, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The lamp is looked at before the clock, so a zero timeout still checks once. A flash shorter
  // than the gap between two captures can go unseen.
  while (!Lit(lamp)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Screenshot PendulixApp::Capture(int x, int y, int width, int height) const {
  return desktop_.Capture(left_ + x, top_ + y, width, height);
}

}  // namespace e2e
