// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/ports/Sequencer.h"

#include <algorithm>

namespace ports {
namespace {

bool AllDigits(const std::string& text) {
  // An empty side is no number, so a tail such as "14:" or ":0" is not taken for an address.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

PortEntry PortEntryFromRtMidiName(const std::string& rtMidiName) {
  // Names hold spaces themselves, so only the last one can part off the address: "Synth:Port 1
  // 20:0" gives "Synth:Port 1" and "20:0".
  const auto space = rtMidiName.rfind(' ');
  if (space == std::string::npos) return {rtMidiName, ""};
  const std::string address = rtMidiName.substr(space + 1);
  const auto colon = address.find(':');
  if (colon == std::string::npos || !AllDigits(address.substr(0, colon)) || !AllDigits(address.substr(colon + 1)))
    return {rtMidiName, ""};
  return {rtMidiName.substr(0, space), address};
}

std::vector<PortEntry> NumberedPortEntries(const std::vector<std::string>& names) {
  std::vector<PortEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto before = std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]);
    std::string name = before == 0 ? names[i] : names[i] + " (" + std::to_string(before + 1) + ")";
    entries.push_back({std::move(name), std::to_string(i)});
  }
  return entries;
}

}  // namespace ports
