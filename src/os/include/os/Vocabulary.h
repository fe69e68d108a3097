// SPDX-License-Identifier: GPL-3.0-or-later
// The integer widths, handles, points and rectangles that the operating-system services speak
// in, inside namespace os so that they stand beside a platform's own headers (<windows.h>
// declares the same names at global scope): the seam between os and the backends uses these.
// The application and the class library take them at global scope through os/Types.h.
#pragma once

#include <compare>
#include <cstdint>

namespace os {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using UINT = std::uint32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG = std::int32_t;
using SHORT = std::int16_t;

// A handle is a number that names an object kept by the services; 0 names nothing.
template <class Tag>
struct Handle {
  std::uintptr_t value = 0;

  constexpr Handle() = default;
  constexpr explicit Handle(std::uintptr_t v) : value(v) {}
  constexpr explicit operator bool() const { return value != 0; }
  constexpr auto operator<=>(const Handle&) const = default;
};

using HWND = Handle<struct WindowTag>;
using HMIDIOUT = Handle<struct MidiOutTag>;
using HINSTANCE = Handle<struct InstanceTag>;

struct POINT {
  LONG x = 0;
  LONG y = 0;
  constexpr bool operator==(const POINT&) const = default;
};

// Right and bottom are exclusive.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  constexpr bool operator==(const RECT&) const = default;
};

}  // namespace os
