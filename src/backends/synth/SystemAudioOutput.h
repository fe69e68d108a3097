// SPDX-License-Identifier: GPL-3.0-or-later
// The system's audio output, as the keeper of the output (AudioOutput) opens it: one file per
// platform, chosen by the build (posix/: the desktop's sound server or SDL's device; win32/:
// WASAPI).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "backends/common/Waker.h"
#include "backends/synth/AudioOutput.h"

namespace synth {

// Null, with `problem` set, when there is no output now; returns at once, null, once `stop`
// holds. Called on the keeper's thread.
std::unique_ptr<AudioDevice> OpenSystemAudioOutput(StreamSource& source, const BufferObserver& observer,
                                                   backends::Waker& waker, LossNotice lossNotice,
                                                   const std::atomic<bool>& stop, std::string& problem);

// Frees what the outputs keep for the keeper's thread, before it ends.
void ForgetAudioOutputThread();

}  // namespace synth
