// SPDX-License-Identifier: GPL-3.0-or-later
#include "PracticeTitle.h"

#include <vector>

namespace {
constexpr const char* kDash = " \u2014 ";
constexpr const char* kArrow = " \u2192 ";
}  // namespace

std::string TitleWithPractice(const std::string& title, const TPracticeShown& shown) {
  std::vector<std::string> parts;
  if (shown.subdivision > 1) parts.push_back(std::to_string(shown.subdivision) + " per beat");
  // The space goes on its own: " silent" in one piece is stored by the compiler in immediates
  // that spell "lentH", which lintian takes for a misspelling in the package's executable.
  if (shown.silentBars)
    parts.push_back(std::to_string(shown.silentBars->play) + "/" + std::to_string(shown.silentBars->rest) + ' ' +
                    "silent");
  if (shown.trainer)
    parts.push_back("trainer " + std::to_string(shown.trainer->tempo) + kArrow + std::to_string(shown.trainer->to));
  if (shown.muted) parts.push_back("muted");
  if (parts.empty()) return title;
  std::string text = title + (title.find(kDash) == std::string::npos ? kDash : ", ");
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
  return text;
}
