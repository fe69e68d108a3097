// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's desktop icon in each size that desktops ask for, as PNG files with their
// transparency, and scalable, in the layout of the hicolor icon theme.
//
//   make_desktop_icons FOLDER    writes FOLDER/NxN/apps/pendulix.png for each size and
//                                FOLDER/scalable/apps/pendulix.svg
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DesktopIconArt.h"
#include "PngWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const skin::DesktopIcon& icon : skin::DrawDesktopIcons()) {
    const std::string size = std::to_string(icon.size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / (size + "x" + size) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string file = (folder / "pendulix.png").string();
    if (!pendulix_tools::WritePngWithAlpha(file, icon.size, icon.size, icon.pixels)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
      return 1;
    }
  }
  const std::filesystem::path scalable = std::filesystem::path(argv[1]) / "scalable" / "apps";
  std::error_code error;
  std::filesystem::create_directories(scalable, error);
  const std::string file = (scalable / "pendulix.svg").string();
  std::ofstream svg(file, std::ios::trunc);
  svg << skin::DrawScalableDesktopIcon();
  svg.close();
  if (!svg) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
    return 1;
  }
  return 0;
}
