// SPDX-License-Identifier: GPL-3.0-or-later
// The window table on one thread: painting, timers on virtual time, focus, capture, the
// routing of input, placement and the surfaces windows draw on.
#include <gtest/gtest.h>

#include <vector>

#include "backends/headless/Screen.h"
#include "backends/headless/VirtualClock.h"
#include "os/ScreenBackend.h"
#include "os/Surface.h"
#include "os/Time.h"
#include "os/Windows.h"
#include "os/testing/Timers.h"
#include "support/EventLoop.h"
#include "support/InjectedInput.h"

namespace {

// Drives the window table through its calls and through injected input, and checks the messages,
// paint areas, focus, surfaces and presented pictures that result. The fixture's windows append
// what they get to shared vectors in order of arrival. Tests clear these after their setup and
// mostly compare them whole, so an extra or misplaced message fails just as a missing one does.
// Sent messages are there as soon as the call returns; posted ones, paints and timers need the
// loop to be run. Time is virtual, which makes the due times of timers exact.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen&) const = default;
};

// GoogleTest prints mismatches with this. std::hex stays set on a stream, so std::dec has to come
// before wParam.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{" << seen.window.value << ", 0x" << std::hex << seen.message << std::dec << ", " << seen.wParam
             << ", " << seen.lParam << "}";
}

class WindowsTest : public ::testing::Test {
 protected:
  // The handlers write to the fixture's vectors, so windows must go and the queue must drain here,
  // while the members still exist. Handles whose window a test has already destroyed are passed to
  // DestroyWindow as well.
  ~WindowsTest() override {
    for (HWND window : made) DestroyWindow(window);
    headless::RunUntilIdle();
  }

  // A window that records the messages it gets (all but WM_PAINT, which it paints).
  HWND Make(HWND parent, int x, int y, int width, int height, DWORD style = WS_VISIBLE) {
    // Messages arrive while CreateWindow is still running, before its result is known, so the
    // handler uses its own parameter w and not the variable window.
    const HWND window = CreateWindow(parent, x, y, width, height, style, [this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(w, &paint);
        paints.push_back({w, paint.rcPaint, paint.fErase != FALSE});
        EndPaint(w, &paint);
      } else {
        seen.push_back({w, m, wp, lp});
      }
      return LRESULT{0};
    });
    made.push_back(window);
    return window;
  }

  std::vector<Seen> Only(UINT message) const {
    std::vector<Seen> result;
    for (const Seen& s : seen)
      if (s.message == message) result.push_back(s);
    return result;
  }

  // The area is in the window's own coordinates: a child placed at 40,10 with size 20 by 20 is
  // painted whole as 0,0,20,20.
  struct Paint {
    HWND window;
    RECT area;
    bool erase;
    bool operator==(const Paint&) const = default;
  };

  // Declared first, so it is destroyed last and virtual time covers the whole life of the
  // recordings.
  headless::ScopedVirtualClock clock;
  std::vector<HWND> made;
  std::vector<Seen> seen;
  std::vector<Paint> paints;
};

TEST_F(WindowsTest, CreatingAndPlacingAWindowSendsSizeAndMove) {
  const HWND window = Make(HWND{}, 10, 20, 30, 40);
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(30, 40)},
                                     {window, WM_MOVE, 0, MAKELPARAM(10, 20)}}));
  seen.clear();
  // SWP_NOSIZE makes the 0,0 size count for nothing, and SWP_NOMOVE does the same for the position
  // in the next call. The third call repeats the place and size already reached, so it must send
  // nothing.
  SetWindowPos(window, HWND{}, 15, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(window, HWND{}, 0, 0, 31, 40, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(window, HWND{}, 15, 20, 31, 40, SWP_NOZORDER);
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_MOVE, 0, MAKELPARAM(15, 20)},
                                     {window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(31, 40)}}));
  RECT rect;
  GetWindowRect(window, &rect);
  // Right and bottom are exclusive: 15 + 31 = 46 and 20 + 40 = 60.
  EXPECT_EQ(rect, (RECT{15, 20, 46, 60}));
  EXPECT_EQ(os::GetWindowSurface(window)->framebuffer->width, 31) << "the framebuffer follows the size";
}

