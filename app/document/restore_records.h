// Per-window restore records: before an update every window leaves
// "window-<pid>.json" in the restore folder saying what it had open (document,
// recovery copy of unsaved changes, untitled name and folder, versions, time,
// whether it started the update, its camera). After the update one instance
// claims the folder by renaming it and reopens the records. The files may be
// damaged or planted: reads are size-capped, a bad record is skipped, and a
// discard deletes only regular files inside the record's own folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json.h"
#include "core/math/vec.h"

namespace zelkor {

struct RestoreRecord {
    std::uint32_t pid = 0;
    bool active = false;  // this window started the update
    std::string document_path;
    std::string snapshot_path;
    std::string untitled_name;
    std::string untitled_dir;
    std::string from_version;
    std::string to_version;
    std::int64_t written_unix = 0;
    bool has_camera = false;
    Vec3 eye{0.0f, 0.0f, 0.0f};
    Vec3 target{0.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    float fov_deg = 0.0f;
    bool ortho = false;
    float ortho_height = 0.0f;

    bool operator==(const RestoreRecord&) const = default;
};

namespace restore {
struct Found {
    std::filesystem::path path;  // the record file
    RestoreRecord record;
};
}  // namespace restore

// The record as JSON (keys in byte order, indent 2) and a final line feed.
std::string write_restore_record(const RestoreRecord& record);
// Parses a record; OUT is replaced only on success. Rejected: not a JSON
// object, "zelkor_restore" missing or below 1, "pid" missing or outside
// 1..4294967295. A damaged camera drops only the camera.
bool read_restore_record(std::string_view text, RestoreRecord& out);

std::filesystem::path restore_record_path(const std::filesystem::path& folder, std::uint32_t pid);
// Through the safe writer; the parent folder is made when missing.
bool write_restore_file(const std::filesystem::path& path, const RestoreRecord& record);
// Reads one record file. A recovery copy of the recorded name lying beside the
// record (a regular file, not a link) replaces the recorded snapshot path.
bool read_restore_file(const std::filesystem::path& path, restore::Found& out);
// The readable "*.json" records of FOLDER in restore order: inactive first,
// then by time, then by pid (the window that started the update comes last).
std::vector<restore::Found> list_restore_records(const std::filesystem::path& folder);
// Renames FOLDER to FOLDER.claimed-<pid>; empty when it is gone, not a folder,
// or another instance claimed it first.
std::filesystem::path claim_restore_folder(const std::filesystem::path& folder, std::uint32_t pid);
// Deletes the entry's recovery copy (only a regular file in the record's own
// folder) and the record; true when both are gone.
bool discard_restore_entry(const restore::Found& found);

std::filesystem::path utf8_to_path(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);
std::string string_member_or_empty(const JsonValue& object, std::string_view key);
bool vec3_from_json(const JsonValue& value, Vec3& out);
JsonValue vec3_to_json(Vec3 v);

}  // namespace zelkor
