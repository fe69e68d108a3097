// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelFont.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace skin {

// Turns text into a coverage mask: a face supplies the glyph for each letter, and LayOut sets the
// glyphs side by side with the given gaps. The faces are tables built on first use and then shared
// by reference, and each holds only some of the capitals. A letter that a face lacks ends in an
// exception from Find, not in a blank. LayOut walks the text twice, first to size the mask and
// then to fill it, so both walks must advance by the same amounts.
const Glyph& PixelFace::Find(char letter) const {
  // Letters are compared exactly, so lower case is not found, and the first match wins.
  for (const Glyph& glyph : glyphs)
    if (glyph.letter == letter) return glyph;
  throw std::out_of_range(std::string("no pixel glyph for '") + letter + "'");
}

// P has nine rows and the other letters eight, so P rises one row above the rest of a word. The
// half-covering marks soften the corners of P, D and U.
const PixelFace& TitleFace() {
  // Width() takes the length of the first row and LayOut reads that many columns from every row,
  // so the rows of a glyph must be equally long: a shorter one would be read past its end, a
  // longer one cut off.
  static const PixelFace face{{
      {'P', {"###########+.",
             "##.........##",
             "##.........##",
             "##.........##",
             "###########+.",
             "##...........",
             "##...........",
             "##...........",
             "##..........."}},
      {'E', {"#########",
             "##.......",
             "##.......",
             "########.",
             "##.......",
             "##.......",
             "##.......",
             "#########"}},
      {'N', {"###.....##",
             "####....##",
             "##.##...##",
             "##..##..##",
             "##...##.##",
             "##....####",
             "##.....###",
             "##......##"}},
      {'D', {"########+.",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "########+."}},
      {'U', {"##......##",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "##......##",
             "+########+"}},
      {'L', {"##.......",
             "##.......",
             "##.......",
             "##.......",
             "##.......",
             "##.......",
             "##.......",
             "#########"}},
      {'I', {"##", "##", "##", "##", "##", "##", "##", "##"}},
      {'X', {"##......##",
             ".##....##.",
             "..##..##..",
             "...####...",
             "...####...",
             "..##..##..",
             ".##....##.",
             "##......##"}},
  }};
  return face;
}

// Widths differ here: M takes nine columns, P, O, B and A seven, and T, E and S six. No pixel is
// half covered, so the edges stay hard.
const PixelFace& LabelFace() {
  static const PixelFace face{{
      {'T', {"######",
             "######",
             "..##..",
             "..##..",
             "..##..",
             "..##..",
             "..##..",
             "..##.."}},
      {'E', {"######",
             "##....",
             "##....",
             "#####.",
             "##....",
             "##....",
             "##....",
             "######"}},
      {'M', {"##.....##",
             "###...###",
             "####.####",
             "##.###.##",
             "##..#..##",
             "##.....##",
             "##.....##",
             "##.....##"}},
      {'P', {"######.",
             "##...##",
             "##...##",
             "##...##",
             "######.",
             "##.....",
             "##.....",
             "##....."}},
      {'O', {".#####.",
             "##...##",
             "##...##",
             "##...##",
             "##...##",
             "##...##",
             "##...##",
             ".#####."}},
      {'B', {"######.",
             "##...##",
             "##...##",
             "######.",
             "##...##",
             "##...##",
             "##...##",
             "######."}},
      {'A', {"..###..",
             ".##.##.",
             "##...##",
             "##...##",
             "#######",
             "##...##",
             "##...##",
             "##...##"}},
      {'S', {".#####",
             "##....",
             "##....",
             ".####.",
             "....##",
             "....##",
             "....##",
             "#####."}},
  }};
  return face;
}

// Every glyph is 6 x 7, so the width of a word follows from its length: PAUSE with a gap of 1
// takes 5 * 6 + 4 = 34 columns.
const PixelFace& KeyFace() {
  static const PixelFace face{{
      {'P', {"#####.",
             "##..##",
             "##..##",
             "#####.",
             "##....",
             "##....",
             "##...."}},
      {'A', {"..##..",
             ".####.",
             "##..##",
             "######",
             "##..##",
             "##..##",
             "##..##"}},
      {'U', {"##..##",
             "##..##",
             "##..##",
             "##..##",
             "##..##",
             "##..##",
             ".####."}},
      {'S', {".#####",
             "##....",
             "##....",
             ".####.",
             "....##",
             "....##",
             "#####."}},
      {'E', {"######",
             "##....",
             "##....",
             "#####.",
             "##....",
             "##....",
             "######"}},
      {'O', {".####.",
             "##..##",
             "##..##",
             "##..##",
             "##..##",
             "##..##",
             ".####."}},
      {'F', {"######",
             "##....",
             "##....",
             "#####.",
             "##....",
             "##....",
             "##...."}},
  }};
  return face;
}

TextMask LayOut(const PixelFace& face, std::string_view text, const std::vector<int>& gaps) {
  // Emptiness is tested first because size() is unsigned, and size() - 1 would wrap round for
  // empty text. Such text passes with any gaps and gives a 0 x 0 mask.
  if (!text.empty() && gaps.size() != text.size() - 1)
    throw std::invalid_argument("one gap is needed between each two letters");
  TextMask mask;
  // With the title face and a gap of 2, "PE" comes to 13 + 2 + 9 = 24 columns and 9 rows.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = face.Find(text[i]);
    mask.width += glyph.Width() + (i + 1 < text.size() ? gaps[i] : 0);
    mask.height = std::max(mask.height, glyph.Height());
  }
  // The second walk writes only the cells of glyphs, so this zero is what keeps the gaps and the
  // rows above shorter glyphs clear.
  mask.coverage.assign(static_cast<std::size_t>(mask.width * mask.height), 0.0);
  int left = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = face.Find(text[i]);
    // Moves a shorter glyph down to the common bottom row: the title's E beside its P starts at
    // row 9 - 8 = 1.
    const int top = mask.height - glyph.Height();
    for (int y = 0; y < glyph.Height(); ++y)
      for (int x = 0; x < glyph.Width(); ++x) {
        const char mark = glyph.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        mask.coverage[static_cast<std::size_t>((top + y) * mask.width + left + x)] =
            mark == '#' ? 1.0 : mark == '+' ? 0.5 : 0.0;
      }
    left += glyph.Width() + (i + 1 < text.size() ? gaps[i] : 0);
  }
  return mask;
}

// The same gap is repeated for each pair of letters; empty text needs its own case, or the wrapped
// count would ask for an enormous vector.
TextMask LayOut(const PixelFace& face, std::string_view text, int gap) {
  return LayOut(face, text, std::vector<int>(text.empty() ? 0 : text.size() - 1, gap));
}

}  // namespace skin
