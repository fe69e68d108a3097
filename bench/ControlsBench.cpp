// SPDX-License-Identifier: GPL-3.0-or-later
// How long the controls take to draw and to answer input, on the headless backend: a window
// of the main window's size with its two spin boxes. Prints `name: value unit` lines.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "SpinBox.h"
#include "backends/headless/Screen.h"
#include "backends/headless/VirtualClock.h"
#include "os/Fonts.h"
#include "support/EventLoop.h"
#include "support/InjectedInput.h"

namespace {

using Clock = std::chrono::steady_clock;

// The mean over all runs, so one slow run raises the figure a little and is not seen by itself.
// `runs` is the divisor and must be above zero.
double MicrosecondsPerRun(int runs, const std::function<void()>& action) {
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) action();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

class TBenchForm : public TWinControl {
 public:
  TBenchForm() : TWinControl(nullptr) {
    SetBounds(190, 105, 144, 106);
    SetColor(clBtnFace);
    HandleNeeded();
  }
};

TSpinBox* Box(TBenchForm* form, int top, int minimum, int maximum, int value) {
  auto* box = New<TSpinBox>(form);
  box->SetParent(form);
  box->SetBounds(56, top, 33, 20);
  box->SetColor(clBlack);
  box->Font.Color = clWhite;
  box->MinValue = minimum;
  box->MaxValue = maximum;
  box->SetValue(value);
  return box;
}

}  // namespace

int main() {
  // Lives to the end of main. The figures themselves come from `steady_clock`, which is real time.
  headless::ScopedVirtualClock clock;

  // Must stay ahead of the form: once the boxes have drawn their text, the cost of the first use
  // would already be paid.
  const auto fontStart = Clock::now();
  os::MeasureText(U"120");
  const double fontFirstUseMs = std::chrono::duration<double, std::milli>(Clock::now() - fontStart).count();

  auto* form = new TBenchForm;
  TSpinBox* tempo = Box(form, 26, 8, 250, 120);
  Box(form, 46, 1, 16, 4);
  // Finishes the first painting here, so that it isn't charged to the first timed repaint.
  headless::RunUntilIdle();

  const double repaint = MicrosecondsPerRun(500, [&] {
    // Invalidating only marks the window as needing paint; the painting happens while the queue is
    // drained, so both calls belong inside the timed action.
    InvalidateRect(form->Handle(), nullptr, TRUE);
    headless::RunUntilIdle();
  });

  tempo->SetFocus();
  headless::RunUntilIdle();
  int step = 0;
  const double buttonStep = MicrosecondsPerRun(500, [&] {
    // `step` rises only in the next call, so both lines see the same value: run 0 passes index 1
    // and false, run 1 index 2 and true. Over 500 runs each pair comes 250 times.
    tempo->FButton->SetBmpIndex(1 + step % 2);
    tempo->FButton->DoBtnClick(step++ % 2 == 1, false);
    headless::RunUntilIdle();
  });

  const double keystroke = MicrosecondsPerRun(500, [&] {
    // The typed digit replaces the selected text, so the text doesn't grow from run to run.
    tempo->SelectAll();
    headless::Type("9");
    headless::RunUntilIdle();
  });

  // The same text was measured at the start, so this leaves out the first use of the font.
  const double textExtent = MicrosecondsPerRun(10000, [] { os::MeasureText(U"120"); });

  // A megabyte pasted: the box keeps what a number could need, so neither the paste nor the
  // repaints after it cost more than a keystroke.
  headless::SetClipboardText(std::string(1 << 20, '1'));
  const double megabytePaste = MicrosecondsPerRun(50, [&] {
    tempo->SelectAll();
    headless::WithKeyHeld(VK_CONTROL, [] { headless::PressKey('V'); });
    headless::RunUntilIdle();
  });
  // The same action and count as the first repaint figure, so the two can be compared directly.
  const double repaintAfterPaste = MicrosecondsPerRun(500, [&] {
    InvalidateRect(form->Handle(), nullptr, TRUE);
    headless::RunUntilIdle();
  });

  // `ru_maxrss` is the peak of the whole run in kilobytes, so it includes the pastes and must be
  // read after them.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::printf("font_first_use_ms: %.2f ms\n", fontFirstUseMs);
  std::printf("main_window_repaint_us: %.1f us\n", repaint);
  std::printf("spin_button_step_us: %.1f us\n", buttonStep);
  std::printf("spin_box_keystroke_us: %.1f us\n", keystroke);
  std::printf("text_measure_us: %.2f us\n", textExtent);
  std::printf("spin_box_megabyte_paste_us: %.1f us\n", megabytePaste);
  std::printf("main_window_repaint_after_paste_us: %.1f us\n", repaintAfterPaste);
  std::printf("rss_mb_with_controls: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  form->Free();
  return 0;
}
