// SPDX-License-Identifier: GPL-3.0-or-later
// The canvas to the pixel on a small in-memory target: lines without their end point,
// rectangles, polygons filled and outlined, clipping, bitmaps and text; and the colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Resources.h"
#include "vcl/Graphics.h"

namespace {

// Draws on a canvas whose pixels are an ordinary vector and compares the result with pictures made
// of letters. TMemoryCanvas hands its vector, origin and clip to the drawing code through Target,
// and Rows turns the pixels back into text. Pixels start as kPaper, a colour that neither the pen
// nor the brush has, so an untouched pixel can be told from a drawn one. Bitmap and text tests
// look at single pixels instead, as their colours do not fit the letters.
constexpr std::uint32_t kPaper = 0xEEEEEE;

// A canvas over a few pixels of its own, shown as rows of letters: '.' paper, 'P' pen, 'B'
// brush, '?' anything else.
class TMemoryCanvas : public TCanvas {
 public:
  TMemoryCanvas(int width, int height)
      : width_(width), pixels_(static_cast<std::size_t>(width) * height, kPaper), clip_{0, 0, width, height} {
    Pen.Color = 0x0000FF;    // red
    Brush.Color = 0xFF0000;  // blue
  }

  // The clip is in pixels of the target and does not move with the origin, unlike the coordinates
  // given to the drawing calls.
  void SetClip(const TRect& clip) { clip_ = clip; }
  void SetOrigin(TPoint origin) { origin_ = origin; }
  // Rows lie one after another from the top, so on a canvas 6 wide (2, 1) is element 8. The caller
  // must keep x and y inside the canvas.
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (std::size_t y = 0; y < pixels_.size() / width_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        const std::uint32_t pixel = At(x, static_cast<int>(y));
        // Pen and brush go through ColorToPixel first, because a TColor has red in the low byte
        // and a pixel has it in the high one: the pen's 0x0000FF is stored as 0xFF0000.
        row += pixel == kPaper ? '.' : pixel == ColorToPixel(Pen.Color) ? 'P' : pixel == ColorToPixel(Brush.Color) ? 'B' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

 protected:
  std::optional<TCanvasTarget> Target() override {
    // The vector's own memory is passed, so drawing shows up in At and Rows with no copying back.
    // The second value is the row length in pixels.
    return TCanvasTarget{pixels_.data(), width_, origin_, clip_, nullptr};
  }

 private:
  int width_;
  std::vector<std::uint32_t> pixels_;
  TRect clip_;
  TPoint origin_;
};

using Rows = std::vector<std::string>;

TEST(GraphicsTest, LinesLeaveOutTheirEndPoint) {
  struct Case {
    TPoint from, to;
    Rows expected;
  };
  // For (0,0) to (5,2) the line takes five steps in x, with y the nearest row to x * 2 / 5: 0,
  // 0.4, 0.8, 1.2, 1.6 give rows 0, 0, 1, 1, 2. A line that ends where it starts draws nothing.
  const Case cases[] = {
      {{1, 1}, {5, 1}, {"......", ".PPPP.", "......", "......"}},
      {{4, 3}, {0, 3}, {"......", "......", "......", ".PPPP."}},
      {{2, 3}, {2, 0}, {"......", "..P...", "..P...", "..P..."}},
      {{0, 0}, {3, 3}, {"P.....", ".P....", "..P...", "......"}},
      {{0, 0}, {5, 2}, {"PP....", "..PP..", "....P.", "......"}},
      {{3, 2}, {3, 2}, {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    TMemoryCanvas canvas(6, 4);
    canvas.MoveTo(c.from.X, c.from.Y);
    canvas.LineTo(c.to.X, c.to.Y);
    EXPECT_EQ(canvas.Rows(), c.expected) << c.from.X << "," << c.from.Y << " to " << c.to.X << "," << c.to.Y;
    // The pen moves to the end point even though that pixel is not drawn, so the next LineTo can
    // begin there.
    EXPECT_EQ(canvas.PenPos, c.to);
  }
}

TEST(GraphicsTest, AClosedPathOfLinesDrawsEveryCornerOnce) {
  TMemoryCanvas canvas(6, 5);
  canvas.MoveTo(1, 1);
  // Each side leaves out its last pixel and the next side draws it as its first; the fourth side
  // ends at (1,1), which the first one drew. No corner is missing.
  for (TPoint p : {TPoint{4, 1}, TPoint{4, 3}, TPoint{1, 3}, TPoint{1, 1}}) canvas.LineTo(p.X, p.Y);
  EXPECT_EQ(canvas.Rows(), (Rows{"......", ".PPPP.", ".P..P.", ".PPPP.", "......"}));
}

TEST(GraphicsTest, FillRectLeavesOutTheRightColumnAndBottomRow) {
  TMemoryCanvas canvas(5, 4);
  // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled, 3 by 2 pixels.
  canvas.FillRect(Rect(1, 1, 4, 3));
  canvas.FillRect(Rect(3, 0, 3, 4));  // empty
  EXPECT_EQ(canvas.Rows(), (Rows{".....", ".BBB.", ".BBB.", "....."}));
}

TEST(GraphicsTest, PolygonsAreFilledWithTheBrushAndOutlinedWithThePen) {
  struct Case {
    std::vector<TPoint> points;
    Rows expected;
  };
  // The side from the last point back to the first is drawn without being listed. The rectangle
  // case differs from FillRect: its pen outline includes column 5 and row 3.
  const Case cases[] = {
      // The spin button's arrows: apex up, apex down.
      {{{1, 3}, {5, 3}, {3, 1}}, {".......", "...P...", "..PBP..", ".PPPPP.", "......."}},
      {{{5, 1}, {1, 1}, {3, 3}}, {".......", ".PPPPP.", "..PBP..", "...P...", "......."}},
      // A larger triangle: the fill takes the pixels whose top-left corner is inside.
      {{{0, 4}, {6, 4}, {3, 1}}, {".......", "...P...", "..PBP..", ".PBBBP.", "PPPPPPP"}},
      {{{1, 1}, {5, 1}, {5, 3}, {1, 3}}, {".......", ".PPPPP.", ".PBBBP.", ".PPPPP.", "......."}},
      // With D = 1 a triangle is one pixel over three.
      {{{2, 2}, {4, 2}, {3, 1}}, {".......", "...P...", "..PPP..", ".......", "......."}},
  };
  for (const Case& c : cases) {
    TMemoryCanvas canvas(7, 5);
    canvas.Polygon(c.points);
    EXPECT_EQ(canvas.Rows(), c.expected);
  }
}

TEST(GraphicsTest, DrawingStaysInsideTheClipAndFollowsTheOrigin) {
  TMemoryCanvas canvas(6, 4);
  canvas.SetOrigin(Point(2, 1));
  canvas.SetClip(Rect(2, 1, 5, 3));
  canvas.FillRect(Rect(-5, -5, 50, 50));
  // With the origin at (2,1) this line runs along target row 1 from column 0 towards 12, and the
  // clip keeps columns 2 to 4. It comes after the fill, so it replaces the brush in that row.
  canvas.MoveTo(-2, 0);
  canvas.LineTo(10, 0);
  EXPECT_EQ(canvas.Rows(), (Rows{"......", "..PPP.", "..BBB.", "......"}));
}

// A 3 x 2 24-bit DIB, bottom row first: red green blue / white black grey.
const std::vector<std::byte>& TinyDib() {
  static const std::vector<std::byte> bytes = [] {
    std::vector<unsigned char> raw(40, 0);
    // Writes the value lowest byte first, as the fields of a DIB header are stored.
    auto put32 = [&](int at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) raw[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 3);
    put32(8, 2);
    raw[12] = 1;
    raw[14] = 24;
    // Three pixels of 3 bytes make 9, and DIB rows are padded to a multiple of 4, hence the three
    // extra zeros that bring the row to 12.
    const unsigned char bottom[] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0};
    const unsigned char top[] = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0};
    raw.insert(raw.end(), std::begin(bottom), std::end(bottom));
    raw.insert(raw.end(), std::begin(top), std::end(top));
    std::vector<std::byte> result;
    for (unsigned char b : raw) result.push_back(std::byte{b});
    return result;
  }();
  return bytes;
}

const std::vector<std::byte>& EightBitDib() {
  static std::vector<std::byte> bytes = [] {
    std::vector<std::byte> copy = TinyDib();
    // Only the bit count in the header changes, so what is refused later is the format and not a
    // damaged header.
    copy[14] = std::byte{8};
    return copy;
  }();
  return bytes;
}

TEST(GraphicsTest, BitmapsLoadFromResourcesAndDrawOpaqueAtOneToOne) {
  os::RegisterResource("TEST_TINY", os::ResourceType::Bitmap, TinyDib());
  auto* bitmap = New<TBitmap>();
  bitmap->LoadFromResourceName(HInstance, "test_tiny");
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->Height(), 2);

