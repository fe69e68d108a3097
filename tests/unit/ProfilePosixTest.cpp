// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions on the POSIX file system: modes that refuse a write, a full disk, what is
// at the path in place of a settings file (FIFOs, devices), the owner, group, mode, hard links,
// extended attributes and ACL of a file written back, links and whose they are, journals of
// another user's making, and what killed writers leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/Profile.h"
#include "support/ChildRun.h"
#include "support/NoSettingsFiles.h"
#include "support/ProfileFunctions.h"
#include "support/TempFolder.h"

namespace {

using pendulix_tests::Journal;
using pendulix_tests::kMissing;
using pendulix_tests::Read;
using pendulix_tests::Write;

TEST(ProfileWrite, KeepsTheFilesPermissionsAndFollowsALink) {
  TempFolder folder;
  const std::string target = folder.Path("real.ini");
  const std::string link = folder.Path("link.ini");
  WriteFile(target, "[S]\nK=1\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  ASSERT_TRUE(Write(link, "S", "K", "2"));

  struct stat status {};
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile(target), "[S]\nK=2\n");
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A file or a folder that its mode makes read-only fails the write, and leaves the old file as
// it was and no temporary file behind.
TEST(ProfileWrite, AReadOnlyFileOrFolderFailsTheWriteAndLeavesTheOldFileUntouched) {
  pendulix_tests::ExpectEachWriteFailsCleanly({
      {"read-only file",
       [](TempFolder& f) {
         chmod(f.Path("s.ini").c_str(), 0444);
         return f.Path("s.ini");
       }},
      {"read-only folder",
       [](TempFolder& f) {
         chmod(f.Path().c_str(), 0555);
         return f.Path("s.ini");
       }},
  });
}

// Replaced, or written in place because a hard link shares it.
TEST(ProfileWrite, FullDiskLeavesTheOldFileUntouched) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    const std::string before = "[S]\nK=1\n";
    WriteFile(file, before);
    if (linked) {
      ASSERT_EQ(link(file.c_str(), folder.Path("link.ini").c_str()), 0);
    }
    const auto namesBefore = folder.Names();

    // A file-size limit makes a write fail part way, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Write(file, "S", "K", std::string(1000, '9').c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(Read(file, "S", "K"), "1");
    EXPECT_EQ(folder.Names(), namesBefore);
  }
}

// What may be at the path in place of a settings file. None of it is read (a FIFO or a device
// would block the open or never end; a huge file would cost time and memory for nothing) or
// written, and nothing is made beside it.
TEST(ProfileFiles, WhatIsNoSettingsFileReadsAsMissingAndCannotBeWritten) {
  const std::string settings = "[S]\nK=1\n";
  std::vector<pendulix_tests::NoSettingsFile> cases = pendulix_tests::NoSettingsFiles(settings);
  cases.push_back({"a file one byte over 1 MB", [&](const std::string& path) {
                     pendulix_tests::WriteSparseFile(path, settings, (1 << 20) + 1);
                   }});
  alarm(60);  // a blocked open ends the test program
  for (const pendulix_tests::NoSettingsFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.Path("s.ini");
    c.make(path);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    EXPECT_EQ(Read(path, "S", "K"), kMissing);
    EXPECT_FALSE(Write(path, "S", "K", "2"));

    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
  }
  alarm(0);
  EXPECT_NE(access("/dev/zero.lock", F_OK), 0) << "made a lock file beside the device";

  // Up to 1 MB is a settings file.
  TempFolder folder;
  const std::string path = folder.Path("s.ini");
  pendulix_tests::WriteSparseFile(path, settings, 1 << 20);
  EXPECT_EQ(Read(path, "S", "K"), "1");
}

// As when the program is run once with sudo: root writes the file back with its owner, group
// and permissions, so that its user can go on writing it; a file that root makes is the
// folder owner's.
TEST(ProfileOwnership, RootWritingAnotherUsersFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  TempFolder folder;
  ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
  const std::string made = folder.Path("made.ini");
  ASSERT_TRUE(Write(made, "S", "K", "1"));
  struct stat madeStatus {};
  ASSERT_EQ(stat(made.c_str(), &madeStatus), 0);
  EXPECT_EQ(madeStatus.st_uid, kNobody);
  EXPECT_EQ(madeStatus.st_gid, kNobody);

  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(RunInChild([&] { return BecomeNobody() && Write(file, "S", "K", "3") ? 0 : 1; }), 0)
      << "its user can no longer write it";
  EXPECT_EQ(ReadFile(file), "[S]\nK=3\n");
}

