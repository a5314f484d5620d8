#include "app/update/update_timing.h"

#include <gtest/gtest.h>

namespace zelkor {
namespace {

TEST(UpdateCheckTiming, DueRules) {
    const std::int64_t now = 1'800'000'000;
    struct Case {
        UpdateCheckTiming timing;
        bool due;
    };
    const Case cases[] = {
        {{0, true}, true},              // never checked
        {{now - 10, false}, true},      // the last check failed
        {{now + 10, true}, true},       // the clock went back
        {{now - 86399, true}, false},
        {{now - 86400, true}, true},
        {{now, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(update_check_due(c.timing, now, 86400), c.due) << c.timing.last_check_unix;
}

TEST(UpdateNotice, VerdictsAndRepeatedInstallsOfOneVersion) {
    const std::uint64_t now = 1'800'000'000;
    const InstallAttempt none;
    EXPECT_EQ(update_notice_kind(UpdateVerdict::UpToDate, "1.0", none, now, true), 0);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Invalid, "1.0", none, now, false), 2);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", none, now, true), 2);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", none, now, false), 1);

    // Two starts of one version within a day: the dialog does not come back.
    InstallAttempt a = next_install_attempt(none, "1.0", now - 100);
    EXPECT_EQ(a, (InstallAttempt{"1.0", 1, now - 100}));
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", a, now, false), 1);
    a = next_install_attempt(a, "1.0", now - 50);
    EXPECT_EQ(a.attempts, 2);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", a, now, false), 2);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.1", a, now, false), 1);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "", InstallAttempt{"", 5, now}, now, false), 1);
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", a, now - 50 + 86400, false), 1);
    // An attempt dated in the future never counts as recent.
    EXPECT_EQ(update_notice_kind(UpdateVerdict::Newer, "1.0", InstallAttempt{"1.0", 3, now + 10}, now, false), 1);
    // Another version in between starts the count again.
    a = next_install_attempt(a, "1.1", now);
    EXPECT_EQ(a.attempts, 1);
    EXPECT_EQ(next_install_attempt(InstallAttempt{"1.1", -4, 0}, "1.1", now).attempts, 1);
    EXPECT_EQ(next_install_attempt(InstallAttempt{"1.1", INT32_MAX, 0}, "1.1", now).attempts, INT32_MAX);
}

}  // namespace
}  // namespace zelkor
