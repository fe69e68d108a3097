// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable with Link on, always inside a network of the test's own (a
// network namespace, support/NetworkNamespace.h), never on the machine's: beside LinkHut, Link's
// reference peer, beside a second Pendulix heard through a sound server of the test's own, and
// with the network gone, taken down and up, or a peer killed. A test that cannot make its network
// fails; it never runs a peer elsewhere.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "AudioRecording.h"
#include "support/ChildProcess.h"
#include "support/LinkHutPeer.h"
#include "support/NetworkNamespace.h"
#include "support/PendulixE2e.h"
#include "support/SoundServer.h"

namespace {

using e2e::LinkHutPeer;
using e2e::NetworkNamespace;
using Lamp = e2e::PendulixApp::Lamp;
using HutState = LinkHutPeer::State;

// Peers take their time to find each other.
constexpr auto kLinkPatience = 20s;
constexpr const char* kLinkOn = "[LINK]\nEnabled=1\n";

std::string Joined(std::size_t peers) {
  return std::string("Pendulix \u2014 Link, ") + std::to_string(peers) + (peers == 1 ? " peer" : " peers");
}

class PendulixLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Running()) << "Xvfb did not start";
    ASSERT_EQ(network.Failure(), "");
  }

  // Starts `app` with `settings` inside `in` (the test's network unless another is given).
  void StartLinked(PendulixApp& app, const std::string& settings, const std::map<std::string, std::string>& environment = {},
                   const NetworkNamespace* in = nullptr) {
    app.WriteSettings(settings);
    app.SetLauncher((in ? *in : network).Inside({}));
    app.Start(environment);
  }

  static void End(PendulixApp& app) {
    const auto started = std::chrono::steady_clock::now();
    app.Process().Signal(SIGTERM);
    const auto status = app.Process().WaitForExit(kLinkPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << app.Process().Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "Link held up the end";
  }

  // The green lamp lights again and again, about as often as the tempo says.
  static void ExpectTheBeatGoesOn(const PendulixApp& app, int beats) {
    for (int beat = 0; beat < beats; ++beat) {
      ASSERT_TRUE(app.WaitUntilLit(Lamp::Green, 3s)) << "the beat stopped";
      std::this_thread::sleep_for(250ms);  // past this flash
    }
  }

  XvfbDesktop desktop;
  NetworkNamespace network;
};

TEST_F(PendulixLinkTest, ItJoinsLinkHutsSessionFollowsItsTempoAndLinkHutShowsATempoTypedInIt) {
  LinkHutPeer hut(network);
  ASSERT_EQ(hut.Failure(), "");
  hut.Type('a');
  ASSERT_TRUE(hut.WaitUntil([](const HutState& s) { return s.enabled; }, kLinkPatience));
  // Of two sessions that meet, Link keeps the one that began more than half a second before
  // the other (and picks one by chance if they began closer together).
  std::this_thread::sleep_for(1500ms);

  PendulixApp app(desktop, E2E_PENDULIX);
  StartLinked(app, std::string("[PENDULIX]\nTempo=100\n") + kLinkOn);
  ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(1))) << "not joined; the program said: " << app.Process().Errors();
  const auto joined = hut.WaitUntil([](const HutState& s) { return s.peers == 1; }, kLinkPatience);
  ASSERT_TRUE(joined) << "LinkHut sees no peer";
  EXPECT_DOUBLE_EQ(joined->tempo, 120) << "joining took the session's tempo, and left it alone";

  // The tempo box has the focus, its text selected.
  app.Type("140");
  app.Key("Return");
  EXPECT_TRUE(hut.WaitUntil([](const HutState& s) { return std::abs(s.tempo - 140) < 0.01; }, 2s))
      << "LinkHut shows " << (hut.Shown() ? hut.Shown()->tempo : 0);

  hut.Type('w');
  ASSERT_TRUE(hut.WaitUntil([](const HutState& s) { return std::abs(s.tempo - 139) < 0.01; }, 2s));
  std::this_thread::sleep_for(1s);
  End(app);
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "PENDULIX", "Tempo"), "139") << "the box followed within a second";
  EXPECT_EQ(e2e::SettingValue(app.Settings(), "LINK", "Enabled"), "1");
  EXPECT_TRUE(hut.WaitUntil([](const HutState& s) { return s.peers == 0; }, kLinkPatience)) << "LinkHut still sees it";
}

