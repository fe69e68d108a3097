// SPDX-License-Identifier: GPL-3.0-or-later
// Where the profile file beside a program is kept: beside a copy in a folder of its own; for an
// installed copy, the one that its installation marked, in each user's own configuration folder,
// starting from the site's defaults. Each case runs a small program (profile_probe) from a
// folder of the test's making.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

struct Outcome {
  std::string output;  // without its line end
  int status = -1;
};

class ProfileStoreTest : public ::testing::Test {
 protected:
  ProfileStoreTest() {
    std::filesystem::create_directories(Program());
    std::filesystem::copy_file(PROFILE_PROBE, Program() + "/probe");
    // Others may look in, for the runs as nobody.
    std::filesystem::permissions(temp.Path(), std::filesystem::perms::all);
    std::filesystem::create_directories(SiteFolder());
  }

  // As cmake --install lays a program out: PREFIX/bin/probe, and PREFIX/share/probe/installed.
  std::string Program() const { return temp.Path("prefix/bin"); }
  void MarkInstalled() const {
    std::filesystem::create_directories(temp.Path("prefix/share/probe"));
    WriteFile(temp.Path("prefix/share/probe/installed"), "installed\n");
  }
  std::string Beside() const { return Program() + "/probe.ini"; }
  std::string ConfigHome() const { return temp.Path("config"); }
  std::string UsersFile() const { return ConfigHome() + "/probe/probe.ini"; }
  std::string SiteFolder() const { return temp.Path("site"); }
  std::string SiteFile() const { return SiteFolder() + "/probe/probe.ini"; }
  void WriteSiteFile(const std::string& text) const {
    std::filesystem::create_directories(SiteFolder() + "/probe");
    WriteFile(SiteFile(), text);
  }

