// SPDX-License-Identifier: GPL-3.0-or-later
// The real Pendulix executable and what may be at its settings path: things that are no
// settings file (the window still comes, with the defaults, and OFF still ends it), a second
// copy of the program ending at the same moment as the first, journals that are none, another
// user's link, a file at the size limit, a file with an ACL, and a file in UTF-16.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/NoSettingsFiles.h"
#include "support/PendulixE2e.h"

namespace {

class PendulixSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop.Running()) << "Xvfb did not start"; }

  // The visible windows of the program's size: its main windows, not its message windows.
  std::vector<std::string> MainWindows() const {
    std::vector<std::string> windows;
    std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
    for (std::string id; found >> id;)
      if (const auto geometry = desktop.Geometry(id); geometry && geometry->width == kWidth) windows.push_back(id);
    return windows;
  }

  // Waits for a message window of `program`, closes it with Enter and waits until it has gone.
  void AnswerMessageWindow(PendulixApp& program) {
    std::optional<std::string> box;
    const auto end = Clock::now() + kPatience;
    while (!box && Clock::now() < end) {
      std::istringstream found(desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}));
      for (std::string id; found >> id;)
        if (const auto geometry = desktop.Geometry(id); geometry && geometry->width != kWidth) box = id;
      if (!box) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(box) << "no message window; the program said: " << program.Process().Errors();
    std::this_thread::sleep_for(200ms);  // mapped, then drawn and ready for keys
    program.Key("Return");
    const auto gone = Clock::now() + kPatience;
    while (desktop.Xdotool({"search", "--onlyvisible", "--name", "^pendulix$"}).find(*box) != std::string::npos &&
           Clock::now() < gone)
      std::this_thread::sleep_for(20ms);
  }

  XvfbDesktop desktop;
  PendulixApp app{desktop, E2E_PENDULIX};
};

