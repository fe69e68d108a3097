// SPDX-License-Identifier: GPL-3.0-or-later
// What the win32 screen makes of Windows' input without a window: its key codes beside
// <windows.h>'s own, the characters of WM_CHAR, the zoom keys, the zoom of a monitor's density,
// and the UTF-16 of titles and the clipboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "backends/win32/DesktopScale.h"
#include "backends/win32/KeyMap.h"
#include "backends/win32/TypedText.h"
#include "backends/win32/Utf16.h"
#include "backends/win32/ZoomKeys.h"
#include "os/VirtualKeys.h"

namespace {

using namespace win32_backend;
namespace vk = os::virtual_key;

TEST(Win32InputTest, OsNamesEveryKeyByWindowsOwnCode) {
  const struct {
    int windows;
    os::WORD os;
  } same[] = {
      {VK_BACK, vk::kBack},          {VK_TAB, vk::kTab},           {VK_RETURN, vk::kReturn},
      {VK_SHIFT, vk::kShift},        {VK_CONTROL, vk::kControl},   {VK_MENU, vk::kMenu},
      {VK_ESCAPE, vk::kEscape},      {VK_SPACE, vk::kSpace},       {VK_PRIOR, vk::kPrior},
      {VK_NEXT, vk::kNext},          {VK_END, vk::kEnd},           {VK_HOME, vk::kHome},
      {VK_LEFT, vk::kLeft},          {VK_UP, vk::kUp},             {VK_RIGHT, vk::kRight},
      {VK_DOWN, vk::kDown},          {VK_INSERT, vk::kInsert},     {VK_DELETE, vk::kDelete},
      {VK_NUMPAD0, vk::kNumpad0},    {VK_NUMPAD9, vk::kNumpad0 + 9}, {VK_MULTIPLY, vk::kMultiply},
      {VK_ADD, vk::kAdd},            {VK_SUBTRACT, vk::kSubtract}, {VK_DECIMAL, vk::kDecimal},
      {VK_DIVIDE, vk::kDivide},      {VK_F1, vk::kF1},             {VK_F12, vk::kF1 + 11},
      {VK_OEM_1, vk::kOem1},         {VK_OEM_PLUS, vk::kOemPlus},  {VK_OEM_COMMA, vk::kOemComma},
      {VK_OEM_MINUS, vk::kOemMinus}, {VK_OEM_PERIOD, vk::kOemPeriod}, {VK_OEM_2, vk::kOem2},
      {VK_OEM_3, vk::kOem3},         {VK_OEM_4, vk::kOem4},        {VK_OEM_5, vk::kOem5},
      {VK_OEM_6, vk::kOem6},         {VK_OEM_7, vk::kOem7},        {'A', 'A'},
      {'Z', 'Z'},                    {'0', '0'},                   {'9', '9'},
      // Sides of the modifiers, as injected input may carry them: the one key os names.
      {VK_LSHIFT, vk::kShift},       {VK_RSHIFT, vk::kShift},      {VK_LCONTROL, vk::kControl},
      {VK_RCONTROL, vk::kControl},   {VK_LMENU, vk::kMenu},        {VK_RMENU, vk::kMenu},
  };
  for (const auto& [windows, os] : same) {
    EXPECT_EQ(VirtualKeyFor(static_cast<os::WORD>(windows)), os) << "Windows' key 0x" << std::hex << windows;
    if (windows < VK_LSHIFT) {
      EXPECT_EQ(windows, os) << "os's code is Windows' own";
    }
  }
  // The buttons' codes are never keys; the rest has no name in os, as on the sdl screen.
  for (const int none : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_CAPITAL, VK_NUMLOCK, VK_LWIN, VK_APPS, VK_F13,
                         VK_PROCESSKEY, VK_PACKET, VK_OEM_102, VK_CLEAR, 0xFF})
    EXPECT_EQ(VirtualKeyFor(static_cast<os::WORD>(none)), 0) << "Windows' key 0x" << std::hex << none;
}