// A shared file of another owner that the writer may write through its group: a replacement
// would be the writer's own, so the file is written in place and stays whose it was.
TEST(ProfileOwnership, AFileTheWriterCannotGiveAwayIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to write as another user";
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "; shared\n[S]\nK=1\n");
  ASSERT_EQ(chown(file.c_str(), 0, kNobody), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  EXPECT_EQ(RunInChild([&] { return BecomeNobody() && Write(file, "S", "K", "22") ? 0 : 1; }), 0);

  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(file), "; shared\n[S]\nK=22\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

TEST(ProfileOwnership, HardLinksGoOnSharingTheFile) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  const std::string other = folder.Path("other.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);

  ASSERT_TRUE(Write(file, "S", "K", "2"));
  ASSERT_TRUE(Write(other, "S", "L", "3"));

  EXPECT_EQ(ReadFile(file), "[S]\nK=2\nL=3\n");
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"other.ini", "s.ini"}));
}

// A link at the journal's name is no record of the writer's own, whatever it leads to: it is
// passed over, and the next write leaves it behind no more.
TEST(ProfileJournal, ALinkToARecordIsPassedOver) {
  pendulix_tests::ExpectEachPassedOverAsNoJournal(
      {{"a link to a record",
        [](TempFolder& folder, const std::string& journal) {
          WriteFile(folder.Path("elsewhere"), Journal("[S]\nK=secret\n"));
          ASSERT_EQ(symlink(folder.Path("elsewhere").c_str(), journal.c_str()), 0);
        }}},
      {"elsewhere"});
}

// A complete record that another user left beside root's file is not root's to take: it could
// hold anything that user wants in the file.
TEST(ProfileJournal, ARecordOfAnotherUsersMakingIsPassedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file another user's";
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  WriteFile(file + ".journal", Journal("[S]\nK=planted\n"));
  ASSERT_EQ(chown((file + ".journal").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Read(file, "S", "K"), "1");
  // The file's owner made it: it is theirs to take.
  ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Read(file, "S", "K"), "planted");
}

// A folder at the journal's name cannot be cleared away: the write fails before it changes
// anything, whether it would replace the file or write it in place (a hard link shares it).
TEST(ProfileJournal, AFolderAtTheJournalsNameFailsTheWriteCleanly) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    TempFolder folder;
    const std::string file = folder.Path("s.ini");
    WriteFile(file, "[S]\nK=1\n");
    if (linked) {
      ASSERT_EQ(link(file.c_str(), folder.Path("link.ini").c_str()), 0);
    }
    ASSERT_EQ(mkdir((file + ".journal").c_str(), 0755), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const auto namesBefore = folder.Names();

    EXPECT_FALSE(Write(file, "S", "K", "2"));

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(file), "[S]\nK=1\n");
    EXPECT_EQ(folder.Names(), namesBefore);
  }
}

