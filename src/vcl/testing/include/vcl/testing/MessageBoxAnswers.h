// SPDX-License-Identifier: GPL-3.0-or-later
// For tests only: message boxes answered at once, unseen. A test program that links
// pendulix_vcl_testing gets this in place of the class library's message box window
// (ShowMessageForm, vcl/MessageForm.h): each box the application shows is answered IDOK and
// its text kept, so that a test on the headless screen can run on and read what was said.
#pragma once

#include <string>
#include <vector>

namespace vcl_testing {

// The texts of the message boxes answered so far, oldest first.
std::vector<std::string> MessageBoxTexts();
void ClearMessageBoxes();

}  // namespace vcl_testing
