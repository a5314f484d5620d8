/*
 * Decides from stored values and a time passed in by the caller; nothing here reads a clock or
 * keeps state.
 */
#include "app/update/update_timing.h"

#include <cstdint>

namespace zelkor {

bool update_check_due(const UpdateCheckTiming& timing, std::int64_t now, std::int64_t interval) {
    if (timing.last_check_unix == 0 || timing.last_check_unix > now || !timing.last_check_ok) return true;
    // With an interval of 86400, a good check 86399 seconds old is not due, and one 86400 seconds
    // old is.
    return now - timing.last_check_unix >= interval;
}

int update_notice_kind(UpdateVerdict verdict, const std::string& version, const InstallAttempt& attempt,
                       std::uint64_t now, bool report_only) {
    if (verdict == UpdateVerdict::UpToDate) return 0;
    if (verdict == UpdateVerdict::Invalid || report_only) return 2;
    // Unsigned on purpose: an attempt dated in the future wraps to a huge age.
    if (!version.empty() && version == attempt.version && attempt.attempts >= 2 && now - attempt.attempt_unix < 86400)
        return 2;
    return 1;
}

InstallAttempt next_install_attempt(const InstallAttempt& stored, const std::string& version, std::uint64_t now) {
    InstallAttempt next;
    next.version = version;
    next.attempt_unix = now;
    // Another version starts again at 1, as does a stored count of zero or less. The count stops
    // at INT32_MAX instead of overflowing.
    next.attempts = (stored.version == version && stored.attempts > 0)
                        ? (stored.attempts < INT32_MAX ? stored.attempts + 1 : INT32_MAX)
                        : 1;
    return next;
}

}  // namespace zelkor
