// What pendulix says of itself on its command line: its usage, where its settings file lives,
// what the file holds, and its version, copyright and licence. Described as the program loads,
// so it is linked into the executable itself.
#include <cstdio>
#include <filesystem>
#include <string>

#include "SettingsPath.h"
#include "os/MidiPorts.h"
#include "os/ProfileStore.h"
#include "vcl/CommandLine.h"
#include "vcl/SysUtils.h"

namespace {

// The path on a line of its own when the line would be wider than a terminal.
std::string Labelled(const std::string& label, const std::string& path) {
  constexpr std::size_t kColumns = 80;
  return label.size() + 1 + path.size() <= kColumns ? label + " " + path + "\n" : label + "\n  " + path + "\n";
}

std::string WhereTheSettingsLive(const std::string& programName) {
  const std::string beside = SettingsPathFor(ParamStr(0));
  const std::string store = os::ProfileStore(beside);
  std::string text = Labelled("Settings file:", store);
  if (store != beside && !std::filesystem::exists(store) && std::filesystem::exists(beside))
    text += Labelled("  Not written yet; until it is, the starting values come from", beside);
  return text +
         "  Read at start-up and written back at the end. It lies beside the program,\n"
         "  named after it with \".ini\", while that file or its folder may be written;\n"
         "  otherwise it is the user's own, in $XDG_CONFIG_HOME/" + programName + "/\n"
         "  (~/.config/" + programName + "/ when that is not set), and until it exists the\n"
         "  file beside the program, if any, gives the starting values.\n";
}

// Lines within 80 columns, as the GNU coding standards ask.
std::string Usage(const std::string& programName) {
  return "Usage: " + programName + " [OPTION]\n"
         "A metronome: a steady beat on a MIDI output, an accented note on the first\n"
         "beat of each bar, and a green and a red lamp that flash in time, in a small\n"
         "window of its own.\n"
         "\n"
         "  -h, --help         print this help and end\n"
         "  -V, --version      print the version and end\n"
         "      --list-ports   print the MIDI outputs, numbered as Device counts them,\n"
         "                     and end\n"
         "\n"
         "In the window:\n"
         "  PAUSE, or Space in a box     pause the beat, and go on with it\n"
         "  OFF, or Ctrl+Q               end, saving every setting\n"
         "  a drag outside the keys      move the window\n"
         "  Ctrl+plus, Ctrl+minus        a larger or smaller window (1 to 4 times)\n"
         "  Ctrl+0                       the desktop's own scale\n"
         "In the tempo and beats per bar boxes:\n"
         "  digits, then Enter           set the number typed (leaving the box too)\n"
         "  Up, Down, or the arrows      one step up or down\n"
         "  Tab, Shift+Tab               the other box\n"
         "  T, in time with the music    tap the tempo\n"
         "\n" +
         WhereTheSettingsLive(programName) +
         "  [POSITION]  Left, Top   the window's place on the screen (centred at first)\n"
         "              Zoom        1..4 times the size; 0 follows the desktop (0)\n"
         "  [PENDULIX]  Tempo       beats a minute, 8..250 (120)\n"
         "              Beats       beats a bar, 1..16 (4)\n"
         "  [MIDI]      Device      -1 the built-in synthesizer; 0, 1, 2 ... a MIDI\n"
         "                          output port (-1)\n"
         "              Port        part of a MIDI output's name; while one has it,\n"
         "                          it wins over Device\n"
         "              MinorTick   the note of an ordinary beat, General MIDI drums (33)\n"
         "              MajorTick   the note of the first beat of a bar (37)\n"
         "              Velocity    how hard the notes are struck (127)\n"
         "  Numbers may be decimal or hexadecimal ($5A, 0x5A); missing or invalid ones\n"
         "  give the defaults in brackets.\n"
         "\n"
         "The full manual: man " + programName + "\n"
         "Report bugs to: maintainers@pendulix.invalid\n";
}

constexpr const char* kVersionNotice =
    "Copyright (C) 2026 The Pendulix developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int ListPorts() {
  std::fputs(os::MidiOutDeviceList().c_str(), stdout);
  return 0;
}

const bool described = (DescribeProgram({.Version = PENDULIX_VERSION,
                                         .VersionNotice = kVersionNotice,
                                         .Usage = &Usage,
                                         .Options = {{"--list-ports", &ListPorts}}}),
                         true);

}  // namespace
