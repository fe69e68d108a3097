// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output on a Linux desktop: a stream of the PipeWire daemon where one answers, else
// a stream of its PulseAudio sound server (PulseAudio itself), else SDL's audio device.
#include "backends/synth/SystemAudioOutput.h"

#include <cstdlib>
#include <string_view>

#include "backends/synth/PulseAudioOutput.h"
#include "backends/synth/SdlAudioOutput.h"
#include "backends/synth/linux/PipeWireOutput.h"

namespace synth {

std::unique_ptr<AudioDevice> OpenSystemAudioOutput(StreamSource& source, const BufferObserver& observer,
                                                   backends::Waker& waker, LossNotice lossNotice,
                                                   const std::atomic<bool>& stop, std::string& problem) {
  // A driver that the user names is SDL's to open; otherwise the desktop's sound server,
  // when one answers: PipeWire's own stream, which says to the frame when it is heard (its
  // PulseAudio service says it only to a graph cycle), else libpulse's. One that is there but
  // does not answer is waited for, not passed over: SDL would wait for it too, for longer.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver && *driver && std::string_view(driver) != "pulseaudio") return SdlAudioOutput::Open(source, observer, problem);
  bool daemonThere = false;
  std::string pipeWireProblem;
  if (auto device = PipeWireOutput::Open(source, observer, lossNotice, stop, pipeWireProblem, daemonThere))
    return device;
  if (stop) return nullptr;
  bool serverThere = false;
  if (auto device = PulseAudioOutput::Open(source, waker, std::move(lossNotice), stop, problem, serverThere))
    return device;
  if (daemonThere) problem = pipeWireProblem + "; " + problem;
  if (serverThere || daemonThere || stop) return nullptr;
  // The user reads why there is no server first: the fallback's failure alone would hide it.
  std::string fallbackProblem;
  auto device = SdlAudioOutput::Open(source, observer, fallbackProblem);
  if (!device) problem += "; nor could SDL's audio device be opened: " + fallbackProblem;
  return device;
}

// What SDL keeps for the thread (its error texts) goes with the thread.
void ForgetAudioOutputThread() { SdlAudioOutput::ForgetThread(); }

}  // namespace synth
