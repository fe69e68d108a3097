// SPDX-License-Identifier: GPL-3.0-or-later
// The walk that follows a settings path's links: relative targets taken from the link's folder,
// ".." after a link taken from where the link led, absolute targets, dangling ones, circles, the
// most links one path may hold, and a path relative to the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "FollowedPath.h"
#include "os/Paths.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Link {
  std::string at;      // below the test's folder
  std::string target;  // as the link holds it; "@" at the start stands for the test's folder
  bool toFolder = false;
};

// `relative` below `base`, written as the platform writes paths.
std::string Below(const std::string& base, const std::string& relative) {
  std::string path = base;
  for (const std::string& name : os::ComponentsOf(relative)) path = os::JoinPath(path, name);
  return path;
}

// Makes the link, or says why the system would not.
std::string MakeLink(const TempFolder& folder, const Link& link) {
  std::string target = link.target;
  if (target.starts_with("@")) target = folder.Path() + target.substr(1);
  const fs::path targetPath = fs::path(target).make_preferred();
  std::error_code error;
  if (link.toFolder)
    fs::create_directory_symlink(targetPath, folder.Path(link.at), error);
  else
    fs::create_symlink(targetPath, folder.Path(link.at), error);
  return error ? error.message() : std::string();
}

// A folder of the test's own with real/ and real/deep/ in it, and `links`; its path without
// links, as the walk gives it.
std::optional<std::string> Lay(const TempFolder& folder, const std::vector<Link>& links, std::string& refusal) {
  fs::create_directories(folder.Path("real/deep"));
  for (const Link& link : links) {
    refusal = MakeLink(folder, link);
    if (!refusal.empty()) return std::nullopt;
  }
  const auto base = os::FollowedPath(folder.Path());
  if (!base || !fs::equivalent(*base, folder.Path())) return std::nullopt;
  return base;
}

TEST(FollowedPath, FollowsEachLinkAsTheSystemWould) {
  struct Case {
    const char* name;
    std::vector<Link> links;
    const char* path;
    std::optional<std::string> followed;  // below the test's folder
  };
  const std::vector<Case> cases = {
      {"a relative target from the link's own folder", {{"real/deep/s.ini", "../s.ini"}}, "real/deep/s.ini", "real/s.ini"},
      {"\"..\" after a linked folder, from where it led", {{"d", "real/deep", true}}, "d/../x.ini", "real/x.ini"},
      {"an absolute target, from its root", {{"s.ini", "@/real/deep/s.ini"}}, "s.ini", "real/deep/s.ini"},
      {"a chain whose last target is missing", {{"a.ini", "b.ini"}, {"b.ini", "real/gone/s.ini"}}, "a.ini",
       "real/gone/s.ini"},
      {"a path through a missing folder", {}, "gone/s.ini", "gone/s.ini"},
      {"links in a circle", {{"a.ini", "b.ini"}, {"b.ini", "a.ini"}}, "a.ini", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string refusal;
    const auto base = Lay(folder, c.links, refusal);
    if (!refusal.empty()) GTEST_SKIP() << "the system makes no link here: " << refusal;
    ASSERT_TRUE(base) << "the test's own folder was not followed to itself";

    const auto followed = os::FollowedPath(Below(*base, c.path));
    if (c.followed)
      EXPECT_EQ(followed, Below(*base, *c.followed));
    else
      EXPECT_EQ(followed, std::nullopt);
  }
}

// A chain of 40 links is what Linux follows at the most, and Windows more; 64 passes both.
TEST(FollowedPath, FollowsAsManyLinksAsTheSystemDoesAndNoMore) {
  for (const int length : {40, 64}) {
    SCOPED_TRACE(length);
    TempFolder folder;
    std::vector<Link> chain;
    for (int i = 0; i < length; ++i)
      chain.push_back({"l" + std::to_string(i), i + 1 < length ? "l" + std::to_string(i + 1) : "s.ini"});
    std::string refusal;
    const auto base = Lay(folder, chain, refusal);
    if (!refusal.empty()) GTEST_SKIP() << "the system makes no link here: " << refusal;
    ASSERT_TRUE(base);

    const auto followed = os::FollowedPath(Below(*base, "l0"));
    if (length == 40)
      EXPECT_EQ(followed, Below(*base, "s.ini"));
    else
      EXPECT_EQ(followed, std::nullopt);
  }
}

TEST(FollowedPath, ARelativePathStartsAtTheWorkingFolder) {
  TempFolder folder;
  std::string refusal;
  const auto base = Lay(folder, {}, refusal);
  ASSERT_TRUE(base) << "the test's own folder was not followed to itself";
  const fs::path working = fs::current_path();
  fs::current_path(folder.Path("real"));

  const auto followed = os::FollowedPath(os::JoinPath(os::JoinPath("deep", ".."), "s.ini"));
  fs::current_path(working);
  EXPECT_EQ(followed, Below(*base, "real/s.ini"));
}

}  // namespace
