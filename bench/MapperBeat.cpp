// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a steady beat on MIDI_MAPPER, the built-in synthesizer, through os's MIDI layer as the
// beat thread does (each note stamped with its moment on the exact grid), for a recorder outside
// to time what is heard: the Windows build under wine, into a sound server of the test's own.
//   mapper_beat [TEMPO [SECONDS]]     (120, 30)
// Prints `name: value unit` lines: the synthesizer's latency and the notes it had to place late.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "backends/synth/testing/SynthTesting.h"
#include "os/Midi.h"
#include "os/Time.h"

namespace {

constexpr DWORD kNoteOn = 0x7F2199;   // note 33, the metronome click, on the drum channel
constexpr DWORD kNoteOff = 0x002189;
constexpr double kLeadMs = 1000;  // the output's first second, before the first beat

}  // namespace

int main(int argc, char** argv) {
  const double tempo = argc > 1 ? std::atof(argv[1]) : 120;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
  if (tempo <= 0 || seconds <= 0) {
    std::fprintf(stderr, "usage: mapper_beat [TEMPO [SECONDS]]\n");
    return 2;
  }
  HMIDIOUT handle{};
  if (midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "mapper_beat: the built-in synthesizer did not open\n");
    return 1;
  }
  const double periodMs = 60000 / tempo;
  const double firstMs = static_cast<double>(GetTickCount64()) + kLeadMs;
  for (long beat = 0; beat * periodMs < seconds * 1000; ++beat) {
    const double dueMs = firstMs + static_cast<double>(beat) * periodMs;
    while (static_cast<double>(GetTickCount64()) < dueMs) Sleep(1);
    const auto dueUs = static_cast<ULONGLONG>(std::llround(dueMs * 1000));
    midiOutTimedShortMsg(handle, kNoteOn, dueUs);
    midiOutTimedShortMsg(handle, kNoteOff, dueUs + 100'000);
  }
  Sleep(500);
  std::printf("latency: %.2f ms\n", synth::MessageLatency() * 1000);
  std::printf("late_messages: %llu\n", static_cast<unsigned long long>(synth::LateMessages()));
  std::printf("dropped_messages: %llu\n", static_cast<unsigned long long>(synth::DroppedMessages()));
  midiOutClose(handle);
  return 0;
}
