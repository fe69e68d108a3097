// Where the profile file beside a program is kept: beside it while the user may write there,
// otherwise in the user's own configuration folder, which starts from the file beside the
// program. Each case runs a small program (profile_probe) from a folder of the test's making.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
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
    std::filesystem::create_directory(Program());
    std::filesystem::copy_file(PROFILE_PROBE, Program() + "/probe");
  }

  std::string Program() const { return temp.Path("program"); }
  std::string Beside() const { return Program() + "/probe.ini"; }
  std::string ConfigHome() const { return temp.Path("config"); }
  std::string UsersFile() const { return ConfigHome() + "/probe/probe.ini"; }
  // As an installed program's folder is for its users.
  void ProtectProgramFolder() const { ASSERT_EQ(chmod(Program().c_str(), 0555), 0); }

  // Runs the probe with XDG_CONFIG_HOME and HOME of the test's, changed by `environment` (an
  // empty value removes the variable).
  Outcome Probe(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {}) const {
    environment.try_emplace("XDG_CONFIG_HOME", ConfigHome());
    environment.try_emplace("HOME", temp.Path("home"));
    std::vector<std::string> argv{Program() + "/probe"};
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

TEST_F(ProfileStoreTest, AProgramInAFolderItsUserCanWriteKeepsTheFileBesideItself) {
  EXPECT_EQ(Probe({"store"}).output, Beside());
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(ReadFile(Beside()), "[PENDULIX]\nTempo=90\n");
  EXPECT_FALSE(std::filesystem::exists(ConfigHome())) << "nothing is made in the user's folder";
}

TEST_F(ProfileStoreTest, AnInstalledProgramKeepsTheUsersFileInTheirConfigurationFolder) {
  ProtectProgramFolder();
  EXPECT_EQ(Probe({"store"}).output, UsersFile());
  EXPECT_EQ(Read("Tempo"), "<missing>");
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(Write("Beats", "3"), 0);
  EXPECT_EQ(ReadFile(UsersFile()), "[PENDULIX]\nTempo=90\nBeats=3\n");
  EXPECT_EQ(Read("Tempo"), "90");
  EXPECT_FALSE(std::filesystem::exists(Beside()));
  struct stat folder {};
  ASSERT_EQ(stat((ConfigHome() + "/probe").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u) << "made private to the user";
}

TEST_F(ProfileStoreTest, TheFileBesideAnInstalledProgramGivesTheStartingValuesUntilTheUsersOwnExists) {
  const std::string site = "; the site's defaults\n[PENDULIX]\nTempo=100\nBeats=3\n\n[OTHER]\nKept=1\n";
  WriteFile(Beside(), site);
  ASSERT_EQ(chmod(Beside().c_str(), 0444), 0);
  ProtectProgramFolder();
  EXPECT_EQ(Read("Tempo"), "100");
  EXPECT_FALSE(std::filesystem::exists(UsersFile())) << "reading makes nothing";

  EXPECT_EQ(Write("Beats", "5"), 0);
  EXPECT_EQ(ReadFile(UsersFile()), "; the site's defaults\n[PENDULIX]\nTempo=100\nBeats=5\n\n[OTHER]\nKept=1\n");
  EXPECT_EQ(ReadFile(Beside()), site);
  // From now on the user's file alone counts.
  EXPECT_EQ(Write("Tempo", "90"), 0);
  EXPECT_EQ(Read("Tempo"), "90");
  EXPECT_EQ(ReadFile(Beside()), site);
}

TEST_F(ProfileStoreTest, AFileBesideTheProgramThatTheUserMayWriteStaysThere) {
  WriteFile(Beside(), "[PENDULIX]\nTempo=100\n");
  ProtectProgramFolder();
  EXPECT_EQ(Probe({"store"}).output, Beside());
  // It is replaced through a new file beside it, which the folder does not allow.
  EXPECT_EQ(Write("Tempo", "90"), 1);
  EXPECT_FALSE(std::filesystem::exists(ConfigHome()));
}

TEST_F(ProfileStoreTest, TheUsersConfigurationFolderIsXdgConfigHomeOrDotConfigInTheirHome) {
  ProtectProgramFolder();
  const std::string home = temp.Path("home");
  struct Case {
    std::string xdgConfigHome;
    std::string store;
  };
  const Case cases[] = {
      {"/somewhere/else", "/somewhere/else/probe/probe.ini"},
      {"", home + "/.config/probe/probe.ini"},
      {"relative/folder", home + "/.config/probe/probe.ini"},  // ignored, as the XDG base directory rules say
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_CONFIG_HOME=" + c.xdgConfigHome);
    EXPECT_EQ(Probe({"store"}, {{"XDG_CONFIG_HOME", c.xdgConfigHome}}).output, c.store);
  }
}

}  // namespace
