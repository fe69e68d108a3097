// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the settings file and shut-down, with the whole application.
#include "AppFixture.h"

#include "os/Zoom.h"

namespace {

TEST_F(AppTest, FirstStartUsesTheDefaultsAndTheExitWritesEveryKeyInOrder) {
  Start();
  EXPECT_EQ(FMain->SBTempo->Value(), 120);
  EXPECT_EQ(FMain->SBBeats->Value(), 4);
  EXPECT_EQ(Inside().TickThread().FInterval, 500);
  EXPECT_EQ(FMain->Left(), 440);
  EXPECT_EQ(FMain->Top(), 331);
  EXPECT_EQ(FMain->Width(), 144);
  EXPECT_EQ(FMain->Height(), 106);
  EXPECT_EQ(FMain->Caption(), "Pendulix");
  EXPECT_TRUE(FMain->SBTempo->Focused()) << "the first in tab order gets the focus";
  EXPECT_EQ(FMain->SBTempo->Height(), 20);
  EXPECT_TRUE(device->IsOpen()) << "the default device is the mapper";
  ASSERT_EQ(NoteOns().size(), 1u);
  EXPECT_EQ(NoteOns()[0].message, 0x7F2599u) << "an accented beat at once: note 37, velocity 127";
  EXPECT_EQ(NoteOns()[0].tick, T);

  Quit();
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(SettingsLines(), (std::vector<std::string>{
                                 "POSITION/Left=440", "POSITION/Top=331", "PENDULIX/Tempo=120",
                                 "PENDULIX/Beats=4", "MIDI/Device=-1", "MIDI/MinorTick=33",
                                 "MIDI/MajorTick=37", "MIDI/Velocity=127"}));
}

TEST_F(AppTest, TheWindowIsCentredOnTheVirtualScreen) {
  headless::SetVirtualScreen(1920, 1080);
  Start();
  // (1920 - 144) / 2 = 888, and for the top (1080 - 106) / 2 = 487.
  EXPECT_EQ(FMain->Left(), 888);
  EXPECT_EQ(FMain->Top(), 487);
  RECT bounds;
  GetWindowRect(FMain->Handle(), &bounds);
  EXPECT_EQ(bounds.left, 888);
  EXPECT_EQ(bounds.top, 487);
}

// Each text of a key in the settings file, what it gives, and what is written back.
TEST_F(AppTest, SettingsAreReadByTheReadingRulesAndWrittenBackAsInEffect) {
  struct Case {
    std::string section, key, text;
    std::string writtenBack;  // the key's line after the run
  };
  // A tempo or number of beats out of range goes to the nearest end, while a text that is not
  // wholly a number gives the default, so "90 abc" is 120 and not 90. Notes and velocity first
  // keep their low 8 bits: 300 - 256 = 44, 293 - 256 = 37, and -1 becomes 255, then 127.
  // 4294967295 is -1 in 32 bits.
  const Case cases[] = {
      {"PENDULIX", "Tempo", "300", "Tempo=250"},   {"PENDULIX", "Tempo", "3", "Tempo=8"},
      {"PENDULIX", "Tempo", "", "Tempo=120"},      {"PENDULIX", "Tempo", "fast", "Tempo=120"},
      {"PENDULIX", "Tempo", "0x5A", "Tempo=90"},   {"PENDULIX", "Tempo", "$5A", "Tempo=90"},
      {"PENDULIX", "Tempo", "+90", "Tempo=90"},    {"PENDULIX", "Tempo", "90 abc", "Tempo=120"},
      {"PENDULIX", "Tempo", "-$10", "Tempo=120"},  {"PENDULIX", "Beats", "0", "Beats=1"},
      {"PENDULIX", "Beats", "99", "Beats=16"},     {"MIDI", "MinorTick", "300", "MinorTick=44"},
      {"MIDI", "Velocity", "-1", "Velocity=127"},  {"MIDI", "MajorTick", "293", "MajorTick=37"},
      // The low 8 bits, kept within MIDI's data bytes: 128..255 would silence the synthesizer
      // and corrupt the stream of an external one (255 is a System Reset).
      {"MIDI", "MinorTick", "200", "MinorTick=127"}, {"MIDI", "MajorTick", "$FF", "MajorTick=127"},
      {"MIDI", "Device", "abc", "Device=-1"},      {"MIDI", "Device", "4294967295", "Device=-1"},
      {"MIDI", "Device", "$FFFFFFFF", "Device=-1"}, {"POSITION", "Left", "-100", "Left=-100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.text);
    WriteSettings("[" + c.section + "]\n" + c.key + "=" + c.text + "\n");
    // With a new recorder for each case, at(0) and at(1) below are the first two notes of this run
    // and not of an earlier one.
    device = std::make_shared<headless::RecordingMidiDevice>();
    headless::SetMidiMapper(device);
    clock->Set(T);
    Start();
    if (c.key == "Left") {
      EXPECT_EQ(FMain->Left(), -100) << "partly on the screen: applied as it is";
    }
    if (c.key == "MinorTick") {
      // The second beat, due at T + 500, is the first one without the accent and so the first to
      // sound MinorTick.
      RunBeatUntil(T + 502);
      EXPECT_EQ(NoteOns().at(1).Data1(), c.text == "300" ? 44 : 127) << "the low 8 bits sound, at most 127";
    }
    if (c.key == "Velocity") {
      EXPECT_EQ(NoteOns().at(0).Data2(), 127);
    }
    Quit();
    const auto lines = SettingsLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.section + "/" + c.writtenBack), lines.end());
    EXPECT_EQ(lines.size(), 8u);
  }
}