// An ACL and the user's own extended attributes stay with the file: it is written in place.
// (A new file would have neither, and its group would gain the ACL mask's write permission.)
TEST(ProfileOwnership, ExtendedAttributesAndTheAclStayWithTheFile) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  if (setxattr(file.c_str(), "user.origin", "mine", 4, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::r-- in the kernel's binary form.
  const std::uint32_t acl[] = {2,
                               0x01 | (6u << 16), 0xFFFFFFFF,
                               0x02 | (6u << 16), kNobody,
                               0x04 | (4u << 16), 0xFFFFFFFF,
                               0x10 | (6u << 16), 0xFFFFFFFF,
                               0x20 | (4u << 16), 0xFFFFFFFF};
  ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0) << "no ACLs here";
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ASSERT_EQ(before.st_mode & 07777, 0664u) << "the group's bits show the ACL's mask";

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  char origin[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", origin, sizeof origin), 4);
  EXPECT_STREQ(origin, "mine");
  std::uint32_t kept[16] = {};
  ASSERT_EQ(getxattr(file.c_str(), "system.posix_acl_access", kept, sizeof kept), static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(kept, acl, sizeof acl), 0);
  EXPECT_EQ(ReadFile(file), "[S]\nK=2\n");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.ini"});
}

// A settings path that is a link, even one whose target is not there yet, is written through
// to its target; the link stays.
TEST(ProfileLinks, ALinkIsWrittenThroughAndKept) {
  TempFolder folder;
  ASSERT_EQ(mkdir(folder.Path("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real/s.ini", folder.Path("s.ini").c_str()), 0);
  ASSERT_EQ(symlink("s.ini", folder.Path("t.ini").c_str()), 0);

  ASSERT_TRUE(Write(folder.Path("t.ini"), "S", "K", "1"));
  ASSERT_TRUE(Write(folder.Path("s.ini"), "S", "L", "2"));

  EXPECT_EQ(ReadFile(folder.Path("real/s.ini")), "[S]\nK=1\nL=2\n");
  for (const char* link : {"s.ini", "t.ini"}) {
    struct stat status {};
    ASSERT_EQ(lstat(folder.Path(link).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
  }
}

// Root follows no link of another user's, wherever it lies: that user could lead it to any
// file, such as a copy of /etc/passwd. An ordinary user follows another's link except in a
// sticky folder open to all, where only the folder owner's links count, as the kernel's
// protected_symlinks rule has it.
TEST(ProfileLinks, ALinkThatMayNotBeFollowedIsNeitherReadNorWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make links of other users";
  constexpr uid_t kSomeoneElse = 4242;
  struct Case {
    const char* name;
    bool asNobody;
    uid_t linkOwner;
    mode_t folderMode;
    bool followed;
  };
  const Case cases[] = {
      {"root, a link of nobody's", false, kNobody, 0755, false},
      {"root, a link of its own", false, 0, 0755, true},
      {"nobody, another's link in a folder", true, kSomeoneElse, 0777, true},
      {"nobody, another's link in a sticky folder open to all", true, kSomeoneElse, 01777, false},
      {"nobody, the folder owner's link in a sticky folder", true, 0, 01777, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::string target = folder.Path("passwd");
    WriteFile(target, "root:x:0:0::/root:/bin/sh\n[S]\nK=1\n");
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    const std::string link = folder.Path("s.ini");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const auto attempt = [&] {
      const bool read = Read(link, "S", "K") == "1";
      const bool written = Write(link, "S", "K", "2");
      return (read ? 1 : 0) | (written ? 2 : 0);
    };
    const int outcome = c.asNobody ? RunInChild([&] { return BecomeNobody() ? attempt() : 100; }) : attempt();
    EXPECT_EQ(outcome, c.followed ? 3 : 0);
    EXPECT_EQ(ReadFile(target), c.followed ? "root:x:0:0::/root:/bin/sh\n[S]\nK=2\n" : "root:x:0:0::/root:/bin/sh\n[S]\nK=1\n");
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

// A writer killed between making its temporary file and the rename leaves it behind; the next
// write clears it, and only it.
TEST(ProfileLeftovers, AWriteClearsTemporaryFilesOfWritersThatAreGone) {
  TempFolder folder;
  const std::string file = folder.Path("s.ini");
  WriteFile(file, "[S]\nK=1\n");
  const pid_t gone = Spawn([] { return 0; });
  ASSERT_EQ(WaitForChild(gone), 0);
  const std::string running = std::to_string(getpid());
  for (const std::string& name : {"s.ini.tmp-" + std::to_string(gone) + "-3", "s.ini.tmp-" + running + "-99",
                                  std::string("s.ini.tmp-notes"), "t.ini.tmp-" + std::to_string(gone) + "-1"})
    WriteFile(folder.Path(name), "[S]\nK=");

  ASSERT_TRUE(Write(file, "S", "K", "2"));

  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"s.ini", "s.ini.tmp-" + running + "-99",
                                                      "s.ini.tmp-notes", "t.ini.tmp-" + std::to_string(gone) + "-1"}));
}

}  // namespace
