// When the next automatic update check is due, how the window answers a
// check's verdict, and how install attempts of one version are counted. Pure
// functions over the values kept in update.json.
#pragma once
#include <cstdint>
#include <string>

#include "core/update/update_verdict.h"

namespace zelkor {

struct UpdateCheckTiming {
    std::int64_t last_check_unix = 0;  // 0: no check recorded
    bool last_check_ok = false;
};

struct InstallAttempt {
    std::string version;  // the version last being installed; empty when none
    std::int32_t attempts = 0;
    std::uint64_t attempt_unix = 0;
    bool operator==(const InstallAttempt&) const = default;
};

// Due when never checked, dated after NOW (the clock went back), failed, or
// at least INTERVAL seconds old.
bool update_check_due(const UpdateCheckTiming& timing, std::int64_t now, std::int64_t interval);

// 0 nothing to report, 1 offer the update dialog, 2 a status-line report only
// (invalid announcement, report-only check, or a version whose install was
// started twice or more within the last day).
int update_notice_kind(UpdateVerdict verdict, const std::string& version, const InstallAttempt& attempt,
                       std::uint64_t now, bool report_only);

// The attempt to store before starting the installer of VERSION.
InstallAttempt next_install_attempt(const InstallAttempt& stored, const std::string& version, std::uint64_t now);

}  // namespace zelkor
