// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output on Windows: a WASAPI stream on the default output device.
#include "backends/synth/SystemAudioOutput.h"

#include "backends/synth/win32/WasapiOutput.h"

namespace synth {

std::unique_ptr<AudioDevice> OpenSystemAudioOutput(StreamSource& source, const BufferObserver&, backends::Waker& waker,
                                                   LossNotice lossNotice, const std::atomic<bool>& stop,
                                                   std::string& problem) {
  return WasapiOutput::Open(source, waker, std::move(lossNotice), stop, problem);
}

// COM and the thread's priority are the output's own thread's, and go with it.
void ForgetAudioOutputThread() {}

}  // namespace synth
