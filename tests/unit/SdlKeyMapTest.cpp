// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend's table from SDL's keys to virtual-key codes, checked without a display.
#include <gtest/gtest.h>

#include "backends/sdl/KeyMap.h"
#include "os/WindowMessages.h"

namespace {

// Builds SDL key events by hand and checks the virtual-key code that the backend's lookup returns
// for each. The scancode stays unknown unless a test gives one, so a plain key must be recognised
// by its keycode alone. Passing both lets a test set the character against the physical place of
// the key.
SDL_Keysym Key(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Keysym key{};
  key.sym = sym;
  key.scancode = scancode;
  return key;
}

TEST(SdlKeyMapTest, KeysTheControlsUseHaveTheirCodes) {
  const struct {
    SDL_Keycode sym;
    // Left and right modifiers share one code, as do Return and keypad Enter. Digits and function
    // keys count up from their first code, so F12 is VK_F1 + 11.
    WORD expected;
  } cases[] = {
      {SDLK_a, 'A'},           {SDLK_z, 'Z'},           {SDLK_0, '0'},           {SDLK_9, '9'},
      {SDLK_SPACE, VK_SPACE},  {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_BACKSPACE, VK_BACK},
      {SDLK_TAB, VK_TAB},      {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_UP, VK_UP},       {SDLK_DOWN, VK_DOWN},
      {SDLK_LEFT, VK_LEFT},    {SDLK_RIGHT, VK_RIGHT},  {SDLK_HOME, VK_HOME},   {SDLK_END, VK_END},
      {SDLK_DELETE, VK_DELETE}, {SDLK_INSERT, VK_INSERT}, {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT},
      {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
      {SDLK_LALT, VK_MENU},    {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_9, VK_NUMPAD0 + 9}, {SDLK_KP_MINUS, VK_SUBTRACT},
      {SDLK_F1, VK_F1},        {SDLK_F12, VK_F1 + 11},  {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD},
      {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_SLASH, VK_OEM_2},
  };
  for (const auto& [sym, expected] : cases)
    EXPECT_EQ(sdl_backend::VirtualKeyFor(Key(sym)), expected) << SDL_GetKeyName(sym);
}

TEST(SdlKeyMapTest, ALetterKeyOfAnotherScriptIsNamedByItsPlace) {
  constexpr SDL_Keycode kCyrillicEf = 0x0444;  // where a US keyboard has "a"
  // The keycode has no entry of its own, so the scancode decides and gives 'A'; the next two have
  // no letter scancode and give 0.
  EXPECT_EQ(sdl_backend::VirtualKeyFor(Key(kCyrillicEf, SDL_SCANCODE_A)), 'A');
  EXPECT_EQ(sdl_backend::VirtualKeyFor(Key(0x0431, SDL_SCANCODE_COMMA)), 0) << "no letter place, no code";
  EXPECT_EQ(sdl_backend::VirtualKeyFor(Key(SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP)), 0);
}

}  // namespace
