// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacking short MIDI messages for the ports and the synthesizer.
#include <gtest/gtest.h>

#include <vector>

#include "backends/common/ShortMessage.h"
#include "os/Types.h"

namespace {

using backends::DecodeShortMessage;

TEST(ShortMessageTest, TakesTheBytesItsStatusCallsFor) {
  struct Case {
    DWORD packed;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {0x7F2599, {0x99, 0x25, 0x7F}},    // note-on, channel index 9
      {0x002189, {0x89, 0x21, 0x00}},    // note-off
      {0xFF0510C9, {0xC9, 0x10}},        // program change: one data byte, the rest ignored
      {0x0040D0, {0xD0, 0x40}},          // channel pressure
      {0x7F00E3, {0xE3, 0x00, 0x7F}},    // pitch bend
      {0x0005F3, {0xF3, 0x05}},          // song select
      {0x3FFFF8, {0xF8}},                // clock: no data bytes, whatever follows
      {0x0000FF, {0xFF}},                // reset
  };
  for (const Case& c : cases) {
    const auto message = DecodeShortMessage(c.packed);
    ASSERT_TRUE(message) << std::hex << c.packed;
    EXPECT_EQ(std::vector<BYTE>(message->bytes, message->bytes + message->length), c.bytes)
        << std::hex << c.packed;
  }
}

TEST(ShortMessageTest, RefusesWhatIsNoCompleteShortMessage) {
  for (DWORD packed : {
           0x7F2519u,  // no status byte
           0x000000u,
           0x7FC899u,  // note 200: its byte would read as the status of another message
           0x802599u,  // velocity 128
           0x00C8C9u,  // program 200
           0x0000F0u,  // system exclusive goes as a long message
           0x0000F7u,
           0x0000F4u,  // undefined
           0x0000FDu,
       }) {
    EXPECT_FALSE(DecodeShortMessage(packed)) << std::hex << packed;
  }
}

}  // namespace
