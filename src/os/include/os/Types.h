// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services' vocabulary (os/Vocabulary.h) at global scope, with TRUE and
// FALSE, as the application and the class library write it. A platform header declares these
// names too, so no header of the seam between os and the backends includes this one.
#pragma once

#include "os/Vocabulary.h"

using os::BOOL;
using os::BYTE;
using os::DWORD;
using os::DWORD_PTR;
using os::LONG;
using os::LPARAM;
using os::LRESULT;
using os::SHORT;
using os::UINT;
using os::UINT_PTR;
using os::ULONGLONG;
using os::WORD;
using os::WPARAM;

using os::Handle;
using os::HINSTANCE;
using os::HMIDIOUT;
using os::HWND;

using os::POINT;
using os::RECT;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
