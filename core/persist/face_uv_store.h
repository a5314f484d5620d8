// Corner UVs collected before they are stored: the face and its (u, v) pairs in ring order,
// the pairs of all faces packed in one list, stored at the end with one call. Cost: two
// parallel passes over the collected UVs and one over the corner records the array grows by.
#pragma once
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

// Stores the UVs of every record of PARTS (parts in order, records in order) as
// Mesh::set_face_uvs would, record by record: a record whose face ring is unreadable or
// holds another number of corners is skipped. When the face ids rise strictly through all
// records and every ring is a face's own, the records are stored in parallel; otherwise (and
// while the corner UVs are being logged or snapshotted) one by one.
void store_face_uvs(Mesh& mesh, std::span<const PendingUvList> parts);

}  // namespace zelkor