// Zoom and Port: read and written back only when the file has them, Port as it was found.
TEST_F(AppTest, OptionalSettingsAreWrittenBackOnlyWhenTheFileHasThem) {
  struct Case {
    std::string text;
    std::optional<int> zoom;  // as the screen is told
    std::string writtenBack;
  };
  // Zoom is kept within 0 to 4, and a text that is no number gives 0. Without the key in the file
  // the screen is told no zoom at all, not even after a case that had one.
  const Case cases[] = {
      {"[POSITION]\nZoom=3\n", 3, "POSITION/Zoom=3"},   {"[POSITION]\nZoom=9\n", 4, "POSITION/Zoom=4"},
      {"[POSITION]\nZoom=-1\n", 0, "POSITION/Zoom=0"},  {"[POSITION]\nZoom=big\n", 0, "POSITION/Zoom=0"},
      {"[MIDI]\nPort=\n", std::nullopt, "MIDI/Port="}, {"[MIDI]\nPort=My Synth\n", std::nullopt, "MIDI/Port=My Synth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteSettings(c.text);
    clock->Set(T);
    Start();
    EXPECT_EQ(os::WindowZoom(), c.zoom);
    Quit();
    const auto lines = SettingsLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.writtenBack), lines.end());
    // These are the eight usual keys and the one optional key of this case; a Zoom left over from
    // an earlier case would make ten.
    EXPECT_EQ(lines.size(), 9u);
  }
}

