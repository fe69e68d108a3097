// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/KeyMap.h"

#include "os/ScreenInput.h"

namespace sdl_backend {
namespace {

// Finds the virtual-key code of an SDL key by trying the key's symbol first and its place on the
// keyboard last. Letters and digits are computed, since both sides number them in a row; the other
// symbols are looked up in the tables here. The order matters: a place is consulted only when no
// symbol matched, so the layout in use wins.
struct KeyPair {
  SDL_Keycode sdl;
  WORD virtualKey;
};

// Left and right modifiers share one code, as do both Enter keys, so the side is lost.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},           {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},    {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},       {SDLK_PAGEDOWN, VK_NEXT},     {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},          {SDLK_LEFT, VK_LEFT},         {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},        {SDLK_DOWN, VK_DOWN},         {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},      {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},      {SDLK_RCTRL, VK_CONTROL},     {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},          {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},  {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1},    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

// Index i names VK_NUMPAD0 + i and VK_F1 + i.
constexpr SDL_Keycode kKeypadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                         SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
constexpr SDL_Keycode kFunctionKeys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                         SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

}  // namespace

WORD VirtualKeyFor(const SDL_Keysym& key) {
  const SDL_Keycode sym = key.sym;
  // SDL's letter symbols are lowercase and the virtual keys uppercase: SDLK_c is 2 past SDLK_a,
  // giving 'C'.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<WORD>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<WORD>('0' + (sym - SDLK_0));
  for (const KeyPair& pair : kKeys)
    if (pair.sdl == sym) return pair.virtualKey;
  for (int i = 0; i < 10; ++i)
    if (kKeypadDigits[i] == sym) return static_cast<WORD>(VK_NUMPAD0 + i);
  // The bound is the length of kFunctionKeys and must change with it.
  for (int i = 0; i < 12; ++i)
    if (kFunctionKeys[i] == sym) return static_cast<WORD>(VK_F1 + i);
  // A layout whose letter keys type other scripts: the key's place names it.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return static_cast<WORD>('A' + (key.scancode - SDL_SCANCODE_A));
  // Digit keys that type another sign, such as & on a French layout, end here unless kKeys has
  // that sign. SDL places the scancode of 0 after that of 9, so 0 needs its own test.
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return static_cast<WORD>('1' + (key.scancode - SDL_SCANCODE_1));
  if (key.scancode == SDL_SCANCODE_0) return '0';
  // EventTranslator passes no input on for a key that gets 0.
  return 0;
}

}  // namespace sdl_backend
