// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcl/testing/MessageBoxAnswers.h"

#include <mutex>

#include "os/Windows.h"
#include "vcl/MessageForm.h"

namespace vcl_testing {
namespace {

std::mutex mutex;
std::vector<std::string> texts;

}  // namespace

std::vector<std::string> MessageBoxTexts() {
  std::lock_guard lock(mutex);
  return texts;
}

void ClearMessageBoxes() {
  std::lock_guard lock(mutex);
  texts.clear();
}

}  // namespace vcl_testing

// Linked as an object of the test program, it is found before the class library's own.
int ShowMessageForm(const std::string& Text, const std::string&) {
  std::lock_guard lock(vcl_testing::mutex);
  vcl_testing::texts.push_back(Text);
  return IDOK;
}
