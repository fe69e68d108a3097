// SPDX-License-Identifier: GPL-3.0-or-later
// A window message as the class library's message handlers receive it.
#pragma once

#include "os/Windows.h"

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
