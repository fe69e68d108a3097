// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI output port kept by its name, over a sequencer of the test's own whose ports come and
// go as devices are unplugged and plugged in again.
#include "backends/ports/KeptPort.h"
#include "os/Midi.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ports::PortEntry;

// Runs KeptPort against a sequencer made for the test, whose list of ports can be changed while
// the port is open. The sequencer, its links and the test share one Ports object: List replaces
// what is plugged in, Connect makes a link to an address in the list, and the link files each
// message under that address. A test opens a port, changes the list, keeps sending, and then looks
// at the results and at which address the notes arrived.
const PortEntry kThrough{"Midi Through:Midi Through Port-0", "14:0"};
const PortEntry kSynth{"USB Synth:USB Synth MIDI 1", "20:0"};
constexpr DWORD kNoteOn = 0x7F2599;

// What the test's sequencer has: its ports now, and what reached each address.
struct Ports {
  // Held by List, ReceivedAt, the sequencer and the links, so that the list can be swapped and
  // messages recorded from different threads.
  std::mutex mutex;
  std::vector<PortEntry> listed;
  std::map<std::string, std::vector<DWORD>> received;
  int connections = 0;

  void List(std::vector<PortEntry> entries) {
    std::lock_guard lock(mutex);
    listed = std::move(entries);
  }
  std::vector<DWORD> ReceivedAt(const std::string& address) {
    std::lock_guard lock(mutex);
    // An address that never got a message gives an empty list, because the map adds the entry on
    // lookup. The result is a copy made under the lock.
    return received[address];
  }
};

// Keeps the address it was connected with and goes on reporting success after that port has left
// the list. A failure seen by the test therefore cannot come from the link; KeptPort has to notice
// the loss from the list of ports.
class TestLink final : public ports::PortLink {
 public:
  TestLink(std::shared_ptr<Ports> ports, std::string address) : ports_(std::move(ports)), address_(std::move(address)) {}
  MMRESULT Send(DWORD message) override {
    std::lock_guard lock(ports_->mutex);
    ports_->received[address_].push_back(message);
    return MMSYSERR_NOERROR;
  }

 private:
  std::shared_ptr<Ports> ports_;
  std::string address_;
};

class TestSequencer final : public ports::Sequencer {
 public:
  explicit TestSequencer(std::shared_ptr<Ports> ports) : ports_(std::move(ports)) {}
  std::vector<PortEntry> OutputPorts() override {
    std::lock_guard lock(ports_->mutex);
    return ports_->listed;
  }
  std::unique_ptr<ports::PortLink> Connect(unsigned index) override {
    std::lock_guard lock(ports_->mutex);
    // The index refers to the list as it is now, which may have become shorter since OutputPorts
    // was called.
    if (index >= ports_->listed.size()) return nullptr;
    ++ports_->connections;
    return std::make_unique<TestLink>(ports_, ports_->listed[index].address);
  }

 private:
  std::shared_ptr<Ports> ports_;
};

class KeptPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ports->List({kThrough, kSynth}); }

  std::unique_ptr<ports::KeptPort> Open(const PortEntry& port, std::chrono::milliseconds checkEvery) {
    auto sequencer = std::make_unique<TestSequencer>(ports);
    const auto& listed = ports->listed;
    // The position in the list is the index Connect expects. The list is read without the lock, as
    // the KeptPort that will share it has not been made yet.
    auto link = sequencer->Connect(static_cast<unsigned>(std::find(listed.begin(), listed.end(), port) - listed.begin()));
    return std::make_unique<ports::KeptPort>(std::move(sequencer), std::move(link), port, checkEvery);
  }

  // Sends a note every few milliseconds, as a beat would, until one gives `result`; each send
  // returns at once.
  static bool SendUntil(ports::KeptPort& port, MMRESULT result) {
    // The time limit turns a port that never changes state into a failed check instead of an
    // endless loop.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      if (port.Send(kNoteOn) == result) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // Shared ownership keeps the object alive for the sequencer and links that KeptPort holds.
  std::shared_ptr<Ports> ports = std::make_shared<Ports>();
};

