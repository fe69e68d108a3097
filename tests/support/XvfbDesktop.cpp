// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/XvfbDesktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/ChildProcess.h"

namespace e2e {

// Runs a virtual X desktop for tests and lets them act on it and look at it. The constructor
// starts Xvfb and learns its display number, which all the rest depends on: the command-line tools
// get it through Environment, the direct Xlib calls by name. Windows are passed around as the
// decimal ids that WaitForWindow gets from xdotool. Pictures come from an outside tool for the
// whole screen or from Xlib for an area, both as 0xRRGGBB pixels, and SameIn compares one area of
// two of them, which must lie inside both.
bool Screenshot::SameIn(const Screenshot& other, int left, int top, int areaWidth, int areaHeight) const {
  for (int y = top; y < top + areaHeight; ++y)
    for (int x = left; x < left + areaWidth; ++x)
      if (Pixel(x, y) != other.Pixel(x, y)) return false;
  return true;
}

XvfbDesktop::XvfbDesktop() : XvfbDesktop(std::vector<ScreenSize>{{kWidth, kHeight}}) {}

XvfbDesktop::XvfbDesktop(ScreenSize secondScreen)
    : XvfbDesktop(std::vector<ScreenSize>{{kWidth, kHeight}, secondScreen}) {}

XvfbDesktop::XvfbDesktop(std::vector<ScreenSize> screens) : screens_(std::move(screens)) {
  std::vector<std::string> argv{"Xvfb", "-displayfd", ""};
  for (std::size_t i = 0; i < screens_.size(); ++i)
    argv.insert(argv.end(), {"-screen", std::to_string(i),
                             std::to_string(screens_[i].width) + "x" + std::to_string(screens_[i].height) + "x24"});
  argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
  // Xvfb picks a free display itself and writes its number once it is ready: a number looked
  // for here could be taken by another server in the meantime, whose windows a test would
  // then drive.
  int ready[2];
  if (pipe(ready) != 0) return;
  argv[2] = std::to_string(ready[1]);
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  server_ = fork();
  if (server_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(ready[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  pollfd readable{ready[0], POLLIN, 0};
  constexpr int kStartPatienceMs = 30'000;
  while (poll(&readable, 1, kStartPatienceMs) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (!number.empty() && c == '\n') {
    serverDisplay_ = ":" + number;
    display_ = serverDisplay_;
  } else {
    std::fprintf(stderr, "gave up after %d s waiting for Xvfb to say its display\n", kStartPatienceMs / 1000);
  }
}

void XvfbDesktop::UseScreen(int screen) {
  if (screen < 0 || static_cast<std::size_t>(screen) >= screens_.size() || serverDisplay_.empty()) {
    std::fprintf(stderr, "no screen %d on this desktop\n", screen);
    return;
  }
  screen_ = static_cast<std::size_t>(screen);
  display_ = serverDisplay_ + "." + std::to_string(screen);
}

XvfbDesktop::~XvfbDesktop() {
  // The window manager goes first, while the display it is connected to still exists.
  if (windowManager_ > 0) EndProcess(windowManager_, SIGTERM, std::chrono::seconds(10), "openbox");
  StopServer();
}

void XvfbDesktop::StopServer() {
  if (server_ <= 0) return;
  EndProcess(server_, SIGTERM, std::chrono::seconds(10), "Xvfb");
  // Makes a second call harmless, such as the destructor's after a test has stopped the server
  // itself.
  server_ = -1;
}

bool XvfbDesktop::StartWindowManager() {
  windowManager_ = fork();
  if (windowManager_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("DISPLAY", display_.c_str(), 1);
    // Its settings are the system's own (/etc/xdg); its session and cache files stay here.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"})
      setenv(variable, windowManagerHome_.Path().c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  // A window manager announces itself on the root window once it runs.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    const std::string said = RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Environment());
    // xprop prints a "window id" once the property is set, and other words while it is absent.
    if (said.find("window id") != std::string::npos) return true;
    if (waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
      // waitpid has reaped the process, so the destructor must not signal this id again.
      windowManager_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On a timeout the process may still be running; its id is kept so that the destructor ends it.
  return false;
}

void XvfbDesktop::AltDrag(int fromX, int fromY, int toX, int toY) const {
  // One step at a time, each taken in by the window manager before the next.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
  Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY)});
  pause();
  Xdotool({"keydown", "alt"});
  Xdotool({"mousedown", "1"});
  pause();
  constexpr int kSteps = 5;
  for (int step = 1; step <= kSteps; ++step) {
    // Multiplying before dividing keeps the integer steps even and lands the last one exactly on
    // the target: from 100 to 150 the pointer goes to 110, 120, 130, 140, 150.
    Xdotool({"mousemove", std::to_string(fromX + (toX - fromX) * step / kSteps),
             std::to_string(fromY + (toY - fromY) * step / kSteps)});
    pause();
  }
  Xdotool({"mouseup", "1"});
  Xdotool({"keyup", "alt"});
  pause();
}

std::map<std::string, std::string> XvfbDesktop::Environment() const {
  // A desktop of plain density, whatever scale the one the tests run from asks for.
  return {{"DISPLAY", display_},   {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
          {"GDK_SCALE", ""},       {"QT_SCALE_FACTOR", ""}};
}

std::string XvfbDesktop::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"xdotool"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument);
    // xdotool moves the pointer on screen 0 unless told otherwise, whatever DISPLAY names.
    if (argument == "mousemove" && display_ != serverDisplay_)
      argv.insert(argv.end(), {"--screen", std::to_string(screen_)});
  }
  return RunTool(argv, Environment());
}

std::optional<std::string> XvfbDesktop::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // xdotool takes the name as a regular expression. The anchors keep "Pendulix" from matching a
    // longer title, and special characters in `title` keep their pattern meaning.
    std::istringstream found(Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}));
    std::string window;
    // With several matches the first id printed is taken; with none the extraction fails and the
    // search goes on.
    if (found >> window) return window;
    // Checked after the search, so even a timeout of 0 looks once.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<WindowGeometry> XvfbDesktop::Geometry(const std::string& window) const {
  // "WINDOW=...", "X=...", "Y=...", "WIDTH=...", "HEIGHT=...", "SCREEN=..."
  std::istringstream lines(Xdotool({"getwindowgeometry", "--shell", window}));
  std::map<std::string, int> values;
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  if (!values.contains("X") || !values.contains("WIDTH")) return std::nullopt;
  return WindowGeometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"], values["SCREEN"]};
}

