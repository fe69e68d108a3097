// SPDX-License-Identifier: GPL-3.0-or-later
// Colours, the canvas that controls draw with, and bitmaps loaded from resources.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/Types.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

// A colour: 0x00BBGGRR for a plain colour, clSystemColor plus an index for a system colour.
using TColor = std::int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);

// Indexes of the system colours.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;

// The plain colour (0x00BBGGRR) of a colour; system colours take the classic desktop scheme.
TColor ColorToRGB(TColor color);
// The colour as a framebuffer pixel, 0x00RRGGBB.
std::uint32_t ColorToPixel(TColor color);

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr bool operator==(const TSize&) const = default;
};

// Right and bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool operator==(const TRect&) const = default;
  RECT ToRECT() const { return RECT{Left, Top, Right, Bottom}; }
  static TRect From(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }
};

constexpr TPoint Point(int X, int Y) { return TPoint{X, Y}; }
constexpr TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect{Left, Top, Right, Bottom}; }
constexpr TRect Bounds(int Left, int Top, int Width, int Height) {
  return TRect{Left, Top, Left + Width, Top + Height};
}

// Only width 1 is drawn.
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// Text always comes in the user interface's one face; the name and height are kept for the
// stored form descriptions.
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
inline constexpr int DEFAULT_CHARSET = 1;

class TClassInfo;
struct TEnumType;
struct TIntegerType;

// Published types: colours with their names, font styles.
extern const TIntegerType ColorType;
extern const TEnumType FontStyleType;

// What a control's text looks like. Text is drawn with the sans-serif face that the system
// finds, 11 pixels high; Name, Height, Style and Charset are kept as the form sets them.
class TFont : public TObject {
 public:
  TFont() = default;
  TFont(const TFont& other) : TObject() { *this = other; }
  TFont& operator=(const TFont& other) {
    Color = other.Color;
    Height = other.Height;
    Name = other.Name;
    Style = other.Style;
    Charset = other.Charset;
    return *this;
  }

  TColor Color = clWindowText;
  int Height = -11;
  std::string Name = "MS Sans Serif";
  TFontStyles Style;
  int Charset = DEFAULT_CHARSET;

  static const TClassInfo& StaticClassInfo();
};

class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A picture in memory, 0x00RRGGBB pixels, top row first.
class TBitmap : public TObject {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Loads the named bitmap resource of the module; raises EResNotFound naming a resource that
  // is not there, EInvalidGraphic for one that is not a 24-bit bitmap.
  void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
  std::uint32_t Pixel(int X, int Y) const { return pixels_[static_cast<std::size_t>(Y) * width_ + X]; }
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Where a canvas draws at one moment: pixels with a row stride, the canvas's (0, 0) in them,
// and the pixels it may change.
struct TCanvasTarget {
  std::uint32_t* pixels = nullptr;
  int stride = 0;
  TPoint origin;
  TRect clip;
  std::shared_ptr<void> keepAlive;
};

// Drawing with a pen, a brush and a font. Every operation draws at once into the target;
// outside the target's clip nothing changes.
class TCanvas : public TObject {
 public:
  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;

  void MoveTo(int X, int Y);
  // A line from the pen position, leaving out the end point, which becomes the pen position.
  void LineTo(int X, int Y);
  // Fills the rectangle, right and bottom excluded, with the brush.
  void FillRect(const TRect& Rect);
  // Fills the polygon with the brush and outlines it with the pen; a pixel is inside when its
  // top-left corner lies inside, on a left or top edge.
  void Polygon(std::span<const TPoint> Points);
  void Polygon(std::initializer_list<TPoint> Points) { Polygon(std::span(Points.begin(), Points.size())); }
  // Copies the bitmap opaque at 1:1, its top-left corner at (X, Y).
  void Draw(int X, int Y, const TBitmap* Graphic);
  // The text (UTF-8) with its top-left corner at (X, Y), on the brush unless it is bsClear.
  void TextOut(int X, int Y, const std::string& Text);
  // The same, with nothing drawn outside Rect.
  void TextRect(const TRect& Rect, int X, int Y, const std::string& Text);
  TSize TextExtent(const std::string& Text);
  int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
  int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

 protected:
  virtual std::optional<TCanvasTarget> Target() = 0;
};

// A bevel: `Width` one-pixel rings just inside `Rect`, `TopColor` on their left and top sides,
// `BottomColor` on the others; `Rect` comes back inside them.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);
