#include "Usage.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "SettingsPath.h"
#include "os/MidiPorts.h"
#include "os/ProfileStore.h"
#include "vcl/SysUtils.h"

namespace {

std::string WhereTheSettingsLive(const std::string& programName) {
  const std::string beside = SettingsPathFor(ParamStr(0));
  const std::string store = os::ProfileStore(beside);
  std::string text = "Settings file: " + store + "\n";
  const auto site = os::ProfileSiteDefaults(beside);
  if (site && !std::filesystem::exists(store))
    text += "  (not written yet: until it is, " + *site + " gives the starting values)\n";
  return text +
         "  Read at start-up and written back at the end. A copy in a folder of its own (a build\n"
         "  folder, an unpacked archive) keeps it beside itself, named after it with \".ini\". An\n"
         "  installed copy (one with share/" + programName + "/installed beside its bin folder, as\n"
         "  cmake --install and the package lay it down) keeps each user's own, root's too, in\n"
         "  $XDG_CONFIG_HOME/" + programName + "/ (~/.config/" + programName +
         "/ when that is not set); until it exists,\n"
         "  " + programName + "/" + programName + ".ini in $XDG_CONFIG_DIRS (/etc/xdg) gives the site's starting values.\n";
}

std::string Usage(const std::string& programName) {
  return "Usage: " + programName + " [--help | --version | --list-ports]\n"
         "\n"
         "A beat keeper: a steady beat on a MIDI output, an accented note on the first beat of\n"
         "each bar, and a green and a red lamp that flash in time, in a small window of its own.\n"
         "\n"
         "  --help         print this text and end\n"
         "  --version      print the version and end\n"
         "  --list-ports   print the MIDI outputs, numbered as Device counts them, and end\n"
         "\n"
         "In the window:\n"
         "  PAUSE, or Space in a box     pause the beat, and go on with it\n"
         "  OFF                          end, saving every setting\n"
         "  a drag outside the keys      move the window\n"
         "  Ctrl+plus, Ctrl+minus        a larger or smaller window (1 to 4 times)\n"
         "  Ctrl+0                       the desktop's own scale\n"
         "In the tempo and beats per bar boxes:\n"
         "  digits, then Enter           set the number typed (leaving the box sets it too)\n"
         "  Up, Down, or the arrows      one step up or down\n"
         "  Tab, Shift+Tab               the other box\n"
         "  T, in time with the music    tap the tempo\n"
         "  L                            Link on or off: play in time with the programs of a Link\n"
         "                               session on the local network (its tempo, beats and bars)\n"
         "\n" +
         WhereTheSettingsLive(programName) +
         "  [POSITION]  Left, Top   the window's place on the screen (centred at first)\n"
         "              Zoom        1..4 times the size; 0 follows the desktop's scale (0)\n"
         "  [PENDULIX]  Tempo       beats a minute, 8..250 (120)\n"
         "              Beats       beats a bar, 1..16 (4)\n"
         "  [MIDI]      Device      -1 the built-in synthesizer; 0, 1, 2 ... a MIDI output port (-1)\n"
         "              Port        part of a MIDI output's name; while one has it, it wins over Device\n"
         "              MinorTick   the note of an ordinary beat, General MIDI drum kit (33)\n"
         "              MajorTick   the note of the first beat of a bar (37)\n"
         "              Velocity    how hard the notes are struck (127)\n"
         "  [LINK]      Enabled     1 joins the Link session on the local network at start-up (0)\n"
         "              StartStopSync  1: PAUSE stops and starts the session, and a peer's stop and\n"
         "                          start pause and resume the beat (0)\n"
         "  Numbers may be decimal or hexadecimal ($5A, 0x5A); missing or invalid ones give the\n"
         "  defaults in brackets.\n";
}

int ListPorts() {
  std::fputs(os::MidiOutDeviceList().c_str(), stdout);
  return 0;
}

}  // namespace

TProgramDescription PendulixDescription() { return {PENDULIX_VERSION, &Usage, {{"--list-ports", &ListPorts}}}; }
