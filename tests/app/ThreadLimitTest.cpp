// SPDX-License-Identifier: GPL-3.0-or-later
// Started when the user's limit on processes and threads is reached, so that the beat thread
// cannot be made: the error is shown, and PAUSE and OFF go on working. In a child process, as
// an ordinary user (the limit does not bind root) with a limit of one.
#include <sys/resource.h>
#include <unistd.h>

#include "AppFixture.h"
#include "support/ChildRun.h"

namespace {

TEST_F(AppTest, WithNoThreadLeftTheProgramShowsTheErrorAndPauseAndOffStillWork) {
  if (geteuid() == 0 && RunInChild([] { return BecomeNobody() ? 0 : 1; }) != 0)
    GTEST_SKIP() << "root cannot become an ordinary user here";
  const int result = RunInChild([this] {
    if (geteuid() == 0 && !BecomeNobody()) return 2;
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) return 3;

    Application->CreateForm(FMain);
    FMain->Show();
    headless::RunUntilIdle();
    const auto texts = vcl_testing::MessageBoxTexts();
    EXPECT_EQ(texts.empty() ? "" : texts[0], "Thread creation error: Resource temporarily unavailable.");

    for (int press = 0; press < 2; ++press) {  // pause, and go on
      Press(kPauseClick.x, kPauseClick.y);
      Release(kPauseClick.x, kPauseClick.y);
      EXPECT_EQ(Inside().Paused(), press == 0);
    }
    Press(kOffClick.x, kOffClick.y);
    Release(kOffClick.x, kOffClick.y);
    Application->Run();  // what is left of it after OFF: the end
    FMain = nullptr;
    EXPECT_FALSE(device->IsOpen());
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_NE(result, kChildHung) << "PAUSE or OFF hung";
  EXPECT_EQ(result, 0);
}

}  // namespace