TEST(Win32InputTest, TypedCharactersBecomeUtf8WithoutTheControlCharactersOsTypesItself) {
  TypedText typed;
  EXPECT_EQ(typed.Take(u'7'), "7");
  EXPECT_EQ(typed.Take(u'\u00e9'), "\xc3\xa9");
  EXPECT_EQ(typed.Take(u'\u20ac'), "\xe2\x82\xac");
  // Backspace, Tab, Enter, Ctrl+Enter, Escape, Ctrl+A, Ctrl+V, Ctrl+Backspace.
  for (const char16_t control : {u'\b', u'\t', u'\r', u'\n', u'\x1b', u'\x01', u'\x16', u'\x7f'})
    EXPECT_EQ(typed.Take(control), "") << static_cast<int>(control);
  // U+1F3B5 comes as a surrogate pair, one message each.
  EXPECT_EQ(typed.Take(0xD83C), "");
  EXPECT_EQ(typed.Take(0xDFB5), "\xf0\x9f\x8e\xb5");
  // Halves without their other are no characters; what follows them is.
  EXPECT_EQ(typed.Take(0xDFB5), "");
  EXPECT_EQ(typed.Take(0xD83C), "");
  EXPECT_EQ(typed.Take(u'4'), "4");
}

TEST(Win32InputTest, TheZoomKeysChooseAZoomAndTakeTheirCharacterAndRelease) {
  const struct {
    os::WORD key;
    int shown;
    int chosen;
  } cases[] = {
      {vk::kOemPlus, 1, 2}, {vk::kAdd, 3, 4},      {vk::kOemPlus, 4, 4}, {vk::kOemMinus, 2, 1},
      {vk::kSubtract, 1, 1}, {'0', 3, 0},          {vk::kNumpad0, 2, 0},
  };
  for (const auto& [key, shown, chosen] : cases) {
    ZoomKeys keys;
    const auto taken = keys.KeyDown(key, true, false, shown);
    ASSERT_TRUE(taken && taken->chosen) << key;
    EXPECT_EQ(*taken->chosen, chosen) << key << " at " << shown;
    EXPECT_TRUE(keys.TakesCharacter());
    EXPECT_FALSE(keys.TakesCharacter()) << "one character";
    EXPECT_FALSE(keys.TakesKeyUp(vk::kControl));
    EXPECT_TRUE(keys.TakesKeyUp(key));
  }
  ZoomKeys keys;
  EXPECT_FALSE(keys.KeyDown(vk::kOemPlus, false, false, 1)) << "without Ctrl";
  EXPECT_FALSE(keys.KeyDown(vk::kOemPlus, true, true, 1)) << "AltGr";
  EXPECT_FALSE(keys.KeyDown('A', true, false, 1));
  EXPECT_FALSE(keys.TakesCharacter());
  EXPECT_FALSE(keys.TakesKeyUp('A'));
  // The character of the key that follows a zoom key is that key's.
  ASSERT_TRUE(keys.KeyDown(vk::kOemMinus, true, false, 2));
  EXPECT_FALSE(keys.KeyDown('5', false, false, 1));
  EXPECT_FALSE(keys.TakesCharacter());
}

TEST(Win32InputTest, AMonitorsDensityGivesTheNearestWholeZoom) {
  const struct {
    unsigned dpi;
    int zoom;
  } cases[] = {{0, 1}, {72, 1}, {96, 1}, {120, 1}, {144, 2}, {192, 2}, {240, 3}, {288, 3}, {384, 4}, {768, 4}};
  for (const auto& [dpi, zoom] : cases) EXPECT_EQ(ZoomForDpi(dpi), zoom) << dpi;
}

TEST(Win32InputTest, TitlesAndTheClipboardGoBetweenUtf8AndUtf16) {
  const std::string text = "Pendulix \xe2\x99\xa9 120 \xf0\x9f\x8e\xb5";
  const std::u16string wide = Utf16FromUtf8(text);
  EXPECT_EQ(wide, u"Pendulix \u2669 120 \U0001F3B5");
  EXPECT_EQ(Utf8FromUtf16(wide), text);
  // What is no UTF-8, and half a pair, is one replacement character each.
  EXPECT_EQ(Utf16FromUtf8("a\xff" "b\xe2\x99" "c"), u"a\uFFFDb\uFFFD\uFFFDc");
  EXPECT_EQ(Utf16FromUtf8("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD") << "an encoded surrogate";
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'x', char16_t(0xD83C)}), "x\xef\xbf\xbd");
  EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDFB5), u'y'}), "\xef\xbf\xbdy");
}

}  // namespace
