// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/MidiPorts.h"

#include <algorithm>
#include <sstream>

#include "os/MidiBackend.h"

namespace os {
namespace {

// Finds MIDI output ports by part of their name and lists them for display. Both number a port by
// its place in the list of names, which is fetched anew on each call, so a number holds only while
// that list stays the same. Case is ignored for ASCII letters only.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

}  // namespace

std::vector<std::string> MidiOutPortNames() { return midi_backend::PortNames(); }

std::optional<UINT> FindMidiOutPort(std::string_view namePart) {
  // An empty part would match the first port, whatever its name.
  if (namePart.empty()) return std::nullopt;
  const std::vector<std::string> names = MidiOutPortNames();
  for (std::size_t port = 0; port < names.size(); ++port)
    if (ContainsIgnoringCase(names[port], namePart)) return static_cast<UINT>(port);
  return std::nullopt;
}

std::string MidiOutDeviceList() {
  const std::vector<std::string> names = MidiOutPortNames();
  // The numbers right-aligned: -1 and the ports' numbers up to the last.
  const int width = static_cast<int>(std::max<std::size_t>(2, std::to_string(names.size()).size()));
  std::ostringstream list;
  list.width(width);
  list << -1 << "  built-in synthesizer\n";
  for (std::size_t port = 0; port < names.size(); ++port) {
    // A stream's width lasts for one output only, so it is set again before each number.
    list.width(width);
    list << port << "  " << names[port] << "\n";
  }
  return list.str();
}

}  // namespace os
