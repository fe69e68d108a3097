// SPDX-License-Identifier: GPL-3.0-or-later
// What pendulix says of itself on its command line: its usage, where its settings file lives,
// what the file holds, its version, copyright and licence, and --list-ports.
#include "Usage.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "SettingsPath.h"
#include "UsagePlatform.h"
#include "os/MidiPorts.h"
#include "os/ProfileStore.h"
#include "vcl/SysUtils.h"

namespace {

// The path on a line of its own when the line would be wider than a terminal.
std::string Labelled(const std::string& label, const std::string& path) {
  constexpr std::size_t kColumns = 80;
  // The 1 counts the space between the two. "Settings file:" has 14 characters, so a path of up to
  // 65 bytes stays beside it (14 + 1 + 65 = 80) and one of 66 moves down, indented by two. The
  // path itself is never broken, so it can still be copied whole, even where it alone is wider
  // than the terminal.
  return label.size() + 1 + path.size() <= kColumns ? label + " " + path + "\n" : label + "\n  " + path + "\n";
}

std::string WhereTheSettingsLive(const std::string& programName) {
  const std::string beside = SettingsPathFor(ParamStr(0));
  const std::string store = os::ProfileStore(beside);
  std::string text = Labelled("Settings file:", store.empty() ? "none, as no home folder is known" : store);
  const auto site = os::ProfileSiteDefaults(beside);
  if (site && (store.empty() || !std::filesystem::exists(store)))
    text += Labelled("  Not written yet; until it is, the starting values come from", *site);
  return text +
         "  Read at start-up and written back at the end. A copy in a folder of its own\n"
         "  (a build folder, an unpacked archive) keeps it beside itself, named after it\n" +
         InstalledCopyUsage(programName);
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
         "  L                            Link on or off: play in time with the programs\n"
         "                               of a Link session on the local network\n"
         "                               (its tempo, beats and bars)\n"
         "  D                            1, 2, 3 or 4 clicks a beat, in turn\n"
         "  G                            silent bars on or off (Silent, else 2/2)\n"
         "  R                            start the tempo trainer (Trainer), or stop it\n"
         "  M                            mute every note, or sound again; the lamps\n"
         "                               flash on\n" +
         EndingRequestsUsage() +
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
         "  [LINK]      Enabled     1 joins the Link session on the local network at\n"
         "                          start-up (0)\n"
         "              StartStopSync\n"
         "                          1: PAUSE stops and starts the session's transport,\n"
         "                          and a peer's stop and start pause and resume (0)\n"
         "  [PRACTICE]  Subdivision 1..4 clicks a beat, those between the beats on\n"
         "                          SubNote (42, a closed hi-hat) at SubVelocity (64)\n"
         "              Accents     a character a beat of the bar, repeated: X the\n"
         "                          major tick, x the minor tick, . none (the lamps\n"
         "                          still light); without it, X on the first beat\n"
         "              Silent      P/Q: P bars played, then Q bars silent, 1..99 each\n"
         "              Trainer     FROM-TO/STEP/BARS, as 80-120/+2/4: from FROM, STEP\n"
         "                          more every BARS bars, on a bar line, up to TO\n"
         "              Mute        1 silences every note (0)\n"
         "  Silent and Trainer end in \" off\" while switched off; a trainer running at\n"
         "  the end runs again from FROM at the next start. The keys D, G, R and M\n"
         "  write their setting back; until then a setting stays as the file has it,\n"
         "  and a malformed one is off, said in a line on stderr.\n"
         "  Numbers may be decimal or hexadecimal ($5A, 0x5A); missing or invalid ones\n"
         "  give the defaults in brackets.\n"
         "\n" +
         ManualUsage(programName) +
         "Report bugs to: maintainers@pendulix.invalid\n";
}

// Adjacent literals join into one string with static storage, so the pointer stays valid after
// PendulixDescription has returned.
constexpr const char* kVersionNotice =
    "Copyright (C) 2026 The Pendulix developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

int ListPorts() {
  // Unlike puts, fputs adds no line break, so the list has to bring its own line ends; an empty
  // list prints nothing and still returns 0.
  std::fputs(os::MidiOutDeviceList().c_str(), stdout);
  return 0;
}

}  // namespace

TProgramDescription PendulixDescription() {
  // Usage and ListPorts are handed over as functions, not as results, so building the description
  // looks up no path and asks for no ports; that happens when one of them is called. A new option
  // needs an entry in this table and, separately, its line in the usage text.
  return {.Version = PENDULIX_VERSION,
          .VersionNotice = kVersionNotice,
          .Usage = &Usage,
          .Options = {{"--list-ports", &ListPorts}}};
}
