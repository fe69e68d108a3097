// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/Graphics.h"

#include <algorithm>
#include <climits>

#include "os/Dib.h"
#include "os/Fonts.h"
#include "os/Resources.h"
#include "os/Utf8.h"
#include "Raster.h"
#include "vcl/TypInfo.h"

namespace {

// Turns canvas calls into raster operations. Each drawing method asks Target() for a surface and
// draws nothing when there is none; colours go through ColorToRGB and ColorToPixel first, so the
// raster functions get finished pixel values. A bitmap is decoded once from the resources, and
// Draw then copies its pixels. The type tables at the end give colours, charsets, font styles and
// the properties of a font their names as text.
constexpr TColor Plain(int red, int green, int blue) { return red | green << 8 | blue << 16; }

// The classic desktop scheme: grey 3-D faces, white windows, navy selection.
TColor SystemColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return Plain(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWFRAME: return Plain(0x00, 0x00, 0x00);
    case COLOR_WINDOWTEXT: return Plain(0x00, 0x00, 0x00);
    case COLOR_HIGHLIGHT: return Plain(0x0A, 0x24, 0x6A);
    case COLOR_HIGHLIGHTTEXT: return Plain(0xFF, 0xFF, 0xFF);
    case COLOR_BTNFACE: return Plain(0xD4, 0xD0, 0xC8);
    case COLOR_BTNSHADOW: return Plain(0x80, 0x80, 0x80);
    case COLOR_GRAYTEXT: return Plain(0x80, 0x80, 0x80);
    case COLOR_BTNTEXT: return Plain(0x00, 0x00, 0x00);
    case COLOR_BTNHIGHLIGHT: return Plain(0xFF, 0xFF, 0xFF);
    case COLOR_3DDKSHADOW: return Plain(0x40, 0x40, 0x40);
    case COLOR_3DLIGHT: return Plain(0xD4, 0xD0, 0xC8);
    // An index outside the list gives black instead of an error.
    default: return Plain(0x00, 0x00, 0x00);
  }
}

}  // namespace

// A system colour has all the bits of clSystemColor set and its index in the low byte; any other
// value is taken as plain RGB and loses its top byte.
TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) == clSystemColor) return SystemColor(color & 0xFF);
  return color & 0xFFFFFF;
}

// A TColor holds red in the low byte, a pixel holds it in bits 16 to 23, so red and blue change
// places: COLOR_HIGHLIGHT is 0x6A240A as a TColor and 0x0A246A as a pixel.
std::uint32_t ColorToPixel(TColor color) {
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// Both failures throw before a member changes, so a failed load leaves the earlier image as it
// was.
void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& ResName) {
  const auto bytes = os::FindResource(ResName, os::ResourceType::Bitmap);
  if (!bytes) throw EResNotFound("Resource " + ResName + " not found");
  auto image = os::DecodeDib(*bytes);
  if (!image) throw EInvalidGraphic("Resource " + ResName + " is not a valid bitmap");
  width_ = image->width;
  height_ = image->height;
  pixels_ = std::move(image->pixels);
}

void TCanvas::MoveTo(int X, int Y) { PenPos = TPoint{X, Y}; }

void TCanvas::LineTo(int X, int Y) {
  if (auto target = Target()) raster::Line(*target, PenPos, TPoint{X, Y}, ColorToPixel(Pen.Color));
  // The pen moves even when there is no target. raster::Line leaves out the end pixel, so a
  // following LineTo starts with it, and the last point of a chain stays undrawn.
  PenPos = TPoint{X, Y};
}

// Brush.Style is not looked at here: only Polygon and TextRect leave out the fill for bsClear.
void TCanvas::FillRect(const TRect& Rect) {
  if (auto target = Target()) raster::FillRect(*target, Rect, ColorToPixel(Brush.Color));
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
  if (Points.empty()) return;
  auto target = Target();
  if (!target) return;
  // The fill comes first, because the outline is drawn over its edges.
  if (Brush.Style != bsClear) raster::FillPolygon(*target, Points, ColorToPixel(Brush.Color));
  const std::uint32_t pen = ColorToPixel(Pen.Color);
  // The modulo joins the last point to the first. Each line omits its end, which the next one
  // draws as its start.
  for (std::size_t i = 0; i < Points.size(); ++i)
    raster::Line(*target, Points[i], Points[(i + 1) % Points.size()], pen);
  // A polygon of one repeated point still shows that point.
  raster::Plot(*target, Points[0].X, Points[0].Y, pen);
}

