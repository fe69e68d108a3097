// SPDX-License-Identifier: GPL-3.0-or-later
// An ALSA error handler that prints nothing. ALSA prints every failed probe on stderr, which on
// a machine without a sound card or a sequencer is a screenful; a backend sets this handler
// around its probes and says what matters in one line of its own.
#pragma once

namespace backends {

inline void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace backends