std::string XvfbDesktop::Title(const std::string& window) const {
  // The tool ends its output with a newline that is not part of the title.
  std::string title = Xdotool({"getwindowname", window});
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string XvfbDesktop::Property(const std::string& window, const std::string& property) const {
  return RunTool({"xprop", "-id", window, property}, Environment());
}

// Asks the window's program to close it, as a window manager's close button does. True means that
// the request was sent, not that the window has gone.
bool XvfbDesktop::RequestClose(const std::string& window) const {
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  // Read as decimal: an id written as "0x..." would come out as 0.
  event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

Screenshot XvfbDesktop::TakeScreenshot() const {
  // The root window of DISPLAY's screen.
  const std::string rgb = RunTool({"import", "-silent", "-window", "root", "-depth", "8", "rgb:-"}, Environment());
  Screenshot shot{Width(), Height(), {}};
  if (rgb.size() != static_cast<std::size_t>(Width()) * Height() * 3) return Screenshot{};
  shot.pixels.resize(static_cast<std::size_t>(Width()) * Height());
  for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[at])); };
    shot.pixels[i] = byte(i * 3) << 16 | byte(i * 3 + 1) << 8 | byte(i * 3 + 2);
  }
  return shot;
}

Screenshot XvfbDesktop::Capture(int left, int top, int width, int height) const {
  // X refuses an area beyond the root window, and Xlib's answer to that ends the test.
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > Width() || top + height > Height())
    return Screenshot{};
  ::Display* display = XOpenDisplay(display_.c_str());
  if (!display) return Screenshot{};
  Screenshot shot;
  XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    shot = Screenshot{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        shot.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return shot;
}

}  // namespace e2e
