// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the skin images and the application icon into the resource folder, and on request
// pictures of the composed window at 4x for people to look at.
//   make_skin <resource folder> [<preview folder>]
#include <cstdio>
#include <fstream>
#include <string>

#include "DibFile.h"
#include "IconArt.h"
#include "IconFile.h"
#include "PngWriter.h"
#include "SkinArt.h"

namespace {

// Draws the skin images once, encodes each as a BMP file and the icon images as a single ICO file,
// and writes them to the first folder. Given a second folder, it also writes PNG previews composed
// from those same images. Both writers report a failure on stderr and return false, and main folds
// the results into one flag, so a failed file does not stop the others but makes the exit status
// 1.
bool WriteFile(const std::string& path, const skin::Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so an error that appears only then is still caught by the test
  // below.
  file.close();
  if (!file) std::fprintf(stderr, "make_skin: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

bool WritePreview(const std::string& path, const skin::Raster& picture, int scale) {
  const bool written = pendulix_tools::WritePng(path, picture.Width(), picture.Height(), picture.Pixels(), scale);
  if (!written) std::fprintf(stderr, "make_skin: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_skin <resource folder> [<preview folder>]\n");
    return 2;
  }
  const std::string resources = argv[1];
  const std::vector<skin::SkinImage> images = skin::DrawSkinImages();
  bool ok = true;
  // The &= runs its right side even when ok is already false; && would skip the remaining files.
  for (const skin::SkinImage& image : images)
    ok &= WriteFile(resources + "/" + std::string(image.name) + ".bmp", skin::EncodeBmpFile(image.picture));
  ok &= WriteFile(resources + "/MAINICON.ico", skin::EncodeIconFile(skin::DrawIconImages()));

  if (argc == 3) {
    const std::string previews = argv[2];
    ok &= WritePreview(previews + "/skin-4x.png", skin::ComposeWindow(images, false, false), 4);
    ok &= WritePreview(previews + "/skin-4x-pressed-lit.png", skin::ComposeWindow(images, true, true), 4);
    for (const skin::IconImage& icon : skin::DrawIconImages())
      ok &= WritePreview(previews + "/icon-" + std::to_string(icon.size) + "-4x.png", skin::IconPreview(icon), 1);
  }
  return ok ? 0 : 1;
}
