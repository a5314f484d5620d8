/*
 * Stores what a window needs to come back after a restart as one JSON record per process, and
 * finds, claims and deletes those records. Writing goes from the record to text to an atomic file
 * write; reading runs the other way, and the listing leaves out files that do not parse. Claiming
 * renames the whole folder, which is why reading looks for a snapshot beside its record before
 * trusting the stored path. Deleting an entry takes the snapshot along only when it lies in the
 * record's own folder.
 */
#include "app/document/restore_records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/document/recovery_files.h"
#include "platform/files.h"
#include "platform/no_replace.h"

namespace zelkor {

namespace fs = std::filesystem;

namespace {

// A record is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// lstat does not follow links, so a link to a regular file answers false.
bool is_regular_file_no_link(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

fs::path utf8_to_path(std::string_view text) { return fs::path(std::string(text)); }

std::string path_to_utf8(const fs::path& path) { return path.string(); }

std::string string_member_or_empty(const JsonValue& object, std::string_view key) {
    return json_string_member(object, key, "");
}

bool vec3_from_json(const JsonValue& value, Vec3& out) {
    if (!value.is_array() || value.items.size() != 3) return false;
    // All three numbers are checked before OUT is written, so a false return leaves it unchanged.
    for (const JsonValue& item : value.items)
        if (!item.is_number() || !std::isfinite(item.number)) return false;
    out = {static_cast<float>(value.items[0].number), static_cast<float>(value.items[1].number),
           static_cast<float>(value.items[2].number)};
    return true;
}

JsonValue vec3_to_json(Vec3 v) {
    return json_array({json_number(v.x), json_number(v.y), json_number(v.z)});
}

std::string write_restore_record(const RestoreRecord& r) {
    JsonMembers m;
    m["zelkor_restore"] = json_number(1);
    m["pid"] = json_number(r.pid);
    m["active"] = json_bool(r.active);
    m["document_path"] = json_string(r.document_path);
    m["snapshot_path"] = json_string(r.snapshot_path);
    m["untitled_name"] = json_string(r.untitled_name);
    m["untitled_dir"] = json_string(r.untitled_dir);
    m["from_version"] = json_string(r.from_version);
    m["to_version"] = json_string(r.to_version);
    m["written_unix"] = json_number(static_cast<double>(r.written_unix));
    // The camera is written whole or left out; a record without the "camera" member reads back
    // with has_camera false.
    if (r.has_camera) {
        JsonMembers c;
        c["eye"] = vec3_to_json(r.eye);
        c["target"] = vec3_to_json(r.target);
        c["up"] = vec3_to_json(r.up);
        c["fov_deg"] = json_number(r.fov_deg);
        c["ortho"] = json_bool(r.ortho);
        c["ortho_height"] = json_number(r.ortho_height);
        m["camera"] = json_object(std::move(c));
    }
    std::string text = json_to_string(json_object(std::move(m)), 2);
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

// Only the format number and the pid are required; other members that are missing or of the wrong
// type keep their defaults. OUT is assigned at the very end, so a rejected text leaves it as it
// was.
bool read_restore_record(std::string_view text, RestoreRecord& out) {
    if (text.empty()) return false;
    JsonValue v;
    if (!json_parse(text, v) || !v.is_object()) return false;
    const JsonValue* format = json_member(v, "zelkor_restore");
    // Written as a negated >= so that a NaN would be refused as well. Higher format numbers are
    // accepted.
    if (!format || !format->is_number() || !(format->number >= 1)) return false;
    const JsonValue* pid = json_member(v, "pid");
    // The range is tested before the cast below, because converting a double that does not fit the
    // integer type is undefined.
    if (!pid || !pid->is_number() || !(pid->number >= 1 && pid->number <= 4294967295.0)) return false;
    RestoreRecord r;
    r.pid = static_cast<std::uint32_t>(pid->number);
    if (const JsonValue* a = json_member(v, "active"); a && a->is_bool()) r.active = a->boolean;
    r.document_path = string_member_or_empty(v, "document_path");
    r.snapshot_path = string_member_or_empty(v, "snapshot_path");
    r.untitled_name = string_member_or_empty(v, "untitled_name");
    r.untitled_dir = string_member_or_empty(v, "untitled_dir");
    r.from_version = string_member_or_empty(v, "from_version");
    r.to_version = string_member_or_empty(v, "to_version");
    // Below 9e15 a double still holds every whole number exactly (the limit is 2^53, about
    // 9.007e15), and the cast to 64 bits cannot overflow. A value outside the range is dropped
    // without rejecting the record.
    if (const JsonValue* w = json_member(v, "written_unix"); w && w->is_number() && w->number >= 0 && w->number < 9e15)
        r.written_unix = static_cast<std::int64_t>(w->number);
    if (const JsonValue* c = json_member(v, "camera"); c && c->is_object()) {
        Vec3 eye, target, up;
        const JsonValue* fov = json_member(*c, "fov_deg");
        // Eye, target, up and fov_deg must all be good, or the record is read without a camera.
        // They go into locals first, so no half-read camera reaches the record.
        if (json_member(*c, "eye") && vec3_from_json(*json_member(*c, "eye"), eye) && json_member(*c, "target") &&
            vec3_from_json(*json_member(*c, "target"), target) && json_member(*c, "up") &&
            vec3_from_json(*json_member(*c, "up"), up) && fov && fov->is_number()) {
            const float fov_deg = static_cast<float>(fov->number);
            const JsonValue* ortho = json_member(*c, "ortho");
            const JsonValue* height = json_member(*c, "ortho_height");
            const float ortho_height = height && height->is_number() ? static_cast<float>(height->number) : 0.0f;
            // Tested after narrowing to float, since a finite double such as 1e300 is too large
            // for one.
            if (std::isfinite(fov_deg) && std::isfinite(ortho_height)) {
                r.has_camera = true;
                r.eye = eye;
                r.target = target;
                r.up = up;
                r.fov_deg = fov_deg;
                r.ortho = ortho && ortho->is_bool() && ortho->boolean;
                r.ortho_height = ortho_height;
            }
        }
    }
    out = std::move(r);
    return true;
}

fs::path restore_record_path(const fs::path& folder, std::uint32_t pid) {
    // For process 4120 this gives window-4120.json, so a process that writes again replaces its
    // own record.
    return folder / ("window-" + std::to_string(pid) + ".json");
}

bool write_restore_file(const fs::path& path, const RestoreRecord& record) {
    if (path.empty()) return false;
    // The error is not looked at: if the folder could not be made, the write below fails and
    // reports it.
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    return platform::write_file_atomic(path, write_restore_record(record)).ok;
}

bool read_restore_file(const fs::path& path, restore::Found& out) {
    std::string text;
    if (!platform::read_file(path, text, kMaxRecordBytes)) return false;
    RestoreRecord r;
    if (!read_restore_record(text, r)) return false;
    if (!r.snapshot_path.empty()) {
        // The stored path may name the folder as it was before claim_restore_folder renamed it. A
        // record in restore.claimed-42 that names restore/a.zelk is pointed at
        // restore.claimed-42/a.zelk if that is a regular file; otherwise the stored path is kept.
        const fs::path beside = path.parent_path() / utf8_to_path(r.snapshot_path).filename();
        if (utf8_to_path(r.snapshot_path).has_filename() && is_regular_file_no_link(beside))
            r.snapshot_path = path_to_utf8(beside);
    }
    out = {path, std::move(r)};
    return true;
}

std::vector<restore::Found> list_restore_records(const fs::path& folder) {
    std::vector<restore::Found> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        restore::Found found;
        if (read_restore_file(it->path(), found)) out.push_back(std::move(found));
    }
    std::stable_sort(out.begin(), out.end(), [](const restore::Found& a, const restore::Found& b) {
        // Inactive windows come first and the active one last; within each group the oldest record
        // leads, and the pid breaks ties.
        if (a.record.active != b.record.active) return !a.record.active;
        if (a.record.written_unix != b.record.written_unix) return a.record.written_unix < b.record.written_unix;
        return a.record.pid < b.record.pid;
    });
    return out;
}

fs::path claim_restore_folder(const fs::path& folder, std::uint32_t pid) {
    std::error_code ec;
    // symlink_status makes a link to a folder fail this test, so only a real folder is claimed.
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec))) return {};
    fs::path claimed = folder;
    // The name is appended to the last path component: "restore" claimed by process 42 becomes
    // "restore.claimed-42" beside it.
    claimed += ".claimed-" + std::to_string(pid);
    // Never onto an existing name: exactly one instance wins the plain folder.
    if (!platform::rename_without_replacing(folder, claimed)) return {};
    return claimed;
}

