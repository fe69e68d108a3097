// SPDX-License-Identifier: GPL-3.0-or-later
#include "LampWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <cstdio>

namespace bench {
namespace {

Display* AsDisplay(void* connection) { return static_cast<Display*>(connection); }

bool Overlaps(const XRectangle& area, const LampWatcher::Area& lamp) {
  return area.x < lamp.left + lamp.width && lamp.left < area.x + area.width && area.y < lamp.top + lamp.height &&
         lamp.top < area.y + area.height;
}

}  // namespace

LampWatcher::LampWatcher(std::string display, unsigned long window, Area lamp, std::uint32_t litColour)
    : display_(std::move(display)), window_(window), lamp_(lamp), litColour_(litColour) {}

LampWatcher::~LampWatcher() {
  Stop();
  if (connection_) XCloseDisplay(AsDisplay(connection_));
}

bool LampWatcher::Start() {
  Display* display = XOpenDisplay(display_.c_str());
  if (!display) {
    std::fprintf(stderr, "the lamp watcher cannot reach %s\n", display_.c_str());
    return false;
  }
  connection_ = display;
  int eventBase = 0;
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "the X server has no DAMAGE extension: no lamp moments\n");
    return false;
  }
  // Each drawing into the window reported as the rectangles drawn, nothing accumulated.
  damage_ = XDamageCreate(display, window_, XDamageReportRawRectangles);
  XSync(display, False);
  thread_ = std::thread([this, eventBase] {
    Display* display = AsDisplay(connection_);
    const int damageNotify = eventBase + XDamageNotify;
    bool lit = false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!stop_.load(std::memory_order_relaxed)) {
      if (XPending(display) == 0) {
        poll(&connection, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      const auto seen = std::chrono::steady_clock::now();
      if (event.type != damageNotify) continue;
      if (!Overlaps(reinterpret_cast<XDamageNotifyEvent&>(event).area, lamp_)) continue;
      XImage* image = XGetImage(display, window_, lamp_.left + lamp_.width / 2, lamp_.top + lamp_.height / 2, 1, 1,
                                AllPlanes, ZPixmap);
      if (!image) continue;
      const bool litNow = (XGetPixel(image, 0, 0) & 0xFFFFFF) == litColour_;
      XDestroyImage(image);
      if (litNow && !lit) {
        std::lock_guard lock(mutex_);
        lit_.push_back(seen);
      }
      lit = litNow;
    }
  });
  return true;
}

void LampWatcher::Stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
  if (damage_ && connection_) {
    XDamageDestroy(AsDisplay(connection_), damage_);
    XSync(AsDisplay(connection_), False);
    damage_ = 0;
  }
}

std::vector<std::chrono::steady_clock::time_point> LampWatcher::LitMoments() const {
  std::lock_guard lock(mutex_);
  return lit_;
}

}  // namespace bench