TEST_F(AppTest, APortNamedInTheSettingsIsPlayedOnWhateverTheDeviceNumberSays) {
  auto through = std::make_shared<headless::RecordingMidiDevice>("Midi Through:Midi Through Port-0");
  auto synth = std::make_shared<headless::RecordingMidiDevice>("USB Synth:USB Synth MIDI 1");
  headless::SetMidiPorts({through, synth});
  struct Case {
    std::string port;
    std::shared_ptr<headless::RecordingMidiDevice> playedOn;
  };
  // Part of a port's name is enough, in capitals or not: "usb SYNTH" finds the synth although
  // Device=0 is the other port. "Keyboard" matches neither name, so the device number decides and
  // gives the first port.
  const Case cases[] = {{"usb SYNTH", synth}, {"Through Port", through}, {"Keyboard", through}, {"", through}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    WriteSettings("[MIDI]\nDevice=0\nPort=" + c.port + "\n");
    // The two recorders serve all the cases and keep their messages, so the first beat shows as
    // one more than the count before the start.
    const std::size_t before = c.playedOn->Count();
    clock->Set(T);
    Start();
    EXPECT_TRUE(c.playedOn->IsOpen());
    EXPECT_EQ(c.playedOn->Count(), before + 1) << "the first beat";
    EXPECT_EQ(FMain->MOInterface->DefaultDevice, 0u);
    Quit();
    const auto lines = SettingsLines();
    for (const std::string& line : {std::string("MIDI/Device=0"), "MIDI/Port=" + c.port})
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  EXPECT_FALSE(device->IsOpen()) << "the built-in synthesizer was never opened";
  // The port list belongs to the backend and outlives this test, so it is emptied for the tests
  // that follow.
  headless::SetMidiPorts({});
}

// A saved place stays while some of the window is on a monitor; off every monitor (settings
// from a larger or a second one) it gives way to the centred place of a first start.
TEST_F(AppTest, ASavedPlaceOffEveryMonitorGivesWayToTheCentredPlace) {
  const RECT main{0, 0, 1024, 768};
  const RECT smallerAtTheRight{1024, 0, 1924, 600};
  struct Case {
    int left, top;
    std::vector<RECT> monitors;
    int shownLeft, shownTop;
  };
  // Right and bottom edges are exclusive: Left=1024 shows nothing on a monitor that ends at 1024,
  // while Left=-143 leaves 144 - 143 = 1 column in view. The two monitors span 1924 x 768, so the
  // centred left there is (1924 - 144) / 2 = 890.
  const Case cases[] = {
      {-3000, 200, {main}, 440, 331},
      {5000, 4000, {main}, 440, 331},
      {1024, 200, {main}, 440, 331},                         // just beyond the right edge
      {1020, 764, {main}, 1020, 764},                        // a corner still shows
      {-143, -105, {main}, -143, -105},                      // the last pixel still shows
      {1500, 100, {main, smallerAtTheRight}, 1500, 100},     // on the second monitor
      {1500, 650, {main, smallerAtTheRight}, 890, 331},      // below it: inside the virtual screen, on no monitor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    headless::SetMonitors(c.monitors);
    WriteSettings("[POSITION]\nLeft=" + std::to_string(c.left) + "\nTop=" + std::to_string(c.top) + "\n");
    clock->Set(T);
    Start();
    EXPECT_EQ(FMain->Left(), c.shownLeft);
    EXPECT_EQ(FMain->Top(), c.shownTop);
    Quit();
    const auto lines = SettingsLines();
    EXPECT_EQ(lines.at(0), "POSITION/Left=" + std::to_string(c.shownLeft)) << "the place shown is written back";
  }
}

TEST_F(AppTest, AnExistingSettingsFileKeepsItsCommentsAndOtherSections) {
  WriteSettings("; my beat keeper\n[OTHER]\nThing=1\n\n[PENDULIX]\nTempo=90\n; keep me\n");
  Start();
  EXPECT_EQ(Inside().TickThread().FInterval, 666);
  Quit();
  const std::string text = SettingsText();
  EXPECT_EQ(text.find("; my beat keeper\n[OTHER]\nThing=1\n"), 0u) << text;
  EXPECT_NE(text.find("; keep me"), std::string::npos);
  EXPECT_NE(text.find("Tempo=90"), std::string::npos);
}

TEST_F(AppTest, AnUnwritableSettingsFileIsReportedTwiceAndShutDownStillCompletes) {
  WriteSettings("[PENDULIX]\nTempo=100\n");
  chmod(SettingsPath().c_str(), 0444);
  Start();
  Quit();
  const std::string expected = "Unable to write to " + SettingsPath() + ".";
  EXPECT_EQ(vcl_testing::MessageBoxTexts(), (std::vector<std::string>{expected, expected}));
  EXPECT_FALSE(device->IsOpen()) << "the device is closed all the same";
  EXPECT_EQ(SettingsText(), "[PENDULIX]\nTempo=100\n");
}

TEST_F(AppTest, ADeviceThatDoesNotExistLeavesTheLampsFlashingAndIsWrittenBack) {
  WriteSettings("[MIDI]\nDevice=7\n");
  Start();
  RunBeatUntil(T + 1100);
  EXPECT_EQ(device->Count(), 0u);
  EXPECT_FALSE(FMain->MOInterface->FHandle);
  Quit();
  const auto lines = SettingsLines();
  // The 7 is written back as it was read, not replaced by the default -1, though no device was
  // opened for it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MIDI/Device=7"), lines.end());
}

TEST_F(AppTest, ShutDownWhilePausedWritesEveryKeyAndOnlyStopsTheNoteLeftOn) {
  Start();
  Inside().TogglePause();  // right after the accented beat: its note still on
  const std::size_t sent = device->Count();
  Quit();
  const auto messages = device->Messages();
  ASSERT_EQ(messages.size(), sent + 1) << "the closing device stops the note, nothing else";
  EXPECT_EQ(messages.back().message, 0x002589u);
  EXPECT_EQ(SettingsLines().size(), 8u);
  EXPECT_FALSE(device->IsOpen());
}

TEST_F(AppTest, ShutDownWhileTheBeatThreadWaitsForItsLampUpdateDoesNotHang) {
  Start(T + 31);
  clock->ReleaseHold();  // the next pass, at T+131, sends a lamp update nobody serves yet
  // This sleeps in real time, since the fake clock does not run the threads: the beat thread gets
  // 20 ms to reach its lamp update. Quit must then end a thread that is waiting for the main one;
  // if each waited for the other, the test would hang.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Quit();
  EXPECT_EQ(SettingsLines().size(), 8u);
}

}  // namespace
