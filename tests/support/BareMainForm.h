// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the main form that the beat thread uses, without the rest of it: the MIDI
// output and the window. No description is read and no handler runs.
#pragma once

#include "Main.h"

template <class Form = TFMain>
Form* MakeBareMainForm() {
  auto* form = new Form(nullptr);
  form->MOInterface = new TMOInterface(form);
  form->HandleNeeded();
  return form;
}
