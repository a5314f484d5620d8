// Corner UVs collected before they are stored: the face and its (u, v) pairs in ring order,
// the pairs of all faces packed in one list, stored at the end with one call. Cost: two
// parallel passes over the collected UVs and one over the corner records the array grows by.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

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

// The largest magnitude of a texture coordinate an import keeps; a coordinate beyond it (or
// one that is not a finite number) leaves its face without texture coordinates.
inline constexpr float kMaxTextureCoordinate = 1.0e12f;

// True when both numbers are finite and within kMaxTextureCoordinate.
inline bool is_texture_coordinate(Uv uv) {
    return std::fabs(uv.u) <= kMaxTextureCoordinate && std::fabs(uv.v) <= kMaxTextureCoordinate;
}

// Stores the UVs of every record of PARTS (parts in order, records in order) as
// Mesh::set_face_uvs would, record by record: a record whose face ring is unreadable or
// holds another number of corners is skipped. When the face ids rise strictly through all
// records and every ring is a face's own, the records are stored in parallel; otherwise (and
// while the corner UVs are being logged or snapshotted) one by one. With UNUSABLE, a record
// holding a pair that is_texture_coordinate refuses is skipped too, and counted there.
void store_face_uvs(Mesh& mesh, std::span<const PendingUvList> parts,
                    std::uint64_t* unusable = nullptr);

}  // namespace zelkor
