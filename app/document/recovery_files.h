// Owner markers of autosave copies and the copies a later start may offer for
// recovery. Each copy P has a marker P.owner holding the writer's process id
// and a line feed; a copy whose marker names a running instance is never
// offered, one whose owner has ended is offered at any age, one without a
// valid marker only while it is young enough. Declined copies move into the
// "discarded" subfolder without replacing anything there. UI thread; the
// processes meet only through the file system.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zelkor {

struct RecoveryCandidate {
    std::filesystem::path path;
    std::int64_t written_unix = 0;  // last write, whole seconds since 1970 (UTC)
    std::string display_name;       // UTF-8
};

// PATH with ".owner" appended.
std::filesystem::path owner_marker_path(const std::filesystem::path& path);
// The marker of PATH now holds PID and a line feed. Written through the safe
// writer: false on failure, with the old marker whole and no temporary left.
bool write_owner_marker(const std::filesystem::path& path, std::uint32_t pid);
// Deletes the copy and then its marker (a link is removed, never followed);
// true when neither is there afterwards.
bool remove_with_owner_marker(const std::filesystem::path& path);

using AliveTest = std::function<bool(std::uint32_t pid)>;

// The non-empty regular ".zelk" files of FOLDER (any letter case, no
// subfolders, no symbolic links) that no running instance owns, newest first
// and by path among equal times. A copy without a valid marker (1 to
// 4294967295) is taken only when NOW minus its write time is at most MAX_AGE.
std::vector<RecoveryCandidate> list_recovery_candidates(const std::filesystem::path& folder, const AliveTest& alive,
                                                        std::int64_t now, std::int64_t max_age);

// The file name without its extension, less a trailing "-<hex digits>" (so
// house-c0ffee.zelk reads "house"); "Untitled" when nothing is left.
std::string recovery_display_name(const std::filesystem::path& path);

// Moves the copy into "discarded" beside it as "name.zelk", "name (2).zelk" ..
// "name (9999).zelk", the first free one (an existing file is never replaced),
// and deletes its old marker. Empty when it could not be moved: the copy and
// its marker then stay where they are.
std::filesystem::path move_to_discarded(const std::filesystem::path& path);

}  // namespace zelkor