TEST_F(PendulixLinkTest, WithNoInterfaceButTheLoopbackTheBeatGoesOnAlone) {
  NetworkNamespace alone(NetworkNamespace::Interfaces::LoopbackOnly);
  ASSERT_EQ(alone.Failure(), "");
  EXPECT_EQ(alone.Addresses().find("10.251"), std::string::npos) << alone.Addresses();
  PendulixApp app(desktop, E2E_PENDULIX);
  StartLinked(app, kLinkOn, {}, &alone);
  ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(0))) << app.Process().Errors();
  ExpectTheBeatGoesOn(app, 6);
  End(app);
}

// Two machines, each with an end of the pair: taken down, the network is gone between them.
TEST_F(PendulixLinkTest, ThePairTakenDownAndUpAgainLeavesTheBeatAndThePeersFindEachOtherAgain) {
  NetworkNamespace otherMachine(network, NetworkNamespace::SecondMachine{});
  ASSERT_EQ(otherMachine.Failure(), "");
  PendulixApp first(desktop, E2E_PENDULIX), second(desktop, E2E_PENDULIX);
  StartLinked(first, kLinkOn);
  StartLinked(second, kLinkOn, {}, &otherMachine);
  ASSERT_TRUE(first.WaitForWindow(kLinkPatience, Joined(1))) << first.Process().Errors();
  ASSERT_TRUE(second.WaitForWindow(kLinkPatience, Joined(1))) << second.Process().Errors();

  ASSERT_TRUE(network.SetPairUp(false));
  // Link lets a silent peer go after a few seconds.
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (first.Title() != Joined(0) && std::chrono::steady_clock::now() < end) ExpectTheBeatGoesOn(first, 1);
  EXPECT_EQ(first.Title(), Joined(0));
  ExpectTheBeatGoesOn(second, 3);

  ASSERT_TRUE(network.SetPairUp(true));
  // Each finds the other again; for a moment Link may count the peer once more, as met on the
  // network's new route while the old one has not yet timed out: both must show one peer, and
  // go on showing it for longer than Link takes to let a silent route go.
  const auto again = std::chrono::steady_clock::now() + 40s;
  auto togetherSince = std::chrono::steady_clock::now();
  bool together = false;
  while (std::chrono::steady_clock::now() < again) {
    const bool both = first.Title() == Joined(1) && second.Title() == Joined(1);
    if (both && !together) togetherSince = std::chrono::steady_clock::now();
    together = both;
    if (together && std::chrono::steady_clock::now() - togetherSince > 8s) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(first.Title(), Joined(1));
  EXPECT_EQ(second.Title(), Joined(1));
  ExpectTheBeatGoesOn(first, 3);
  End(first);
  End(second);
}

// A firewall on one machine that drops multicast, both ways: Link's announcements never meet,
// and each copy beats on by itself.
TEST_F(PendulixLinkTest, AFirewallThatDropsMulticastLeavesEachCopyBeatingAlone) {
  NetworkNamespace otherMachine(network, NetworkNamespace::SecondMachine{});
  ASSERT_EQ(otherMachine.Failure(), "");
  int status = -1;
  for (const char* hook : {"input", "output"}) {
    const std::string chain = std::string("{ type filter hook ") + hook + " priority 0; }";
    otherMachine.Run({"nft", "add", "table", "inet", "firewall"}, &status);
    ASSERT_EQ(otherMachine.Run({"nft", "add", "chain", "inet", "firewall", hook, chain}, &status), "");
    ASSERT_EQ(status, 0) << "nftables could not make the firewall";
    otherMachine.Run({"nft", "add", "rule", "inet", "firewall", hook, "ip", "daddr", "224.0.0.0/4", "drop"}, &status);
    ASSERT_EQ(status, 0);
  }
  PendulixApp first(desktop, E2E_PENDULIX), second(desktop, E2E_PENDULIX);
  StartLinked(first, kLinkOn);
  StartLinked(second, kLinkOn, {}, &otherMachine);
  ASSERT_TRUE(first.WaitForWindow(kLinkPatience, Joined(0))) << first.Process().Errors();
  ASSERT_TRUE(second.WaitForWindow(kLinkPatience, Joined(0))) << second.Process().Errors();
  // Two copies that can reach each other find each other within a second or two.
  ExpectTheBeatGoesOn(first, 6);
  ExpectTheBeatGoesOn(second, 3);
  EXPECT_EQ(first.Title(), Joined(0));
  EXPECT_EQ(second.Title(), Joined(0));
  End(first);
  End(second);
}

TEST_F(PendulixLinkTest, APeerKilledMidBeatLeavesTheBeatGoingOn) {
  LinkHutPeer hut(network);
  ASSERT_EQ(hut.Failure(), "");
  hut.Type('a');
  PendulixApp app(desktop, E2E_PENDULIX);
  StartLinked(app, kLinkOn);
  ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(1))) << app.Process().Errors();
  hut.Kill();
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (app.Title() != Joined(0) && std::chrono::steady_clock::now() < end) ExpectTheBeatGoesOn(app, 1);
  EXPECT_EQ(app.Title(), Joined(0)) << "the peer is never let go";
  ExpectTheBeatGoesOn(app, 3);
  End(app);
  EXPECT_NE(app.Process().Errors().find("0 peers in the Link session"), std::string::npos) << app.Process().Errors();
}

