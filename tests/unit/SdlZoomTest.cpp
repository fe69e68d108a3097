// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom of the SDL screen without a display: the magnified picture, the desktop's scale,
// the zoom keys and where the window table sees the pointer on a magnified window.
#include <gtest/gtest.h>

#include <vector>

#include "backends/sdl/DesktopScale.h"
#include "backends/sdl/Magnifier.h"
#include "backends/common/PointerZoom.h"
#include "backends/sdl/ZoomKeys.h"
#include "os/Types.h"

namespace {

using namespace sdl_backend;
using backends::PointerZoom;
using backends::ZoomedPlace;

TEST(SdlZoomTest, EveryPixelOfTheAreaBecomesASharpBlock) {
  os::Framebuffer picture{5, 3, std::vector<std::uint32_t>(15)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.pixels[y * 5 + x] = 0x010000u * x + 0x000100u * y + 0x55;
  const SDL_Rect area{1, 1, 3, 2};
  for (int zoom = 1; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    const std::vector<std::uint32_t> shown = Magnified(picture, area, zoom);
    const int width = area.w * zoom;
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(width * area.h * zoom));
    for (int y = 0; y < area.h * zoom; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(shown[y * width + x], picture.pixels[(area.y + y / zoom) * 5 + area.x + x / zoom]) << x << "," << y;
  }
}

TEST(SdlZoomTest, TheDesktopsScaleComesFromTheFirstHintThatTells) {
  const struct {
    DesktopScaleHints hints;
    int zoom;
  } cases[] = {
      {{}, 1},
      {{"2", "", std::nullopt, std::nullopt}, 2},
      {{"1", "", 192.0, 192.0}, 1},  // GDK_SCALE first
      {{"abc", "1.5", std::nullopt, std::nullopt}, 2},
      {{"", "3", 96.0, std::nullopt}, 3},
      {{"", "0", 192.0, std::nullopt}, 2},  // a scale of 0 tells nothing
      {{"", "", 144.0, std::nullopt}, 2},   // 1.5 rounds up
      {{"", "", 120.0, 192.0}, 1},          // Xft.dpi before the screen's
      {{"", "", std::nullopt, 192.0}, 2},
      {{"", "", std::nullopt, 100.0}, 1},  // Xvfb's
      {{"8", "", std::nullopt, std::nullopt}, 4},
      {{"", "", 20.0, std::nullopt}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZoomForDesktop(c.hints), c.zoom) << "GDK_SCALE=" << c.hints.gdkScale << " QT_SCALE_FACTOR="
                                               << c.hints.qtScaleFactor << " Xft.dpi=" << c.hints.xftDpi.value_or(0)
                                               << " screen dpi=" << c.hints.screenDpi.value_or(0);
  }
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_LCTRL) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = sym;
  // A scancode of the key's own; SDL's table of them is empty until its video starts.
  event.key.keysym.scancode = static_cast<SDL_Scancode>(sym & 0x1FF);
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event TextEvent(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, text, sizeof event.text.text);
  return event;
}

TEST(SdlZoomTest, TheZoomKeysChooseAZoomFromTheOneShown) {
  const struct {
    SDL_Keycode sym;
    Uint16 mod;
    int shown;
    std::optional<int> chosen;
  } cases[] = {
      {SDLK_EQUALS, KMOD_LCTRL, 1, 2},
      {SDLK_EQUALS, KMOD_LCTRL | KMOD_LSHIFT, 2, 3},  // plus on a US keyboard
      {SDLK_PLUS, KMOD_RCTRL, 3, 4},
      {SDLK_KP_PLUS, KMOD_LCTRL, 4, 4},
      {SDLK_MINUS, KMOD_LCTRL, 3, 2},
      {SDLK_KP_MINUS, KMOD_LCTRL, 1, 1},
      {SDLK_0, KMOD_LCTRL, 3, 0},
      {SDLK_KP_0, KMOD_LCTRL, 1, 0},
      {SDLK_EQUALS, KMOD_NONE, 1, std::nullopt},
      {SDLK_EQUALS, KMOD_LCTRL | KMOD_LALT, 1, std::nullopt},
      {SDLK_0, KMOD_LCTRL | KMOD_MODE, 1, std::nullopt},
      {SDLK_t, KMOD_LCTRL, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    ZoomKeys keys;
    const auto taken = keys.Take(KeyEvent(SDL_KEYDOWN, c.sym, c.mod), c.shown);
    EXPECT_EQ(taken.has_value(), c.chosen.has_value());
    if (taken) {
      EXPECT_EQ(taken->chosen, c.chosen);
    }
  }
}

TEST(SdlZoomTest, AZoomKeysTextAndReleaseGoNoFurther) {
  ZoomKeys keys;
  ASSERT_TRUE(keys.Take(KeyEvent(SDL_KEYDOWN, SDLK_0), 2));
  const auto text = keys.Take(TextEvent("0"), 2);
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->chosen);
  EXPECT_TRUE(keys.Take(KeyEvent(SDL_KEYUP, SDLK_0), 2));
  EXPECT_FALSE(keys.Take(TextEvent("5"), 2)) << "typed text after it goes on";
  EXPECT_FALSE(keys.Take(KeyEvent(SDL_KEYUP, SDLK_0), 2));

  // Where a zoom key types nothing, the next key's text is not lost.
  ASSERT_TRUE(keys.Take(KeyEvent(SDL_KEYDOWN, SDLK_EQUALS), 1));
  EXPECT_FALSE(keys.Take(KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE), 1));
  EXPECT_FALSE(keys.Take(TextEvent("a"), 1));
}