TEST_F(WindowsTest, PaintComesAfterQueuedMessagesWithTheInvalidAreasMerged) {
  const HWND window = Make(HWND{}, 0, 0, 50, 50);
  // Gets the first paint of the new window out of the way, so that only the two areas below are
  // pending.
  headless::RunUntilIdle();
  paints.clear();
  const RECT first{1, 2, 5, 6};
  const RECT second{10, 10, 20, 12};
  InvalidateRect(window, &first, FALSE);
  PostMessage(window, WM_USER, 1, 0);
  InvalidateRect(window, &second, TRUE);
  RECT pending;
  EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE));
  // The merged area is the bounding box of both rectangles, including pixels that lie in neither.
  // One TRUE is enough for the whole paint to erase, although the first call passed FALSE.
  EXPECT_EQ(pending, (RECT{1, 2, 20, 12}));

  MSG message;
  ASSERT_TRUE(PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  ASSERT_TRUE(PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessage(&message);
  EXPECT_EQ(paints, (std::vector<Paint>{{window, RECT{1, 2, 20, 12}, true}}));
  // Painting has used up the pending area, so no second WM_PAINT is made.
  EXPECT_FALSE(PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE));
}

TEST_F(WindowsTest, AWindowIsPaintedOnceEvenIfItsHandlerDoesNotBeginPainting) {
  int paintMessages = 0;
  // This handler never calls BeginPaint to validate the area. If the area stayed pending, each
  // turn of the loop would find another WM_PAINT and RunUntilIdle would not come to an end.
  const HWND window = CreateWindow(HWND{}, 0, 0, 10, 10, WS_VISIBLE, [&](HWND, UINT m, WPARAM, LPARAM) {
    if (m == WM_PAINT) ++paintMessages;
    return LRESULT{0};
  });
  made.push_back(window);
  headless::RunUntilIdle();
  EXPECT_EQ(paintMessages, 1);
}

// A paint draws only within the part it was asked for, as a handler that draws its whole
// picture expects; outside a paint, drawing goes everywhere in the window.
TEST_F(WindowsTest, APaintChangesNoPixelOutsideThePartBeingPainted) {
  const auto fill = [](HWND w, std::uint32_t pixel) {
    const auto surface = os::GetWindowSurface(w);
    for (int y = surface->clip.top; y < surface->clip.bottom; ++y)
      for (int x = surface->clip.left; x < surface->clip.right; ++x)
        surface->framebuffer->pixels[y * surface->framebuffer->width + x] = pixel;
  };
  std::uint32_t paintWith = 0;
  const HWND window = CreateWindow(HWND{}, 0, 0, 20, 20, WS_VISIBLE, [&](HWND w, UINT m, WPARAM, LPARAM) {
    if (m == WM_PAINT) {
      PAINTSTRUCT paint;
      BeginPaint(w, &paint);
      fill(w, paintWith);
      EndPaint(w, &paint);
    }
    return LRESULT{0};
  });
  made.push_back(window);
  headless::RunUntilIdle();
  fill(window, 1);
  paintWith = 2;
  const RECT part{5, 6, 9, 8};
  InvalidateRect(window, &part, FALSE);
  headless::RunUntilIdle();
  const auto& framebuffer = *os::GetWindowSurface(window)->framebuffer;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 9 && y >= 6 && y < 8;
      ASSERT_EQ(framebuffer.Pixel(x, y), inside ? 2u : 1u) << x << "," << y;
    }
  fill(window, 3);  // after the paint: everywhere again
  EXPECT_EQ(os::GetWindowSurface(window)->framebuffer->Pixel(0, 0), 3u);
}

TEST_F(WindowsTest, HiddenWindowsWaitToBePaintedUntilShown) {
  const HWND window = Make(HWND{}, 0, 0, 20, 20, 0);
  InvalidateRect(window, nullptr, FALSE);
  // With a null rectangle the call only answers whether anything is pending, and for a hidden
  // window the answer is no.
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  ShowWindow(window, SW_SHOW);
  headless::RunUntilIdle();
  // The whole window is painted with erasing, though the call made while it was hidden asked for
  // none.
  EXPECT_EQ(paints, (std::vector<Paint>{{window, RECT{0, 0, 20, 20}, true}}));
}

