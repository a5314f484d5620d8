// Owner markers of autosave copies and the copies a later start may offer for
// recovery. Each copy P has a marker P.owner whose first line is the writer's process
// id; the lines after it name the writer's session and the document the copy is of. A
// copy whose marker names a running session is never offered, one whose owner has ended
// is offered at any age, one without a valid marker only while it is young enough.
// Declined copies move into the "discarded" subfolder without replacing anything there.
// UI thread; the processes meet only through the file system.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zelkor {

// Who made an autosave copy, as its owner marker says: the process, the session it ran (the
// boot and the process's start, so that a process id given again later, even to this
// program, names another session), and the document the copy was made of.
struct CopyOwner {
    std::uint32_t pid = 0;  // 0: no marker, or one that holds no id from 1 to 4294967295
    std::string session;    // empty for a marker that names none
    std::string document;   // the document's absolute path (UTF-8); empty for an untitled one
};

struct RecoveryCandidate {
    std::filesystem::path path;
    std::int64_t written_unix = 0;  // last write, whole seconds since 1970 (UTC)
    std::string display_name;       // UTF-8
    std::string document;           // the marker's document path; empty when it names none
};

// PATH with ".owner" appended.
std::filesystem::path owner_marker_path(const std::filesystem::path& path);
// The marker of PATH now names OWNER: the process id and a line feed, then "session " and the
// session, and "document " and the document's path (its '%', line feeds and carriage returns
// written %25, %0A and %0D), each on a line of its own when not empty. Written through the
// safe writer: false on failure, with the old marker whole and no temporary left.
bool write_owner_marker(const std::filesystem::path& path, const CopyOwner& owner);
// What the marker of the copy at PATH says; a pid of 0 when there is none or its first line
// holds no valid id (white space before the number is skipped, anything after it ignored).
CopyOwner read_owner_marker(const std::filesystem::path& path);
// Deletes the copy and then its marker (a link is removed, never followed);
// true when neither is there afterwards.
bool remove_with_owner_marker(const std::filesystem::path& path);

// Whether the session that OWNER names still runs.
using AliveTest = std::function<bool(const CopyOwner& owner)>;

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
