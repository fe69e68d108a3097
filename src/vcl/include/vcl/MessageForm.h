// SPDX-License-Identifier: GPL-3.0-or-later
// The message box the application shows when it has something to say, such as an error: a
// small window of its own with the text and an OK button, kept up by a modal loop that also
// answers the messages other threads send meanwhile.
#pragma once

#include <string>

// Shows the box and returns IDOK once the user has closed it (the OK button, Enter, Space or
// Escape). A quit message that comes meanwhile closes it and is posted again.
int ShowMessageForm(const std::string& Text, const std::string& Caption);
