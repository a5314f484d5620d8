// Face records: the plain description of a face through which cutting operations rebuild the
// whole face set or replace a few faces, and the seam cache that gives a cut one vertex per
// place on an edge. A record carries what a face needs to come back as it was: ring, material,
// layer, visibility, extras and (tagged by corner vertex) its corner UVs.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/records.h"

namespace zelkor {

class Mesh;

// The texture coordinates of one corner, tagged with the corner's vertex: they are put back
// only on a face whose ring still runs through the same vertices in the same order.
struct CornerUvRecord {
    std::uint32_t vertex = kNoId;
    Uv uv;
};

struct FaceRecord {
    std::vector<std::uint32_t> ring;   // corners in winding order
    std::vector<std::uint32_t> edges;  // edge i joins ring[i] and ring[i + 1]; or empty
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
    FaceExtras extras;
    std::vector<CornerUvRecord> uvs;  // one per corner, or empty
};

// The record of one face, as Mesh::face_records gives it; false (record untouched) for a
// dead face, an id out of range or a ring of fewer than three corners.
bool face_record(const Mesh& mesh, std::uint32_t face, FaceRecord& out);

// Mesh::replace_faces where record i stands for old face i: each face made takes the id of
// the face it replaces, so every face keeps its place in id order (half-edge and edge ids are
// new). Returns the face id per record, kNoId where none was made.
std::vector<std::uint32_t> replace_faces_in_place(Mesh& mesh,
                                                  const std::vector<std::uint32_t>& old_faces,
                                                  const std::vector<FaceRecord>& records);

// Drops ids equal to the one before them, then a tail that repeats the first id; lists of
// fewer than two ids are left alone.
void dedupe_ring(std::vector<std::uint32_t>& ring);

// One vertex per (edge, parameter) place during one cutting operation. Key: (edge << 21) | q,
// q = round(clamp(t', 0, 1) * 2^20), t' measured from the end with the smaller vertex id.
class SeamCache {
  public:
    explicit SeamCache(Mesh& mesh) : mesh_(mesh) {}

    // The vertex already made or found at the place (q, then q - 1, then q + 1), or kNoId.
    std::uint32_t find(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t) const;
    // The cached vertex, else a new one at a + t (b - a), moved onto the plane when one is
    // given with a usable normal. kNoId for a missing end or a parameter that is not finite.
    std::uint32_t vertex_at(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t,
                            const Plane* plane = nullptr);
    // Stores the vertex under the place's key unless the key is taken.
    void remember(std::uint32_t edge, std::uint32_t a, std::uint32_t b, float t,
                  std::uint32_t vertex);
    std::uint64_t reused() const { return reused_; }
    std::uint64_t created() const { return created_; }

    static constexpr std::uint32_t kSteps = 1u << 20;
    // The quantised parameter measured from the smaller end id.
    static std::uint32_t quantise(std::uint32_t a, std::uint32_t b, float t);

  private:
    Mesh& mesh_;
    std::unordered_map<std::uint64_t, std::uint32_t> vertices_;
    std::uint64_t reused_ = 0;
    std::uint64_t created_ = 0;
};

}  // namespace zelkor