TEST(SdlZoomTest, ThePointerOnAMagnifiedWindowIsWhereItsPictureShowsIt) {
  PointerZoom pointer;
  const ZoomedPlace place{POINT{300, 200}, 2};
  EXPECT_EQ(pointer.Map(7, place, POINT{300, 200}), (POINT{300, 200}));
  EXPECT_EQ(pointer.Map(7, place, POINT{301, 201}), (POINT{300, 200})) << "one block";
  EXPECT_EQ(pointer.Map(7, place, POINT{300 + 2 * 104 + 1, 200 + 2 * 80}), (POINT{404, 280}));
  EXPECT_EQ(pointer.Map(7, place, POINT{299, 199}), (POINT{299, 199})) << "beyond the top left corner";
  EXPECT_EQ(pointer.Map(7, ZoomedPlace{POINT{300, 200}, 1}, POINT{377, 211}), (POINT{377, 211}));

  // A held button tracked across the window that stays put: still where the picture is.
  EXPECT_EQ(pointer.Press(7, place, POINT{340, 300}), (POINT{320, 250}));
  EXPECT_EQ(pointer.Map(7, place, POINT{440, 300}), (POINT{370, 250}));
  pointer.Release();
}

// A drag as the window does it: the new place is the place at the press plus how far the
// pointer has moved since, as the window table sees it.
TEST(SdlZoomTest, AWindowDraggedAtAZoomKeepsThePressedPointUnderThePointer) {
  for (int zoom = 1; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    PointerZoom pointer;
    ZoomedPlace place{POINT{300, 200}, zoom};
    const POINT pressedAt{300 + 40 * zoom + (zoom - 1), 200 + 10 * zoom};
    const POINT pressed = pointer.Press(1, place, pressedAt);
    const POINT placeAtPress = place.topLeft;
    auto dragStep = [&](POINT screen) {
      const POINT seen = pointer.Map(1, place, screen);
      place.topLeft = POINT{placeAtPress.x + seen.x - pressed.x, placeAtPress.y + seen.y - pressed.y};
    };
    for (const POINT to : {POINT{380, 150}, POINT{100, 600}, POINT{120, 610}}) {
      dragStep(to);
      dragStep(to);  // the next move, or the look at the held button's pointer
      EXPECT_EQ(place.topLeft, (POINT{placeAtPress.x + to.x - pressedAt.x, placeAtPress.y + to.y - pressedAt.y}));
    }
    pointer.Release();
  }
}

}  // namespace