void TCanvas::Draw(int X, int Y, const TBitmap* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  // Copy expects rows of exactly Width() pixels with no padding between them.
  if (auto target = Target()) raster::Copy(*target, X, Y, Graphic->Width(), Graphic->Height(), Graphic->Pixels().data());
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  // A limit that cuts nothing off in practice. The halves leave room to add a canvas origin
  // without int overflow.
  TextRect(TRect{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2}, X, Y, Text);
}

// Rect only clips; the text starts at X, Y. The background covers the text's own box, not all of
// Rect: text 50 wide at X = 10 with Rect.Right = 40 gets a background from 10 to 40.
void TCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
  auto target = Target();
  if (!target) return;
  const os::TextMask mask = os::RenderText(os::DecodeUtf8(Text));
  if (Brush.Style != bsClear) {
    TRect background{X, Y, X + mask.width, Y + mask.height};
    background.Left = std::max(background.Left, Rect.Left);
    background.Top = std::max(background.Top, Rect.Top);
    background.Right = std::min(background.Right, Rect.Right);
    background.Bottom = std::min(background.Bottom, Rect.Bottom);
    if (background.Left < background.Right && background.Top < background.Bottom)
      raster::FillRect(*target, background, ColorToPixel(Brush.Color));
  }
  // Blend mixes the glyph edges with what is already there, so the background must be painted
  // before it.
  raster::Blend(*target, X, Y, mask, ColorToPixel(Font.Color), Rect);
}

TSize TCanvas::TextExtent(const std::string& Text) {
  // The last measured position is the width of the whole text, so MeasureText must return at least
  // one entry even for an empty string. The height is the font's and does not depend on the text.
  return TSize{os::MeasureText(os::DecodeUtf8(Text)).back(), os::GetFontMetrics().height};
}

const TIntegerType ColorType{"TColor",
                             INT32_MIN,
                             INT32_MAX,
                             {{clBlack, "clBlack"},
                              {clMaroon, "clMaroon"},
                              {clGreen, "clGreen"},
                              {clNavy, "clNavy"},
                              {clGray, "clGray"},
                              {clSilver, "clSilver"},
                              {clRed, "clRed"},
                              {clLime, "clLime"},
                              {clBlue, "clBlue"},
                              {clWhite, "clWhite"},
                              {clWindow, "clWindow"},
                              {clWindowText, "clWindowText"},
                              {clBtnFace, "clBtnFace"},
                              {clBtnShadow, "clBtnShadow"},
                              {clBtnText, "clBtnText"},
                              {clGrayText, "clGrayText"}}};

// The names carry no values, so their order is what ties them to the enumeration.
const TEnumType FontStyleType{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

namespace {
const TIntegerType CharsetType{"TFontCharset", 0, 255, {{0, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"}}};
}  // namespace

const TClassInfo& TFont::StaticClassInfo() {
  // Built at the first call and shared by later ones.
  static const TClassInfo info = DescribeClass<TFont>("TFont", [](auto& p) {
    p.Property("Charset", &TFont::Charset, CharsetType).Default(DEFAULT_CHARSET);
    p.Property("Color", &TFont::Color, ColorType);
    p.Property("Height", &TFont::Height);
    p.Property("Name", &TFont::Name);
    p.Property("Style", &TFont::Style, FontStyleType).Default(TFontStyles{});
  });
  return info;
}

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  for (int ring = 0; ring < Width; ++ring) {
    Canvas->Pen.Color = TopColor;
    Canvas->MoveTo(Rect.Left, Rect.Bottom - 1);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(Rect.Right - 1, Rect.Top);
    Canvas->Pen.Color = BottomColor;
    Canvas->LineTo(Rect.Right - 1, Rect.Bottom - 1);
    Canvas->LineTo(Rect.Left - 1, Rect.Bottom - 1);
    Rect = TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
  }
}
