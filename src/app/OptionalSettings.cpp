// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionalSettings.h"

#include "os/Zoom.h"

// Keeps a missing setting apart from a stored one by passing std::nullopt from reader to writer,
// while the zoom is held by the os layer between its two calls.
std::optional<std::string> ReadPortSetting(const TIniFile& Ini) {
  if (!Ini.ValueExists("MIDI", "Port")) return std::nullopt;
  return Ini.ReadString("MIDI", "Port", "");
}

void WritePortSetting(TIniFile& Ini, const std::optional<std::string>& Port) {
  // An empty optional leaves the key untouched; it does not delete one already in Ini.
  if (Port) Ini.WriteString("MIDI", "Port", *Port);
}

std::optional<bool> ReadOptionalFlag(const TIniFile& Ini, const std::string& Section, const std::string& Key) {
  if (!Ini.ValueExists(Section, Key)) return std::nullopt;
  // A stored 5 reads as true, so WriteOptionalFlag puts it back as 1.
  return Ini.ReadInteger(Section, Key, 0) != 0;
}

void WriteOptionalFlag(TIniFile& Ini, const std::string& Section, const std::string& Key, std::optional<bool> Value) {
  if (Value) Ini.WriteInteger(Section, Key, *Value ? 1 : 0);
}

void ApplyZoomSetting(const TIniFile& Ini) {
  std::optional<int> zoom;
  if (Ini.ValueExists("POSITION", "Zoom")) zoom = Ini.ReadInteger("POSITION", "Zoom", 0);
  // Runs without the key too, passing nullopt, which stays distinct from a stored 0.
  os::SetWindowZoom(zoom);
}

void WriteZoomSetting(TIniFile& Ini) {
  if (const std::optional<int> zoom = os::WindowZoom()) Ini.WriteInteger("POSITION", "Zoom", *zoom);
}