TEST_F(WindowsTest, ParentsArePaintedBeforeTheChildrenTheyCover) {
  const HWND parent = Make(HWND{}, 0, 0, 100, 50);
  const HWND child = Make(parent, 40, 10, 20, 20);
  const HWND elsewhere = Make(parent, 80, 10, 10, 10);
  headless::RunUntilIdle();
  paints.clear();
  InvalidateRect(child, nullptr, FALSE);
  const RECT area{30, 0, 50, 50};
  // The child was invalidated first but is painted second. This area ends at x = 50 and so
  // overlaps the child, which spans 40 to 60; the child is then erased too, despite its own FALSE.
  // The third window starts at 80 and gets no paint.
  InvalidateRect(parent, &area, FALSE);
  headless::RunUntilIdle();
  EXPECT_EQ(paints, (std::vector<Paint>{{parent, area, false}, {child, RECT{0, 0, 20, 20}, true}}));
  (void)elsewhere;

  paints.clear();
  ShowWindow(child, SW_HIDE);
  headless::RunUntilIdle();
  EXPECT_EQ(paints, (std::vector<Paint>{{parent, RECT{40, 10, 60, 30}, true}})) << "what the child covered";
}

TEST_F(WindowsTest, TimersFireEveryPeriodOnVirtualTime) {
  const HWND window = Make(HWND{}, 0, 0, 10, 10);
  const DWORD start = GetTickCount();
  std::vector<std::pair<UINT_PTR, DWORD>> ticks;
  auto record = [&](HWND w, UINT m, UINT_PTR id, DWORD) {
    EXPECT_EQ(w, window);
    EXPECT_EQ(m, WM_TIMER);
    ticks.emplace_back(id, GetTickCount() - start);
  };
  EXPECT_EQ(SetTimer(window, 7, 100, record), 7u);
  EXPECT_EQ(SetTimer(window, 8, 250, record), 8u);
  // Without a callback, each tick reaches the window as WM_TIMER: at 60, 120, 180, 240 and 300,
  // which makes the five counted below.
  EXPECT_EQ(SetTimer(window, 9, 60, nullptr), 9u);
  headless::RunFor(300);
  KillTimer(window, 9);
  EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, DWORD>>{{7, 100}, {7, 200}, {8, 250}, {7, 300}}));
  EXPECT_EQ(Only(WM_TIMER).size(), 5u) << "a timer without a callback goes to the window";
  EXPECT_EQ(Only(WM_TIMER)[0], (Seen{window, WM_TIMER, 9, 0}));

  ticks.clear();
  // The new period counts from the restart at 300, giving 340 and 380; the next tick, at 420, lies
  // beyond the run, which ends at 400.
  SetTimer(window, 7, 40, record);  // the same timer, restarted with a new period
  // Needed for the last check as well: a timer left alive would still have a due time.
  KillTimer(window, 8);
  headless::RunFor(100);
  EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, DWORD>>{{7, 340}, {7, 380}}));
  EXPECT_TRUE(KillTimer(window, 7));
  EXPECT_FALSE(KillTimer(window, 7));
  EXPECT_FALSE(os::NextTimerDue());
}

TEST_F(WindowsTest, ATimerWaitsForQueuedMessagesAndFiresOnceHoweverLate) {
  const HWND window = Make(HWND{}, 0, 0, 10, 10);
  headless::RunUntilIdle();
  int fired = 0;
  SetTimer(window, 1, 100, [&](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
  // Moves the clock without running the loop, so ten periods of 100 pass with nothing delivered.
  clock->Advance(1000);
  PostMessage(window, WM_USER, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER);
  headless::RunUntilIdle();
  EXPECT_EQ(fired, 1);
  // Missed periods are not made up: the next tick is a full period after the current time.
  EXPECT_EQ(*os::NextTimerDue(), clock->NowMs() + 100);
}

TEST_F(WindowsTest, TimersCannotBeMadeForNothingAndEndWithTheirWindow) {
  const HWND window = Make(HWND{}, 0, 0, 10, 10);
  // 0 means that no timer was made. It can't be confused with success, which returns the timer's
  // nonzero id.
  EXPECT_EQ(SetTimer(HWND{}, 1, 100, nullptr), 0u);
  EXPECT_EQ(SetTimer(window, 0, 100, nullptr), 0u);
  SetTimer(window, 1, 100, nullptr);
  DestroyWindow(window);
  EXPECT_FALSE(os::NextTimerDue());
}

TEST_F(WindowsTest, FocusMovesWithAKillThenASetNotification) {
  const HWND a = Make(HWND{}, 0, 0, 10, 10);
  const HWND b = Make(HWND{}, 20, 0, 10, 10);
  seen.clear();
  EXPECT_EQ(SetFocus(a), HWND{});
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(SetFocus(b), b) << "no notification when nothing moves";
  // The wParam names the other side of the change: WM_KILLFOCUS carries the window that gains the
  // focus, WM_SETFOCUS the one that lost it, or 0 for none.
  EXPECT_EQ(seen, (std::vector<Seen>{{a, WM_SETFOCUS, 0, 0},
                                     {a, WM_KILLFOCUS, b.value, 0},
                                     {b, WM_SETFOCUS, a.value, 0}}));
  EXPECT_EQ(GetFocus(), b);
  SetFocus(HWND{});
}

TEST_F(WindowsTest, HiddenOrDisabledWindowsCannotHaveTheFocus) {
  const HWND parent = Make(HWND{}, 0, 0, 50, 50);
  const HWND child = Make(parent, 0, 0, 10, 10);
  const HWND hidden = Make(parent, 20, 0, 10, 10, 0);
  const HWND disabled = Make(parent, 30, 0, 10, 10, WS_VISIBLE | WS_DISABLED);
  SetFocus(child);
  // A refused call returns no window, not the previous holder, and leaves the focus with the
  // child.
  EXPECT_EQ(SetFocus(hidden), HWND{});
  EXPECT_EQ(SetFocus(disabled), HWND{});
  EXPECT_EQ(GetFocus(), child);

  seen.clear();
  EnableWindow(parent, FALSE);
  EXPECT_EQ(GetFocus(), HWND{}) << "disabling a parent takes the focus from its child";
  // The child's own state was not touched; the answer takes its parents into account.
  EXPECT_FALSE(IsWindowEnabled(child));
  // The focus leaves before the parent hears of its new state, and wParam is 0 because no window
  // gains it.
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_KILLFOCUS, 0, 0}, {parent, WM_ENABLE, FALSE, 0}}));
  EnableWindow(parent, TRUE);
  SetFocus(child);
  ShowWindow(parent, SW_HIDE);
  EXPECT_EQ(GetFocus(), HWND{});
}

