// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/common/ShortMessage.h"

namespace backends {
namespace {

// The number of bytes of a message with this status, or 0 for one that is no short message.
std::size_t LengthOf(os::BYTE status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:  // program change
    case 0xD0:  // channel pressure
      return 2;
    case 0xF0:
      break;
    default:
      return 3;
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 2;
    case 0xF2:  // song position
      return 3;
    case 0xF6:  // tune request
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
      return 1;
    default:  // system exclusive (F0, F7) and the undefined F4, F5, F9, FD
      return 0;
  }
}

}  // namespace

std::optional<ShortMessage> DecodeShortMessage(os::DWORD packed) {
  ShortMessage message;
  message.bytes[0] = static_cast<os::BYTE>(packed & 0xFF);
  message.length = LengthOf(message.bytes[0]);
  if (message.length == 0) return std::nullopt;
  for (std::size_t i = 1; i < message.length; ++i) {
    message.bytes[i] = static_cast<os::BYTE>((packed >> (8 * i)) & 0xFF);
    if (message.bytes[i] >= 0x80) return std::nullopt;
  }
  return message;
}

}  // namespace backends
