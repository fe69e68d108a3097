// Writes the application icon's 32 x 32 image, as the executable holds it, as a PNG with its
// transparency: the icon that the desktop shows for the installed program.
//
//   make_icon_png OUTPUT.png
#include <cstdio>

#include "PngWriter.h"
#include "os/Icon.h"
#include "os/Resources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  const auto file = os::FindResource("MAINICON", os::ResourceType::GroupIcon);
  const auto icon = file ? os::DecodeIcon(*file, 32) : std::nullopt;
  if (!icon) {
    std::fprintf(stderr, "%s: the application icon has no 32 x 32 image\n", argv[0]);
    return 1;
  }
  if (!pendulix_tools::WritePngWithAlpha(argv[1], icon->width, icon->height, icon->pixels)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