TEST_F(WindowsTest, MouseGoesToTheDeepestVisibleEnabledWindowUnderThePointer) {
  const HWND parent = Make(HWND{}, 100, 100, 60, 60);
  const HWND child = Make(parent, 10, 10, 20, 20);
  const HWND grandchild = Make(child, 5, 5, 5, 5);
  const HWND disabled = Make(parent, 40, 40, 10, 10, WS_VISIBLE | WS_DISABLED);
  seen.clear();
  struct Case {
    int x, y;
    HWND target;
    int clientX, clientY;
  };
  // On the screen the child starts at 110,110 and the grandchild at 115,115, so 117,118 becomes
  // 2,3 in the grandchild. 145,145 hits the disabled window, and the input is dropped rather than
  // passed on to the parent behind it. 90,90 is outside them all.
  for (const Case& c : {Case{112, 113, child, 2, 3}, Case{105, 103, parent, 5, 3}, Case{117, 118, grandchild, 2, 3},
                        Case{145, 145, HWND{}, 0, 0}, Case{90, 90, HWND{}, 0, 0}}) {
    seen.clear();
    os::input::MouseButtonDown(os::input::MouseButton::Left, c.x, c.y);
    os::input::MouseButtonUp(os::input::MouseButton::Left, c.x, c.y);
    headless::RunUntilIdle();
    if (!c.target) {
      EXPECT_TRUE(seen.empty()) << c.x << "," << c.y;
      continue;
    }
    // wParam gives the buttons down after the event, so the release carries 0.
    EXPECT_EQ(seen, (std::vector<Seen>{{c.target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.clientX, c.clientY)},
                                       {c.target, WM_LBUTTONUP, 0, MAKELPARAM(c.clientX, c.clientY)}}))
        << c.x << "," << c.y;
  }
  (void)disabled;
}

TEST_F(WindowsTest, TheCaptureTakesAllMouseInputUntilReleased) {
  const HWND parent = Make(HWND{}, 100, 100, 60, 60);
  const HWND child = Make(parent, 10, 10, 20, 20);
  SetCapture(child);
  seen.clear();
  headless::WithKeyHeld(VK_SHIFT, [] { os::input::MouseMove(95, 300); });
  headless::RunUntilIdle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].window, child);
  EXPECT_EQ(seen[0].wParam, MK_SHIFT);
  // The child's corner is at 110,110 on the screen: 95 - 110 = -15 and 300 - 110 = 190.
  // GET_X_LPARAM keeps the sign, where a plain low word would read 65521.
  EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), -15);
  EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 190);

  seen.clear();
  SetCapture(parent);
  ReleaseCapture();
  // Each loser is told at once, with the new holder in lParam, or 0 when the capture is simply
  // released.
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(parent.value)},
                                     {parent, WM_CAPTURECHANGED, 0, 0}}));
  EXPECT_EQ(GetCapture(), HWND{});

  SetCapture(child);
  seen.clear();
  os::input::CancelMode();
  headless::RunUntilIdle();
  // Only WM_CANCELMODE arrives, with no WM_CAPTURECHANGED; the test then ends the capture itself.
  EXPECT_EQ(seen, (std::vector<Seen>{{child, WM_CANCELMODE, 0, 0}}));
  ReleaseCapture();
}

