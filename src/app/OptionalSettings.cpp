#include "OptionalSettings.h"

std::optional<std::string> ReadPortSetting(const TIniFile& Ini) {
  if (!Ini.ValueExists("MIDI", "Port")) return std::nullopt;
  return Ini.ReadString("MIDI", "Port", "");
}

void WritePortSetting(TIniFile& Ini, const std::optional<std::string>& Port) {
  if (Port) Ini.WriteString("MIDI", "Port", *Port);
}
