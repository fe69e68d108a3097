// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that a file holds only when the user puts them there (or, for the zoom and Link,
// has chosen one with the keys): each is read when the file has it and written back only then, so
// that a file without them stays without them.
#pragma once

#include <optional>
#include <string>

#include "vcl/IniFiles.h"

// "MIDI"/"Port": part of the name of the MIDI output port to play on, as the file has it.
std::optional<std::string> ReadPortSetting(const TIniFile& Ini);
void WritePortSetting(TIniFile& Ini, const std::optional<std::string>& Port);

// A switch such as "LINK"/"Enabled": 0 off, any other number on.
std::optional<bool> ReadOptionalFlag(const TIniFile& Ini, const std::string& Section, const std::string& Key);
void WriteOptionalFlag(TIniFile& Ini, const std::string& Section, const std::string& Key, std::optional<bool> Value);

// "POSITION"/"Zoom": how large the windows show on the screen, 1..4, or 0 to follow the
// desktop's scale. Applied to the screen when read.
void ApplyZoomSetting(const TIniFile& Ini);
void WriteZoomSetting(TIniFile& Ini);
