// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PendulixE2e.h"

namespace e2e {

std::string StartAndWait(PendulixApp& app, const std::map<std::string, std::string>& environment,
                         std::optional<User> user, const std::string& title) {
  app.Start(environment, user);
  const std::optional<std::string> window = app.WaitForWindow(kPatience, title);
  if (!window) {
    ADD_FAILURE() << "no window; the program said: " << app.Process().Errors();
    return "";
  }
  return *window;
}

std::optional<End> WaitForEnd(PendulixApp& app, std::chrono::milliseconds patience) {
  const auto begin = std::chrono::steady_clock::now();
  const std::optional<ExitStatus> status = app.Process().WaitForExit(patience);
  if (!status) {
    ADD_FAILURE() << "still running after " << patience.count() << " ms";
    return std::nullopt;
  }
  return End{*status, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)};
}

std::chrono::milliseconds ExpectCleanEnd(PendulixApp& app, Said said) {
  const std::optional<End> end = WaitForEnd(app);
  if (end) {
    EXPECT_TRUE(end->status.exited && end->status.code == 0)
        << (end->status.exited ? "status " : "signal ") << end->status.code << "; it said: " << app.Process().Errors();
  }
  if (said == Said::Nothing) {
    EXPECT_EQ(app.Process().Errors(), "");
  }
  return end ? end->took : std::chrono::milliseconds(kPatience);
}

}  // namespace e2e
