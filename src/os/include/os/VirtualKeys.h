// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual-key codes that key messages carry and a screen backend hands os
// (os/ScreenInput.h), under names of os's own: a platform header defines the usual VK_ names
// as macros. os/WindowMessages.h gives the application and the class library those names.
#pragma once

#include "os/Vocabulary.h"

// Letters and digits are their upper-case ASCII codes.
namespace os::virtual_key {

// The mouse buttons, as GetKeyState asks for them.
inline constexpr WORD kLeftButton = 0x01;
inline constexpr WORD kRightButton = 0x02;
inline constexpr WORD kMiddleButton = 0x04;
inline constexpr WORD kBack = 0x08;
inline constexpr WORD kTab = 0x09;
inline constexpr WORD kReturn = 0x0D;
inline constexpr WORD kShift = 0x10;
inline constexpr WORD kControl = 0x11;
inline constexpr WORD kMenu = 0x12;
inline constexpr WORD kEscape = 0x1B;
inline constexpr WORD kSpace = 0x20;
inline constexpr WORD kPrior = 0x21;  // Page Up
inline constexpr WORD kNext = 0x22;   // Page Down
inline constexpr WORD kEnd = 0x23;
inline constexpr WORD kHome = 0x24;
inline constexpr WORD kLeft = 0x25;
inline constexpr WORD kUp = 0x26;
inline constexpr WORD kRight = 0x27;
inline constexpr WORD kDown = 0x28;
inline constexpr WORD kInsert = 0x2D;
inline constexpr WORD kDelete = 0x2E;
inline constexpr WORD kNumpad0 = 0x60;  // to kNumpad9 = 0x69
inline constexpr WORD kMultiply = 0x6A;
inline constexpr WORD kAdd = 0x6B;
inline constexpr WORD kSubtract = 0x6D;
inline constexpr WORD kDecimal = 0x6E;
inline constexpr WORD kDivide = 0x6F;
inline constexpr WORD kF1 = 0x70;  // to kF12 = 0x7B
// The punctuation keys of a US keyboard.
inline constexpr WORD kOem1 = 0xBA;       // ; :
inline constexpr WORD kOemPlus = 0xBB;    // = +
inline constexpr WORD kOemComma = 0xBC;   // , <
inline constexpr WORD kOemMinus = 0xBD;   // - _
inline constexpr WORD kOemPeriod = 0xBE;  // . >
inline constexpr WORD kOem2 = 0xBF;       // / ?
inline constexpr WORD kOem3 = 0xC0;       // ` ~
inline constexpr WORD kOem4 = 0xDB;       // [ {
inline constexpr WORD kOem5 = 0xDC;       // \ |
inline constexpr WORD kOem6 = 0xDD;       // ] }
inline constexpr WORD kOem7 = 0xDE;       // ' "

}  // namespace os::virtual_key
