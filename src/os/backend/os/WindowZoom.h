// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom of the program's windows, as the screen backend shows it: the application sets it
// from its settings, and the screen backend reads it and sets it when the user changes it with
// the zoom keys. The backend calls os/Zoom.h as the application does.
#pragma once

#include "os/Zoom.h"