  TMemoryCanvas canvas(4, 3);
  // The canvas has a column 3, but the clip stops before it, so the bitmap's last column must be
  // cut there and not by the canvas edge.
  canvas.SetClip(Rect(0, 0, 3, 3));
  canvas.Draw(1, 1, bitmap);
  EXPECT_EQ(canvas.At(1, 1), 0xFF0000u);
  EXPECT_EQ(canvas.At(2, 1), 0x00FF00u);
  EXPECT_EQ(canvas.At(3, 1), kPaper) << "clipped";
  EXPECT_EQ(canvas.At(1, 2), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(2, 2), 0x000000u) << "black is drawn too";
  EXPECT_EQ(canvas.At(0, 0), kPaper);
  bitmap->Free();
}

TEST(GraphicsTest, AMissingOrUnreadableBitmapResourceRaisesNamingIt) {
  auto* bitmap = New<TBitmap>();
  try {
    bitmap->LoadFromResourceName(HInstance, "NO_SUCH_SKIN");
    ADD_FAILURE() << "no exception";
  } catch (const EResNotFound& error) {
    EXPECT_NE(error.Message().find("NO_SUCH_SKIN"), std::string::npos) << error.Message();
  }
  os::RegisterResource("TEST_EIGHT_BIT", os::ResourceType::Bitmap, EightBitDib());
  EXPECT_THROW(bitmap->LoadFromResourceName(HInstance, "TEST_EIGHT_BIT"), EInvalidGraphic);
  // Neither failed load may leave the bitmap half filled.
  EXPECT_TRUE(bitmap->Empty());
  bitmap->Free();
}

TEST(GraphicsTest, ColoursTakeTheClassicScheme) {
  struct Case {
    TColor color;
    std::uint32_t pixel;
  };
  // System colours such as clBtnFace are looked up in the scheme, while plain ones only have their
  // bytes reordered, as clNavy shows with its 0x80 ending in the blue byte.
  for (const Case& c : {Case{clBtnFace, 0xD4D0C8}, Case{clBtnShadow, 0x808080}, Case{clGrayText, 0x808080},
                        Case{clBtnText, 0x000000}, Case{clBtnHighlight, 0xFFFFFF}, Case{cl3DDkShadow, 0x404040},
                        Case{clWindow, 0xFFFFFF}, Case{clWindowText, 0x000000}, Case{clBlack, 0x000000},
                        Case{clWhite, 0xFFFFFF}, Case{clRed, 0xFF0000}, Case{clNavy, 0x000080}}) {
    EXPECT_EQ(ColorToPixel(c.color), c.pixel) << std::hex << c.color;
  }
}

TEST(GraphicsTest, TextIsDrawnInTheFontColourOnTheBrushWithinItsExtent) {
  TMemoryCanvas canvas(40, 16);
  const TSize extent = canvas.TextExtent("120");
  // The size depends on the font found on the machine, so the test sets bounds and compares widths
  // instead of expecting exact numbers.
  EXPECT_GE(extent.cy, 11);
  EXPECT_LE(extent.cy, 16);
  EXPECT_LT(canvas.TextWidth("i"), canvas.TextWidth("W")) << "a proportional face was found";
  EXPECT_EQ(canvas.TextWidth(""), 0);

  canvas.Font.Color = clBlack;
  canvas.TextOut(2, 1, "120");
  int ink = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 2 && x < 2 + extent.cx && y >= 1 && y < 1 + extent.cy;
      if (!inside) {
        // The extent must cover whatever TextOut paints, background and glyphs alike; a single
        // pixel beyond it fails.
        EXPECT_EQ(canvas.At(x, y), kPaper) << x << "," << y;
      } else if (canvas.At(x, y) != ColorToPixel(canvas.Brush.Color)) {
        ++ink;
      }
    }
  }
  EXPECT_GT(ink, 20) << "the glyphs' pixels";

  TMemoryCanvas clear(40, 16);
  clear.Brush.Style = bsClear;
  clear.Font.Color = clBlack;
  // The rectangle is only 5 pixels wide, so the text has to be cut at its right edge.
  clear.TextRect(Rect(0, 0, 5, 16), 0, 0, "888");
  for (int y = 0; y < 16; ++y)
    for (int x = 5; x < 40; ++x) EXPECT_EQ(clear.At(x, y), kPaper) << "outside the rectangle " << x << "," << y;
  EXPECT_EQ(clear.At(0, 15), kPaper) << "no background with a clear brush";
}

}  // namespace
