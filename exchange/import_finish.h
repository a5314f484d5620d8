// What the OBJ and glTF readers share: the size bound of a file they read, the corner UVs
// they collect while adding faces, and the finishing step that welds, links and then
// stores those UVs. Cost: the weld and link of the mesh core (near linear) plus two
// parallel passes over the collected UVs and one over the corner records the array grows by.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// Largest file an importer reads into memory (model files and glTF buffers). Models of
// ten million triangles stay far below it; beyond it memory, not the file, runs out first.
inline constexpr std::size_t kMaxImportFileBytes = std::size_t(1) << 30;

// One face's corner UVs waiting to be stored: the face id and `count` (u, v) pairs, in the
// face's ring order, at uvs[first ...] of the owning list.
struct PendingFaceUvs {
    std::uint32_t face = kNoId;
    std::uint32_t count = 0;
    std::uint64_t first = 0;
};

// The records in the order the faces were added; the pairs of all records packed in one list.
struct PendingUvList {
    std::vector<PendingFaceUvs> records;
    std::vector<Uv> uvs;

    void add(std::uint32_t face, const Uv* pairs, std::uint32_t count) {
        records.push_back({face, count, uvs.size()});
        uvs.insert(uvs.end(), pairs, pairs + count);
    }
};

// Stores the UVs of every record of PARTS (parts in order, records in order) as
// Mesh::set_face_uvs would, record by record: a record whose face ring is unreadable or
// holds another number of corners is skipped. When the face ids rise strictly through all
// records and every ring is a face's own, the records are stored in parallel; otherwise (and
// while the corner UVs are being logged or snapshotted) one by one.
void store_face_uvs(Mesh& mesh, std::span<const PendingUvList> parts);

// The end of every OBJ and glTF import: welds coincident vertices (within 1e-4), links the
// shared edges, then stores the pending UVs (store_face_uvs).
void finish_import(Mesh& mesh, std::span<const PendingUvList> parts);
inline void finish_import(Mesh& mesh, const PendingUvList& pending) {
    finish_import(mesh, std::span<const PendingUvList>(&pending, 1));
}

// Reads a whole regular file of at most kMaxImportFileBytes; false (OUT emptied) when it
// cannot be opened, is no regular file (a folder, a device, a pipe) or is larger.
bool read_file_bytes(const std::filesystem::path& path, std::string& out);

}  // namespace zelkor