TEST_F(WindowsTest, KeysGoToTheFocusWithTheControlCharactersTheyType) {
  const HWND window = Make(HWND{}, 0, 0, 10, 10);
  SetFocus(window);
  struct Case {
    WORD key;
    bool control;
    WPARAM character;  // 0: none
  };
  // Control with a letter types the letter's place in the alphabet: C is 3, V is 22, X is 24. A
  // plain C brings no WM_CHAR from the key, since printable text comes in through Text, as tested
  // at the end.
  for (const Case& c : {Case{VK_BACK, false, 8}, Case{VK_RETURN, false, 13}, Case{VK_ESCAPE, false, 27},
                        Case{'C', true, 3}, Case{'V', true, 22}, Case{'X', true, 24}, Case{'C', false, 0},
                        Case{VK_LEFT, false, 0}}) {
    seen.clear();
    if (c.control) os::input::KeyDown(VK_CONTROL);
    os::input::KeyDown(c.key);
    os::input::KeyUp(c.key);
    if (c.control) os::input::KeyUp(VK_CONTROL);
    headless::RunUntilIdle();
    std::vector<Seen> keys;
    // Drops the messages of the Control key itself but keeps every WM_CHAR, so an unexpected
    // character still fails the comparison.
    for (const Seen& s : seen)
      if (s.wParam == c.key || s.message == WM_CHAR) keys.push_back(s);
    std::vector<Seen> expected{{window, WM_KEYDOWN, c.key, 1}};
    if (c.character) expected.push_back({window, WM_CHAR, c.character, 1});
    expected.push_back({window, WM_KEYUP, c.key, 1});
    EXPECT_EQ(keys, expected) << "key " << c.key;
  }
  seen.clear();
  os::input::Text("é1");
  headless::RunUntilIdle();
  // One message per character, not per byte: é arrives whole as 0xE9. No key messages come with
  // text.
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_CHAR, 0xE9, 1}, {window, WM_CHAR, '1', 1}}));
  SetFocus(HWND{});
}

TEST_F(WindowsTest, AChildDrawsIntoItsTopLevelFramebufferClippedByItsParent) {
  const HWND parent = Make(HWND{}, 100, 100, 40, 30);
  const HWND child = Make(parent, 30, 20, 20, 20);
  const auto surface = os::GetWindowSurface(child);
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->framebuffer, os::GetWindowSurface(parent)->framebuffer);
  EXPECT_EQ(surface->origin, (POINT{30, 20}));
  // The child would reach 50,40, but the parent ends at 40,30. Origin and clip are framebuffer
  // coordinates, so the parent's place on the screen plays no part.
  EXPECT_EQ(surface->clip, (RECT{30, 20, 40, 30}));

  // Row 25 of a buffer 40 wide, column 35: index 1035, inside the child's clip. The recording
  // handler draws nothing, so the pixel survives the paint that follows.
  surface->framebuffer->pixels[static_cast<std::size_t>(25) * 40 + 35] = 0x123456;
  headless::RunUntilIdle();
  const auto shown = headless::Presented(parent);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bounds, (RECT{100, 100, 140, 130}));
  EXPECT_TRUE(shown->visible);
  EXPECT_EQ(shown->picture.Pixel(35, 25), 0x123456u);

  const int presented = headless::PresentCount();
  headless::RunUntilIdle();
  EXPECT_EQ(headless::PresentCount(), presented) << "nothing new to show";
  DestroyWindow(parent);
  EXPECT_FALSE(headless::Presented(parent));
  EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
}

