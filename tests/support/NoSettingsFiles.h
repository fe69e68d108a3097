// SPDX-License-Identifier: GPL-3.0-or-later
// What may stand at a settings file's path and is no settings file, for a test to make there: a
// FIFO (an open of it blocks), a link to an endless device, a folder, and a file far larger
// than a settings file may be.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace pendulix_tests {

// A file of `size` bytes that begins with `head`, the rest of it a hole.
inline void WriteSparseFile(const std::string& path, const std::string& head, off_t size) {
  WriteFile(path, head);
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

struct NoSettingsFile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

// The large file begins with `head`, so that it would give settings if it were read.
inline std::vector<NoSettingsFile> NoSettingsFiles(const std::string& head) {
  return {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
      {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }},
      {"a 200 MB file", [head](const std::string& path) { WriteSparseFile(path, head, 200 << 20); }},
  };
}

}  // namespace pendulix_tests
