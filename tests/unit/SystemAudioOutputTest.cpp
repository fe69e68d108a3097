// SPDX-License-Identifier: GPL-3.0-or-later
// Which stream the built-in synthesizer plays on a Linux desktop: the PipeWire daemon's own
// where one answers on its socket, libpulse's on a PulseAudio, SDL's device where the user
// names another driver. Against real servers of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backends/synth/PulseAudioOutput.h"
#include "backends/synth/SdlAudioOutput.h"
#include "backends/synth/SystemAudioOutput.h"
#include "backends/synth/linux/PipeWireOutput.h"
#include "support/SoundServer.h"

namespace {

using e2e::SoundServer;

// Silence, and nothing placed.
class SilentSource final : public synth::StreamSource {
 public:
  void Restart(double, int) override {}
  Change PlaceMessages(const synth::FrameClock&, std::int64_t) override { return {}; }
  void Read(std::int64_t, int frames, std::int16_t* interleaved) override {
    std::fill_n(interleaved, static_cast<std::size_t>(frames) * 2, std::int16_t{0});
  }
  void Forget(std::int64_t) override {}
};

// What a program started against `server` finds in its environment, with SDL_AUDIODRIVER as given.
void PointAt(const SoundServer& server, const char* sdlDriver) {
  for (const auto& [name, value] : server.Environment()) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  setenv("SDL_AUDIODRIVER", sdlDriver, 1);
}

struct Case {
  SoundServer::Kind kind;
  const char* sdlDriver;
  const char* expected;
};

class SystemAudioOutputTest : public ::testing::TestWithParam<Case> {};

const char* KindOf(const synth::AudioDevice* device) {
  if (!device) return "none";
  if (dynamic_cast<const synth::PipeWireOutput*>(device)) return "PipeWire";
  if (dynamic_cast<const synth::PulseAudioOutput*>(device)) return "libpulse";
  if (dynamic_cast<const synth::SdlAudioOutput*>(device)) return "SDL";
  return "another";
}

TEST_P(SystemAudioOutputTest, TheDesktopsOwnServerIsSpokenToInItsOwnProtocol) {
  SoundServer server(SoundServer::Stack{GetParam().kind, 48000});
  ASSERT_TRUE(server.Running()) << server.Failure();
  PointAt(server, GetParam().sdlDriver);
  SilentSource source;
  backends::Waker waker;
  std::atomic<bool> stop{false};
  std::string problem;
  const auto device = synth::OpenSystemAudioOutput(source, {}, waker, [] {}, stop, problem);
  EXPECT_STREQ(KindOf(device.get()), GetParam().expected) << problem;
}

INSTANTIATE_TEST_SUITE_P(Servers, SystemAudioOutputTest,
                         ::testing::Values(Case{SoundServer::Kind::PipeWire, "pulseaudio", "PipeWire"},
                                           Case{SoundServer::Kind::PulseAudio, "pulseaudio", "libpulse"},
                                           Case{SoundServer::Kind::PipeWire, "dummy", "SDL"}),
                         [](const auto& info) {
                           return std::string(info.param.expected) + "On" +
                                  (info.param.kind == SoundServer::Kind::PipeWire ? "PipeWire" : "PulseAudio");
                         });

}  // namespace