// Two copies started at moments apart with tempi apart, heard through one sound server, each
// on a side of its own: within 3 s of the second's start their clicks are heard together, the
// accents on the same beats. On each server: the latency that Link's timeline is offset by is
// what each reports.
class PendulixLinkSoundTest : public PendulixLinkTest,
                              public ::testing::WithParamInterface<e2e::SoundServer::Stack> {
 protected:
  using Click = pendulix_tools::HeardClick;
  static std::vector<Click> ClicksOf(const pendulix_tools::Recording& side) { return pendulix_tools::HeardClicks(side); }
};

INSTANTIATE_TEST_SUITE_P(EveryServer, PendulixLinkSoundTest,
                         ::testing::Values(e2e::SoundServer::Stack{e2e::SoundServer::Kind::PulseAudio, 48000},
                                           e2e::SoundServer::Stack{e2e::SoundServer::Kind::PipeWire, 48000}),
                         [](const ::testing::TestParamInfo<e2e::SoundServer::Stack>& info) { return info.param.Name(); });

TEST_P(PendulixLinkSoundTest, TwoCopiesStartedApartClickTogetherWithinThreeSeconds) {
  e2e::SoundServer server(GetParam(), e2e::SoundServer::Sides::Apart);
  ASSERT_TRUE(server.Running()) << "the sound server did not start: " << server.Failure();
  PendulixApp first(desktop, E2E_PENDULIX), second(desktop, E2E_PENDULIX);
  const std::string path = first.FilePath("heard.raw");
  auto recorder = server.Record(path);
  std::this_thread::sleep_for(3s);  // the sink renders ahead until someone listens closely

  std::mt19937 random(std::random_device{}());
  StartLinked(first, std::string("[PENDULIX]\nTempo=100\nBeats=4\n") + kLinkOn, server.Environment("left"));
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(300, 1500)(random)));
  StartLinked(second, std::string("[PENDULIX]\nTempo=137\nBeats=4\n") + kLinkOn, server.Environment("right"));
  ASSERT_TRUE(first.WaitForWindow(kLinkPatience, Joined(1))) << first.Process().Errors();
  ASSERT_TRUE(second.WaitForWindow(kLinkPatience, Joined(1))) << second.Process().Errors();
  std::this_thread::sleep_for(10s);
  End(first);
  End(second);
  recorder.reset();

  const auto heard = pendulix_tools::ReadRawRecording(path, server.SampleRate(), e2e::SoundServer::kChannels);
  const auto left = ClicksOf(pendulix_tools::ChannelOf(heard, 0));
  const auto right = ClicksOf(pendulix_tools::ChannelOf(heard, 1));
  ASSERT_GE(left.size(), 10u);
  ASSERT_GE(right.size(), 10u);
  // The second's first click tells where its start lies in the recording.
  const double settled = right.front().seconds + 3.0;
  const auto pattern = [](const std::vector<Click>& clicks) {
    std::string text;
    for (const Click& click : clicks) text += click.accent ? 'A' : '-';
    return text;
  };
  SCOPED_TRACE("first's accents " + pattern(left) + ", second's " + pattern(right));
  std::size_t compared = 0, accents = 0;
  double worst = 0;
  for (const Click& click : right) {
    // The last clicks may be cut short as the copies end, one before the other.
    if (click.seconds < settled || click.seconds > std::min(left.back().seconds, right.back().seconds) - 0.5) continue;
    const Click* nearest = &left.front();
    for (const Click& other : left)
      if (std::abs(other.seconds - click.seconds) < std::abs(nearest->seconds - click.seconds)) nearest = &other;
    const double apart = std::abs(nearest->seconds - click.seconds) * 1000;
    worst = std::max(worst, apart);
    EXPECT_LE(apart, 1.0) << "a click of the second at " << click.seconds << " s";
    EXPECT_EQ(click.accent, nearest->accent) << "at " << click.seconds << " s";
    ++compared;
    accents += click.accent ? 1 : 0;
  }
  RecordProperty("worst_apart_ms", std::to_string(worst));
  std::printf("%s: the copies' clicks at most %.3f ms apart\n", GetParam().Name().c_str(), worst);
  EXPECT_GE(compared, 8u);
  EXPECT_GE(accents, 2u) << "every fourth click is an accent";
}