  // Runs the probe with XDG_CONFIG_HOME, XDG_CONFIG_DIRS and HOME of the test's, changed by
  // `environment` (an empty value removes the variable); as nobody when asked, or as a user
  // without an entry in the user database; in `workingFolder` when one is given.
  enum class As { Tester, Nobody, UserWithoutEntry };
  Outcome Probe(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {},
                As user = As::Tester, const std::string& workingFolder = {}) const {
    environment.try_emplace("XDG_CONFIG_HOME", ConfigHome());
    environment.try_emplace("XDG_CONFIG_DIRS", SiteFolder());
    environment.try_emplace("HOME", temp.Path("home"));
    std::vector<std::string> argv;
    if (user == As::Nobody) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    if (user == As::UserWithoutEntry) argv = {"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
    if (!workingFolder.empty()) argv.insert(argv.end(), {"env", "-C", workingFolder});
    argv.push_back(Program() + "/probe");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Outcome outcome;
    outcome.output = e2e::RunTool(argv, environment, &outcome.status);
    if (!outcome.output.empty() && outcome.output.back() == '\n') outcome.output.pop_back();
    return outcome;
  }

  std::string Read(const std::string& key) const { return Probe({"read", "PENDULIX", key}).output; }
  int Write(const std::string& key, const std::string& value) const {
    return Probe({"write", "PENDULIX", key, value}).status;
  }

  TempFolder temp;
};

TEST_F(ProfileStoreTest, ACopyInAFolderOfItsOwnKeepsTheFileBesideItself) {
  EXPECT_EQ(Probe({"store"}).output, Beside());
  WriteSiteFile("[PENDULIX]\nTempo=100\n");
  EXPECT_EQ(Read("Tempo"), "<missing>") << "the site's defaults are for installed copies";
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(ReadFile(Beside()), "[PENDULIX]\nTempo=90\n");
  EXPECT_FALSE(std::filesystem::exists(ConfigHome())) << "nothing is made in the user's folder";

  // Where its user cannot write, it stays there all the same: the write fails.
  if (geteuid() != 0) return;  // run as nobody by root
  std::filesystem::permissions(Program(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                              std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  EXPECT_EQ(Probe({"store"}, {}, As::Nobody).output, Beside());
  EXPECT_EQ(Probe({"write", "PENDULIX", "Tempo", "80"}, {}, As::Nobody).status, 1);
  EXPECT_FALSE(std::filesystem::exists(ConfigHome()));
}

// Whoever runs it, root included, and whether or not its folder can be written.
TEST_F(ProfileStoreTest, AnInstalledCopyKeepsTheUsersFileInTheirConfigurationFolder) {
  MarkInstalled();
  WriteFile(Beside(), "[PENDULIX]\nTempo=200\n");  // left by an older version, or by a user
  EXPECT_EQ(Probe({"store"}).output, UsersFile());
  EXPECT_EQ(Read("Tempo"), "<missing>") << "the file beside the program is not read";
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(Write("Beats", "3"), 0);
  EXPECT_EQ(ReadFile(UsersFile()), "[PENDULIX]\nTempo=90\nBeats=3\n");
  EXPECT_EQ(Read("Tempo"), "90");
  EXPECT_EQ(ReadFile(Beside()), "[PENDULIX]\nTempo=200\n");
  struct stat folder {};
  ASSERT_EQ(stat((ConfigHome() + "/probe").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u) << "made private to the user";
}

TEST_F(ProfileStoreTest, TheSitesDefaultsGiveTheStartingValuesUntilTheUsersOwnFileExists) {
  MarkInstalled();
  const std::string site = "; the site's defaults\n[PENDULIX]\nTempo=100\nBeats=3\n\n[OTHER]\nKept=1\n";
  WriteSiteFile(site);
  EXPECT_EQ(Probe({"site"}).output, SiteFile());
  EXPECT_EQ(Read("Tempo"), "100");
  EXPECT_FALSE(std::filesystem::exists(UsersFile())) << "reading makes nothing";

  EXPECT_EQ(Write("Beats", "5"), 0);
  EXPECT_EQ(ReadFile(UsersFile()), "; the site's defaults\n[PENDULIX]\nTempo=100\nBeats=5\n\n[OTHER]\nKept=1\n");
  // From now on the user's file alone counts.
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(Read("Tempo"), "90");
  EXPECT_EQ(ReadFile(SiteFile()), site);
}

// The first folder of $XDG_CONFIG_DIRS that has the file wins; relative folders do not count.
TEST_F(ProfileStoreTest, TheSitesDefaultsComeFromTheFirstConfigurationFolderThatHasThem) {
  MarkInstalled();
  WriteSiteFile("[PENDULIX]\nTempo=100\n");
  const std::string other = temp.Path("other");
  std::filesystem::create_directories(other + "/probe");
  WriteFile(other + "/probe/probe.ini", "[PENDULIX]\nTempo=110\n");
  struct Case {
    std::string dirs;
    std::string tempo;
  };
  const Case cases[] = {
      {temp.Path("none") + ":" + other + ":" + SiteFolder(), "110"},
      {SiteFolder() + ":" + other, "100"},
      {"relative/folder:" + other, "110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_CONFIG_DIRS=" + c.dirs);
    EXPECT_EQ(Probe({"read", "PENDULIX", "Tempo"}, {{"XDG_CONFIG_DIRS", c.dirs}}).output, c.tempo);
  }
}

// A site file that cannot be read, or is no settings file, gives the defaults; the user's own
// file is written all the same, from nothing.
TEST_F(ProfileStoreTest, ASiteFileThatCannotBeReadNeverStopsTheUsersOwnFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the probe as nobody";
  MarkInstalled();
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"unreadable",
       [&] {
         WriteSiteFile("[PENDULIX]\nTempo=100\n");
         ASSERT_EQ(chmod(SiteFile().c_str(), 0600), 0);
       }},
      {"a folder", [&] { std::filesystem::create_directories(SiteFile()); }},
      {"UTF-16 with a byte left over",
       [&] {
         std::string bytes = "\xFF\xFE";
         for (const char c : std::string("[PENDULIX]\nTempo=100\n")) bytes += {c, '\0'};
         WriteSiteFile(bytes + "x");
       }},
      {"a FIFO",
       [&] {
         std::filesystem::create_directories(SiteFolder() + "/probe");
         ASSERT_EQ(mkfifo(SiteFile().c_str(), 0644), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(SiteFolder() + "/probe");
    std::filesystem::remove_all(ConfigHome());
    c.make();
    // nobody cannot read what root keeps to itself; its configuration folder is the test's.
    std::filesystem::create_directories(ConfigHome());
    ASSERT_EQ(chown(ConfigHome().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Probe({"read", "PENDULIX", "Tempo"}, {}, As::Nobody).output, "<missing>");
    EXPECT_EQ(Probe({"write", "PENDULIX", "Tempo", "90"}, {}, As::Nobody).status, 0);
    EXPECT_EQ(ReadFile(UsersFile()), "[PENDULIX]\nTempo=90\n");
  }
}

TEST_F(ProfileStoreTest, TheUsersConfigurationFolderIsXdgConfigHomeOrDotConfigInTheirHome) {
  MarkInstalled();
  const std::string home = temp.Path("home");
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr) << "the tester has no entry in the user database";
  const std::string entrysHome = entry->pw_dir;
  // Relative folders are ignored, as the XDG base directory rules say of $XDG_CONFIG_HOME: the
  // file would move with the working folder. Then the user database's home counts.
  struct Case {
    std::string xdgConfigHome;
    std::string home;
    std::string store;
  };
  const Case cases[] = {
      {"/somewhere/else", home, "/somewhere/else/probe/probe.ini"},
      {"/somewhere/else", "relative/home", "/somewhere/else/probe/probe.ini"},
      {"", home, home + "/.config/probe/probe.ini"},
      {"relative/folder", home, home + "/.config/probe/probe.ini"},
      {"", "relative/home", entrysHome + "/.config/probe/probe.ini"},
      {"relative/folder", "relative/home", entrysHome + "/.config/probe/probe.ini"},
      {"", "", entrysHome + "/.config/probe/probe.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_CONFIG_HOME=" + c.xdgConfigHome + " HOME=" + c.home);
    EXPECT_EQ(Probe({"store"}, {{"XDG_CONFIG_HOME", c.xdgConfigHome}, {"HOME", c.home}}).output, c.store);
  }
}

// Neither $HOME nor the user database gives a home that can be written (nobody's is
// /nonexistent), or the user has no entry at all: the write fails, and nothing is made in the
// working folder.
TEST_F(ProfileStoreTest, WithoutAHomeToWriteInTheWriteFailsAndNothingIsMadeInTheWorkingFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the probe as other users";
  MarkInstalled();
  const std::string working = temp.Path("working");
  std::filesystem::create_directories(working);
  std::filesystem::permissions(working, std::filesystem::perms::all);
  for (const As user : {As::Nobody, As::UserWithoutEntry}) {
    SCOPED_TRACE(user == As::Nobody ? "nobody" : "a user without an entry");
    for (const char* home : {"relative/home", ""}) {
      SCOPED_TRACE(std::string("HOME=") + home);
      const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", ""}, {"HOME", home}};
      EXPECT_EQ(Probe({"write", "PENDULIX", "Tempo", "90"}, environment, user, working).status, 1);
      EXPECT_EQ(Probe({"read", "PENDULIX", "Tempo"}, environment, user, working).output, "<missing>");
      EXPECT_TRUE(std::filesystem::is_empty(working)) << "made in the working folder";
      EXPECT_FALSE(std::filesystem::exists(Beside())) << "written beside the installed program";
    }
  }
}

}  // namespace