TEST_F(KeptPortTest, APortThatGoesAwayFailsAtOnceAndIsUsedAgainWhenItComesBackElsewhere) {
  ::testing::internal::CaptureStderr();
  auto port = Open(kSynth, 10ms);
  ASSERT_EQ(port->Send(kNoteOn), MMSYSERR_NOERROR);
  EXPECT_EQ(ports->ReceivedAt("20:0"), std::vector<DWORD>{kNoteOn});

  ports->List({kThrough});
  EXPECT_TRUE(SendUntil(*port, MIDIERR_NODEVICE)) << "still sending to a port that is gone";

  // Plugged in again after another device: another number and another address.
  const PortEntry again{kSynth.name, "28:0"};
  // The synth moves from index 1 to 2 and from 20:0 to 28:0, so only its name can lead back to it.
  ports->List({kThrough, {"Drum Pad:Drum Pad MIDI 1", "24:0"}, again});
  EXPECT_TRUE(SendUntil(*port, MMSYSERR_NOERROR)) << "not connected again";
  // Exactly one note, since SendUntil stops at the first success and the refused notes before it
  // must not be stored and sent later.
  EXPECT_EQ(ports->ReceivedAt("28:0"), std::vector<DWORD>{kNoteOn});
  EXPECT_EQ(port->Close(), MMSYSERR_NOERROR);

  const std::string said = ::testing::internal::GetCapturedStderr();
  // One line for the loss and one for the return, however many sends failed in between.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_NE(said.find("\"USB Synth:USB Synth MIDI 1\" is gone"), std::string::npos) << said;
  EXPECT_NE(said.find("\"USB Synth:USB Synth MIDI 1\" is back"), std::string::npos) << said;
  EXPECT_TRUE(ports->ReceivedAt("14:0").empty()) << "no other port was sent to";
}

TEST_F(KeptPortTest, APortPluggedInAgainBetweenTwoLooksIsConnectedAnew) {
  ::testing::internal::CaptureStderr();
  auto port = Open(kSynth, 10ms);
  // Its old connection went with the device, though the name is listed all along.
  ports->List({kThrough, {kSynth.name, "28:0"}});
  const auto end = std::chrono::steady_clock::now() + 5s;
  // SendUntil would not do here: the old link still reports success, so only a note arriving at
  // the new address proves the reconnection.
  while (ports->ReceivedAt("28:0").empty() && std::chrono::steady_clock::now() < end) {
    port->Send(kNoteOn);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_FALSE(ports->ReceivedAt("28:0").empty());
  port->Close();
  ::testing::internal::GetCapturedStderr();
}

TEST_F(KeptPortTest, ClosingDoesNotWaitForTheNextLook) {
  // With an hour between looks, Close can finish within a second only if it interrupts the wait.
  auto port = Open(kSynth, 1h);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(port->Close(), MMSYSERR_NOERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
}

TEST(RtMidiPortName, SplitsIntoTheNameThatStaysAndTheAddress) {
  // Only a final group of number, colon, number is split off. The "(4242:0)" inside the second
  // name stays, and "1:x" is no address, so that name is kept whole with an empty address.
  const struct {
    const char* rtMidiName;
    PortEntry entry;
  } cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", {"Midi Through:Midi Through Port-0", "14:0"}},
      {"FLUID Synth (4242):Synth input port (4242:0) 128:0", {"FLUID Synth (4242):Synth input port (4242:0)", "128:0"}},
      {"No Address:Port", {"No Address:Port", ""}},
      {"Odd:Port 1:x", {"Odd:Port 1:x", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ports::PortEntryFromRtMidiName(c.rtMidiName), c.entry) << c.rtMidiName;
}

TEST(NumberedPortEntries, AddressEachPortByItsNumberAndTellRepeatedNamesApart) {
  EXPECT_EQ(ports::NumberedPortEntries({"USB MIDI", "Microsoft GS Wavetable Synth", "USB MIDI", "USB MIDI"}),
            (std::vector<PortEntry>{{"USB MIDI", "0"},
                                    {"Microsoft GS Wavetable Synth", "1"},
                                    {"USB MIDI (2)", "2"},
                                    {"USB MIDI (3)", "3"}}));
  EXPECT_TRUE(ports::NumberedPortEntries({}).empty());
}

}  // namespace