bool discard_restore_entry(const restore::Found& found) {
    bool ok = true;
    const RestoreRecord& r = found.record;
    if (!r.snapshot_path.empty()) {
        const fs::path copy = utf8_to_path(r.snapshot_path);
        std::error_code e1, e2;
        const fs::path copy_folder = fs::weakly_canonical(copy.parent_path(), e1);
        const fs::path record_folder = fs::weakly_canonical(found.path.parent_path(), e2);
        // Both parents are resolved first, so links and ".." cannot make one folder look like two.
        // A snapshot kept elsewhere is left alone and does not count as a failure.
        if (!e1 && !e2 && copy_folder == record_folder) {
            struct stat st {};
            if (::lstat(copy.c_str(), &st) == 0) {
                // Only a regular file is ours to delete; anything else stays and is reported.
                if (S_ISREG(st.st_mode)) ::unlink(copy.c_str());
                // Asks the disk again instead of using unlink's result. A copy that was already
                // missing never gets here, so OK stays true for it.
                ok = ::lstat(copy.c_str(), &st) != 0;
            }
        }
    }
    std::error_code ec;
    // The record goes even when its copy could not be deleted; the result is then still false.
    fs::remove(found.path, ec);
    return ok && !fs::exists(fs::symlink_status(found.path, ec));
}

}  // namespace zelkor
