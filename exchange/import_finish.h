// What the OBJ and glTF readers share: the size bound of a file they read, the corner UVs
// they collect while adding faces, and the finishing step that welds, links and then
// stores those UVs. Cost: the weld and link of the mesh core (near linear) plus one pass
// over the collected UVs.
#pragma once
#include <cstdint>
#include <filesystem>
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
    // Appends another list whose face ids are already final.
    void append(const PendingUvList& other);
};

// The end of every OBJ and glTF import: welds coincident vertices (within 1e-4), links the
// shared edges, then stores each pending record's UVs with Mesh::set_face_uvs in record order.
void finish_import(Mesh& mesh, const PendingUvList& pending);

// Reads a whole regular file of at most kMaxImportFileBytes; false (OUT emptied) when it
// cannot be opened, is no regular file (a folder, a device, a pipe) or is larger.
bool read_file_bytes(const std::filesystem::path& path, std::string& out);

}  // namespace zelkor
