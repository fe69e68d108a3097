// SPDX-License-Identifier: GPL-3.0-or-later
// The application's message box as a window of its own: shown, answered by a key, and
// serving messages that other threads send while it is up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PngWriter.h"
#include "backends/headless/Screen.h"
#include "os/Windows.h"
#include "support/InjectedInput.h"
#include "vcl/MessageForm.h"
#include "support/Deadline.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT WM_PING = WM_APP + 20;
std::atomic<bool> pingAnswered{false};
bool boxPictured = false;

// Closes the box with Enter once it is on the screen and the ping has been answered.
void CloseTheBoxOnceThePingIsAnswered(HWND window, UINT, UINT_PTR id, DWORD) {
  const HWND box = GetFocus();
  const auto picture = box ? headless::Presented(box) : std::nullopt;
  if (!pingAnswered || !picture || !picture->visible) return;
  KillTimer(window, id);
  boxPictured = true;
  pendulix_tools::WritePng(PENDULIX_PICTURE_DIR "/message-box.png", picture->picture.width,
                           picture->picture.height, picture->picture.pixels, 2);
  headless::PressKey(VK_RETURN, "\r");
}

TEST(MessageFormTest, ServesSentMessagesUntilTheUserClosesIt) {
  const HWND window = CreateWindow(HWND{}, 0, 0, 10, 10, 0, [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    return msg == WM_PING ? 42 : 0;
  });
  std::thread sender([window] { pingAnswered = SendMessage(window, WM_PING, 0, 0) == 42; });
  SetTimer(window, 1, 10, &CloseTheBoxOnceThePingIsAnswered);

  {
    pendulix_tests::Watchdog guard(60s, "the box to be closed once the ping is answered");
    EXPECT_EQ(ShowMessageForm("Unable to write to /nowhere/pendulix.ini.", "pendulix"), IDOK);
  }
  {
    pendulix_tests::Watchdog guard(60s, "the sender to be answered");
    sender.join();
  }
  EXPECT_TRUE(pingAnswered);
  EXPECT_TRUE(boxPictured);
  DestroyWindow(window);
}

}  // namespace
