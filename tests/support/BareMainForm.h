// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the main form that the beat thread uses, without the rest of it: the MIDI
// output and the window. No description is read and no handler runs. And a beat thread for it,
// made and ended as the main form does.
#pragma once

#include "Main.h"

template <class Form = TFMain>
Form* MakeBareMainForm() {
  auto* form = new Form(nullptr);
  form->MOInterface = new TMOInterface(form);
  form->HandleNeeded();
  return form;
}

// A suspended beat thread with the settings' default notes, as the main form makes it.
inline TTickThread* MakeTickThread(Word interval, Byte beats) {
  auto* thread = New<TTickThread>(true);
  thread->FMinorTick = 33;
  thread->FMajorTick = 37;
  thread->FVelocity = 127;
  thread->FInterval = interval;
  thread->FBeats = beats;
  return thread;
}

// Stops and frees the thread (if any), then closes the device it used and frees the form, in
// the main form's order; FMain is left empty.
inline void EndBeat(TTickThread* thread, TFMain* form) {
  if (thread) {
    thread->Terminate();
    thread->Free();
  }
  form->MOInterface->SetActive(false);
  form->Free();
  FMain = nullptr;
}
