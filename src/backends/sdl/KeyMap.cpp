// SPDX-License-Identifier: GPL-3.0-or-later
#include "backends/sdl/KeyMap.h"

#include "os/ScreenInput.h"

namespace sdl_backend {
namespace {

namespace vk = os::virtual_key;

struct KeyPair {
  SDL_Keycode sdl;
  os::WORD virtualKey;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, vk::kBack},       {SDLK_TAB, vk::kTab},              {SDLK_RETURN, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn},      {SDLK_ESCAPE, vk::kEscape},        {SDLK_SPACE, vk::kSpace},
    {SDLK_PAGEUP, vk::kPrior},         {SDLK_PAGEDOWN, vk::kNext},        {SDLK_END, vk::kEnd},
    {SDLK_HOME, vk::kHome},            {SDLK_LEFT, vk::kLeft},            {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},          {SDLK_DOWN, vk::kDown},            {SDLK_INSERT, vk::kInsert},
    {SDLK_DELETE, vk::kDelete},        {SDLK_LSHIFT, vk::kShift},         {SDLK_RSHIFT, vk::kShift},
    {SDLK_LCTRL, vk::kControl},        {SDLK_RCTRL, vk::kControl},        {SDLK_LALT, vk::kMenu},
    {SDLK_RALT, vk::kMenu},            {SDLK_KP_MULTIPLY, vk::kMultiply}, {SDLK_KP_PLUS, vk::kAdd},
    {SDLK_KP_MINUS, vk::kSubtract},    {SDLK_KP_PERIOD, vk::kDecimal},    {SDLK_KP_DIVIDE, vk::kDivide},
    {SDLK_SEMICOLON, vk::kOem1},       {SDLK_EQUALS, vk::kOemPlus},       {SDLK_COMMA, vk::kOemComma},
    {SDLK_MINUS, vk::kOemMinus},       {SDLK_PERIOD, vk::kOemPeriod},     {SDLK_SLASH, vk::kOem2},
    {SDLK_BACKQUOTE, vk::kOem3},       {SDLK_LEFTBRACKET, vk::kOem4},     {SDLK_BACKSLASH, vk::kOem5},
    {SDLK_RIGHTBRACKET, vk::kOem6},    {SDLK_QUOTE, vk::kOem7},
};

// Index i names vk::kNumpad0 + i and vk::kF1 + i.
constexpr SDL_Keycode kKeypadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                         SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
constexpr SDL_Keycode kFunctionKeys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                         SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

}  // namespace

os::WORD VirtualKeyFor(const SDL_Keysym& key) {
  const SDL_Keycode sym = key.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<os::WORD>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<os::WORD>('0' + (sym - SDLK_0));
  for (const KeyPair& pair : kKeys)
    if (pair.sdl == sym) return pair.virtualKey;
  for (int i = 0; i < 10; ++i)
    if (kKeypadDigits[i] == sym) return static_cast<os::WORD>(vk::kNumpad0 + i);
  for (int i = 0; i < 12; ++i)
    if (kFunctionKeys[i] == sym) return static_cast<os::WORD>(vk::kF1 + i);
  // A layout whose letter keys type other scripts: the key's place names it.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return static_cast<os::WORD>('A' + (key.scancode - SDL_SCANCODE_A));
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return static_cast<os::WORD>('1' + (key.scancode - SDL_SCANCODE_1));
  if (key.scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

}  // namespace sdl_backend