// Before, each of these kept the window away: an open that never returned (the FIFO), memory
// filled until an allocation failed (the endless device), half a minute of reading (the big
// file); and nothing could end the program.
TEST_F(PendulixSettingsFileTest, WhatIsNoSettingsFileGivesTheDefaultsAndOffStillEndsTheProgram) {
  const std::vector<pendulix_tests::NoSettingsFile> cases = pendulix_tests::NoSettingsFiles("[POSITION]\nLeft=10\nTop=10\n");
  for (const pendulix_tests::NoSettingsFile& c : cases) {
    SCOPED_TRACE(c.name);
    PendulixApp run{desktop, E2E_PENDULIX};
    c.make(run.SettingsPath());
    struct stat before {};
    ASSERT_EQ(lstat(run.SettingsPath().c_str(), &before), 0);

    const auto start = Clock::now();
    run.Start();
    const auto window = run.WaitForWindow(kPatience);
    ASSERT_TRUE(window) << "no window; the program said: " << run.Process().Errors();
    RecordProperty(std::string("window_ms_") + std::to_string(&c - cases.data()),
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    EXPECT_EQ(run.Left(), kCentredLeft) << "not the default place";
    EXPECT_EQ(run.Top(), kCentredTop);

    // Both writes at the end fail as for a read-only file: two messages.
    run.Click(kOffClick.x, kOffClick.y);
    AnswerMessageWindow(run);
    AnswerMessageWindow(run);
    const auto status = run.Process().WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << "ended by signal " << status->code;

    struct stat after {};
    ASSERT_EQ(lstat(run.SettingsPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    for (const char* beside : {".lock", ".journal"})
      EXPECT_NE(access((run.SettingsPath() + beside).c_str(), F_OK), 0) << beside << " left behind";
  }
}

// Each copy writes its eight keys at its end, one at a time; ending together, they take turns,
// so the file holds one copy's whole set, not a mix of both. (How the turns keep the keys of
// two writers apart is shown with writers slowed down, in profile_write_batch_test.)
TEST_F(PendulixSettingsFileTest, TwoCopiesEndingTogetherLeaveOneCopysWholeSet) {
  const auto settings = [](int left, int tempo, int beats, int minor, int major, int velocity) {
    return std::vector<e2e::Setting>{
        {"POSITION", "Left", std::to_string(left)}, {"POSITION", "Top", std::to_string(left)},
        {"PENDULIX", "Tempo", std::to_string(tempo)}, {"PENDULIX", "Beats", std::to_string(beats)},
        {"MIDI", "Device", "-1"},                      {"MIDI", "MinorTick", std::to_string(minor)},
        {"MIDI", "MajorTick", std::to_string(major)},  {"MIDI", "Velocity", std::to_string(velocity)}};
  };
  const auto text = [](const std::vector<e2e::Setting>& all) {
    std::string written, section;
    for (const auto& s : all) {
      if (s.section != section) written += "[" + (section = s.section) + "]\n";
      written += s.key + "=" + s.value + "\n";
    }
    return written;
  };
  const auto first = settings(100, 100, 3, 40, 41, 100);
  const auto second = settings(300, 200, 5, 50, 51, 90);

  // Each copy reads its own set at its start.
  app.WriteSettings(text(first));
  app.Start();
  ASSERT_TRUE(app.WaitForWindow(kPatience)) << app.Process().Errors();
  app.WriteSettings(text(second));
  auto environment = desktop.Environment();
  environment["SDL_AUDIODRIVER"] = "dummy";
  environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
  e2e::ChildProcess other({app.Executable()}, environment, app.FilePath("out2"), app.FilePath("err2"));
  const auto end = Clock::now() + kPatience;
  while (MainWindows().size() < 2 && Clock::now() < end) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(MainWindows().size(), 2u) << other.Errors();

  std::this_thread::sleep_for(500ms);  // both placed and beating

  app.Process().Signal(SIGTERM);
  other.Signal(SIGTERM);
  for (e2e::ChildProcess* process : {&app.Process(), &other}) {
    const auto status = process->WaitForExit(kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 0) << process->Errors();
  }
  const auto left = e2e::ParseSettings(app.Settings());
  EXPECT_TRUE(left == first || left == second) << app.Settings();
  EXPECT_NE(access((app.SettingsPath() + ".lock").c_str(), F_OK), 0) << "the lock file stays";
}

// Runs a copy to its first window and ends it with SIGTERM; what it wrote on stderr.
std::string RunAndEnd(PendulixApp& run) {
  run.Start();
  EXPECT_TRUE(run.WaitForWindow(kPatience)) << "no window; the program said: " << run.Process().Errors();
  run.Process().Signal(SIGTERM);
  const auto status = run.Process().WaitForExit(kPatience);
  EXPECT_TRUE(status && status->exited && status->code == 0) << run.Process().Errors();
  return run.Process().Errors();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A journal beside the settings file that is no record of a write of the file's own: garbage of
// the user's, and, with root running a copy in another user's folder, that user's link to a file
// only root may read. The file is read as it is, written back with all it held, and nothing of
// the other file reaches it.
TEST_F(PendulixSettingsFileTest, AJournalThatIsNoRecordOfAWriteIsPassedOver) {
  const std::string settings = "; my settings\n[PENDULIX]\nTempo=99\n\n[OTHER PROGRAM]\nKept=yes\n";
  {
    PendulixApp run{desktop, E2E_PENDULIX};
    run.WriteSettings(settings);
    WriteFile(run.SettingsPath() + ".journal", "[PENDULIX]\nTempo=33\ngarbage\n");
    EXPECT_EQ(RunAndEnd(run), "");
    const std::string after = run.Settings();
    EXPECT_TRUE(after.starts_with("; my settings\n[PENDULIX]\nTempo=99\n")) << after;
    EXPECT_EQ(e2e::SettingValue(after, "OTHER PROGRAM", "Kept"), "yes") << after;
    EXPECT_NE(access((run.SettingsPath() + ".journal").c_str(), F_OK), 0) << "the garbage stays";
  }
  if (geteuid() != 0) return;  // the rest is root's
  constexpr uid_t kNobody = 65534;
  TempFolder secretPlace;
  const std::string secret = secretPlace.Path("secret");
  WriteFile(secret, "[PENDULIX]\nTempo=77\n[SECRET]\nPassword=hunter2\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  PendulixApp run{desktop, E2E_PENDULIX};
  run.WriteSettings(settings);
  ASSERT_EQ(chown(FolderOf(run.SettingsPath()).c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(run.SettingsPath().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(symlink(secret.c_str(), (run.SettingsPath() + ".journal").c_str()), 0);
  ASSERT_EQ(lchown((run.SettingsPath() + ".journal").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(RunAndEnd(run), "");
  const std::string after = run.Settings();
  EXPECT_EQ(after.find("hunter2"), std::string::npos) << after;
  EXPECT_EQ(e2e::SettingValue(after, "PENDULIX", "Tempo"), "99") << after;
  EXPECT_EQ(ReadFile(secret), "[PENDULIX]\nTempo=77\n[SECRET]\nPassword=hunter2\n");
}

// Root runs a copy whose settings path is another user's link to a file of root's: it neither
// reads nor writes through it, and says so.
TEST_F(PendulixSettingsFileTest, RootFollowsNoLinkOfAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make another user's link";
  constexpr uid_t kNobody = 65534;
  TempFolder elsewhere;
  const std::string passwd = elsewhere.Path("passwd");
  const std::string passwdText = "root:x:0:0:root:/root:/bin/bash\n[PENDULIX]\nTempo=60\n";
  WriteFile(passwd, passwdText);
  PendulixApp run{desktop, E2E_PENDULIX};
  ASSERT_EQ(chown(FolderOf(run.SettingsPath()).c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(symlink(passwd.c_str(), run.SettingsPath().c_str()), 0);
  ASSERT_EQ(lchown(run.SettingsPath().c_str(), kNobody, kNobody), 0);
  const std::string message = "pendulix: Unable to write to " + run.SettingsPath() + ".\n";
  EXPECT_EQ(RunAndEnd(run), message + message);
  EXPECT_EQ(run.Left(), kCentredLeft) << "read through the link";
  EXPECT_EQ(ReadFile(passwd), passwdText);
}

// A file just under the 1 MB that is read: the write that would take it past is not made, so the
// next start still finds its settings.
TEST_F(PendulixSettingsFileTest, AFileNearTheSizeLimitIsNeverWrittenPastIt) {
  const std::string head = "[POSITION]\nLeft=100\nTop=100\n[PENDULIX]\nTempo=90\n;";
  // 5 bytes short: the place is written back as it was, but "Beats=4" does not fit.
  const std::string settings = head + std::string((1 << 20) - 5 - head.size() - 1, '-') + "\n";
  ASSERT_EQ(settings.size(), (1u << 20) - 5);
  PendulixApp run{desktop, E2E_PENDULIX};
  run.WriteSettings(settings);
  EXPECT_EQ(RunAndEnd(run), "pendulix: Unable to write to " + run.SettingsPath() + ".\n");
  EXPECT_EQ(run.Settings(), settings);
  EXPECT_EQ(run.Left(), 100) << "the settings were not read";
}

// The user's extended attributes and the file's ACL stay with it, and its group gains nothing.
TEST_F(PendulixSettingsFileTest, TheFilesAclAndExtendedAttributesStay) {
  PendulixApp run{desktop, E2E_PENDULIX};
  run.WriteSettings("[PENDULIX]\nTempo=90\n");
  const std::string path = run.SettingsPath();
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  if (setxattr(path.c_str(), "user.origin", "mine", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::r-- as setfacl leaves them.
  const std::uint32_t acl[] = {2,          0x01 | (6u << 16), 0xFFFFFFFF, 0x02 | (6u << 16), 65534,
                               0x04 | (4u << 16), 0xFFFFFFFF, 0x10 | (6u << 16), 0xFFFFFFFF, 0x20 | (4u << 16),
                               0xFFFFFFFF};
  ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0) << "no ACLs here";
  EXPECT_EQ(RunAndEnd(run), "");
  EXPECT_EQ(e2e::SettingValue(run.Settings(), "POSITION", "Left"), std::to_string(kCentredLeft));
  std::uint32_t kept[16] = {};
  ASSERT_EQ(getxattr(path.c_str(), "system.posix_acl_access", kept, sizeof kept), static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(kept, acl, sizeof acl), 0) << "the ACL changed";
  char origin[8] = {};
  EXPECT_EQ(getxattr(path.c_str(), "user.origin", origin, sizeof origin), 4);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
}

// A file that Windows' profile functions keep in Unicode: UTF-16LE after its byte-order mark.
TEST_F(PendulixSettingsFileTest, AFileInUtf16IsReadAndWrittenBackInUtf16) {
  const auto utf16le = [](std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
  };
  const std::u16string head = u"\uFEFF; r\u00E9glages \U0001F3B5\r\n[POSITION]\r\nLeft=100\r\nTop=120\r\n[PENDULIX]\r\n";
  const std::u16string tail = u"\r\nBeats=3\r\n\r\n[OTHER PROGRAM]\r\nKept=yes\r\n";
  PendulixApp run{desktop, E2E_PENDULIX};
  run.WriteSettings(utf16le(head + u"Tempo=90" + tail));
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(kPatience)) << "no window; the program said: " << run.Process().Errors();
  EXPECT_EQ(run.Left(), 100) << "the settings were not read";
  EXPECT_EQ(run.Top(), 120);

  run.Key("Up");  // in the tempo box, which has the focus
  std::this_thread::sleep_for(300ms);
  run.Process().Signal(SIGTERM);
  const auto status = run.Process().WaitForExit(kPatience);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(status->exited && status->code == 0) << run.Process().Errors();
  EXPECT_EQ(run.Process().Errors(), "");
  EXPECT_EQ(run.Settings(), utf16le(head + u"Tempo=91" + tail +
                                    u"\r\n[MIDI]\r\nDevice=-1\r\nMinorTick=33\r\nMajorTick=37\r\nVelocity=127\r\n"));
}

}  // namespace