TEST_F(WindowsTest, TitlesAndRaisesReachTheScreenWithTheNextPicture) {
  const HWND window = Make(HWND{}, 10, 20, 30, 40);
  const HWND child = Make(window, 1, 1, 5, 5);
  EXPECT_TRUE(SetWindowText(window, "Beat"));
  EXPECT_EQ(headless::Title(window), "") << "not before the batch is done";
  headless::RunUntilIdle();
  EXPECT_EQ(headless::Title(window), "Beat");
  char text[4];
  // Four bytes hold three characters and the terminator; the result doesn't count the terminator.
  EXPECT_EQ(GetWindowText(window, text, sizeof text), 3);
  EXPECT_STREQ(text, "Bea") << "cut to the buffer";

  // Only a top-level window placed at the top without SWP_NOZORDER is raised, once a batch.
  SetWindowPos(window, HWND_TOP, 11, 20, 30, 40, 0);
  SetWindowPos(window, HWND_TOP, 12, 20, 30, 40, 0);
  SetWindowPos(window, HWND_TOP, 13, 20, 30, 40, SWP_NOZORDER);
  SetWindowPos(child, HWND_TOP, 2, 2, 5, 5, 0);
  headless::RunUntilIdle();
  // The first two calls ask for a raise and are merged into one. The third only moves the window,
  // and the child's call doesn't count.
  EXPECT_EQ(headless::RaiseCount(window), 1);
  EXPECT_EQ(headless::Presented(window)->bounds, (RECT{13, 20, 43, 60}));
}

TEST_F(WindowsTest, TheVirtualScreenIsTheBackendsBoundingRectangle) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 768);
  // The left edge may be negative; the width is then 1920 + 1280 = 3200. The setting outlasts the
  // test, so the last line puts 1024 by 768 back.
  headless::SetVirtualScreen(RECT{-1280, 0, 1920, 1080});
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(12345), 0);
  headless::SetVirtualScreen(RECT{0, 0, 1024, 768});
}

TEST_F(WindowsTest, MonitorFromRectFindsTheMonitorSharingTheMostOfTheRectangleOrNone) {
  headless::SetMonitors({RECT{0, 0, 1024, 768}, RECT{1024, 0, 1924, 600}});
  struct Case {
    RECT rect;
    std::uintptr_t monitor;  // 0: none
  };
  // Monitors are numbered from 1 in list order. The rectangle from x = 1000 to 1144 has 24 columns
  // on the first and 120 on the second, so the second wins. The one at 1023,767 shares a single
  // pixel with the first and none with the second, which ends at y = 600.
  const Case cases[] = {
      {{100, 100, 244, 206}, 1},   {{1500, 100, 1644, 206}, 2}, {{1000, 100, 1144, 206}, 2},  // more on the second
      {{1500, 650, 1644, 756}, 0},  // below the smaller monitor
      {{-200, 0, -56, 106}, 0},     {{1023, 767, 1167, 873}, 1},  // one pixel is enough
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top);
    EXPECT_EQ(MonitorFromRect(&c.rect, MONITOR_DEFAULTTONULL).value, c.monitor);
  }
  // Returns to a single screen, since later tests would otherwise see two monitors.
  headless::SetVirtualScreen(1024, 768);
}

TEST_F(WindowsTest, AMoveByTheWindowSystemBecomesTheTopLevelWindowsPlaceAndPostsWmMove) {
  const HWND window = Make(HWND{}, 10, 20, 30, 40);
  const HWND child = Make(window, 1, 1, 5, 5);
  seen.clear();
  os::input::WindowMoved(window, 300, 200);
  RECT bounds;
  GetWindowRect(window, &bounds);
  EXPECT_EQ(bounds, (RECT{300, 200, 330, 240})) << "at once, for the input that comes after it";
  GetWindowRect(child, &bounds);
  // The child's place is kept relative to its parent, so it moves along: 300 + 1 = 301.
  EXPECT_EQ(bounds.left, 301);
  EXPECT_TRUE(seen.empty()) << "posted, not sent";
  headless::RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_MOVE, 0, MAKELPARAM(300, 200)}}));

  seen.clear();
  os::input::WindowMoved(window, 300, 200);
  os::input::WindowMoved(child, 50, 50);
  headless::RunUntilIdle();
  EXPECT_TRUE(seen.empty()) << "no move: where it was; a child is not the window system's";
  GetWindowRect(child, &bounds);
  EXPECT_EQ(bounds.left, 301);
}

TEST_F(WindowsTest, ACloseRequestPostsWmCloseToTheWindow) {
  const HWND window = Make(HWND{}, 0, 0, 10, 10);
  seen.clear();
  os::input::CloseRequested(window);
  EXPECT_TRUE(seen.empty()) << "posted, not sent";
  headless::RunUntilIdle();
  // Nothing else follows the request; what closing means is left to the window's handler.
  EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_CLOSE, 0, 0}}));
}

}  // namespace