// A peer that announces this copy's own session with a timeline at the end of Link's 64-bit
// numbers, or a transport stopped at a beat no timeline reaches, five times a second, with
// malformed datagrams between (support/link_announcer.py): while it does, the clicks go on at
// the tempo without a gap or a burst, one line says the session's timeline was not usable, and
// once it has gone the beat follows the session again; OFF ends the program at once.
TEST_F(PendulixLinkSoundTest, APeerAnnouncingItsSessionWithAnAbsurdTimelineLeavesTheBeatGoingOn) {
  constexpr const char* kNotUsable = "Pendulix: the Link session's timeline is not usable; the beat goes on by itself";
  constexpr const char* kUsable = "Pendulix: the Link session's timeline is usable again; the beat follows it";
  for (const std::string timeline : {"beat-origin", "time-origin", "negative-time-origin", "sane"}) {
    SCOPED_TRACE(timeline);
    e2e::SoundServer server;
    ASSERT_TRUE(server.Running()) << "the sound server did not start";
    PendulixApp app(desktop, E2E_PENDULIX);
    const std::string path = app.FilePath("heard.raw");
    auto recorder = server.Record(path);
    std::this_thread::sleep_for(3s);  // the sink renders ahead until someone listens closely
    StartLinked(app, std::string("[PENDULIX]\nTempo=120\n") + kLinkOn + "StartStopSync=1\n", server.Environment());
    ASSERT_TRUE(app.WaitForWindow(kLinkPatience, Joined(0))) << app.Process().Errors();

    e2e::ChildProcess peer(network.Inside({E2E_PYTHON3, E2E_LINK_ANNOUNCER, "--interface", "10.251.0.2", "--timeline",
                                           timeline, "--seconds", "6", "--malformed"}),
                           {}, app.FilePath("peer.out"), app.FilePath("peer.err"));
    ASSERT_TRUE(peer.WaitForOutputLine("announcing", kLinkPatience)) << peer.Output() << peer.Errors();
    EXPECT_TRUE(app.WaitForWindow(5s, Joined(1))) << "the peer was not seen";
    ASSERT_TRUE(peer.WaitForOutputLine("stopped", kLinkPatience)) << peer.Output() << peer.Errors();
    const auto again = std::chrono::steady_clock::now() + 10s;
    while (timeline != "sane" && app.Process().Errors().find(kUsable) == std::string::npos &&
           std::chrono::steady_clock::now() < again)
      std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(2s);

    const auto off = std::chrono::steady_clock::now();
    app.Click(104, 80);
    const auto status = app.Process().WaitForExit(kLinkPatience);
    ASSERT_TRUE(status) << "OFF did not end it";
    EXPECT_LT(std::chrono::steady_clock::now() - off, 3s) << "OFF took its time";
    EXPECT_TRUE(status->exited && status->code == 0) << app.Process().Errors();
    recorder.reset();

    const std::string errors = app.Process().Errors();
    const auto count = [&errors](const std::string& line) {
      std::size_t n = 0;
      for (std::size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(kNotUsable), timeline == "sane" ? 0u : 1u) << errors;
    EXPECT_EQ(count(kUsable), timeline == "sane" ? 0u : 1u) << errors;

    const auto heard = pendulix_tools::ReadRawRecording(path, server.SampleRate(), e2e::SoundServer::kChannels);
    const auto clicks = ClicksOf(pendulix_tools::ChannelOf(heard, 0));
    ASSERT_GE(clicks.size(), 2u);
    std::string intervals;
    std::size_t offTempo = 0;
    for (std::size_t k = 1; k < clicks.size(); ++k) {
      const double apart = (clicks[k].seconds - clicks[k - 1].seconds) * 1000;
      intervals += std::to_string(std::lround(apart)) + " ";
      // Picking up the session's phase again may bring one click closer or later, never within
      // half a beat of the last nor more than a beat and a half after it.
      EXPECT_GE(apart, 250.0) << "a burst at " << clicks[k].seconds << " s";
      EXPECT_LE(apart, 760.0) << "a gap at " << clicks[k].seconds << " s";
      offTempo += std::abs(apart - 500) > 10 ? 1 : 0;
    }
    RecordProperty("intervals_ms_" + timeline, intervals);
    SCOPED_TRACE("intervals (ms): " + intervals);
    EXPECT_LE(offTempo, 2u) << "the clicks keep the tempo";
    EXPECT_GE(clicks.back().seconds - clicks.front().seconds, 7.0) << "the clicks went on while the peer announced";
  }
}

}  // namespace
