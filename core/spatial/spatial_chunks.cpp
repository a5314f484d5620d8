// Chunk builders of the spatial index: one chunk per 1,024-element block copies out ids,
// positions, rings and flags of the alive elements, records the half-edge and vertex blocks
// it read, and indexes its items with a Bvh. Cost: O(block size · log) per chunk; a chunk
// whose item boxes come out the same as those of the chunk it replaces (the block or one it
// read was written, but not what the chunk copies out) takes that chunk's tree, for a copy.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mesh/mesh.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

constexpr std::uint32_t kChunkSize = 1024;
constexpr float kPad = 0.001f;

std::uint32_t block_of(std::uint32_t id) {
    return id / kChunkSize;
}

// The blocks a chunk reads, noted as it reads them: a block is appended unless it is one of
// the last two appended, and the list is sorted and made unique once the chunk is read. A
// chunk's rings mostly alternate between two blocks (the rows of a grid), so the two are kept
// at hand and most notes are two compares; a list of every corner's block would leave an
// entry for nearly every corner to sort.
class BlockNotes {
  public:
    explicit BlockNotes(std::vector<std::uint32_t>& list) : list_(list) {}
    void note(std::uint32_t id) {
        const std::uint32_t b = block_of(id);
        if (b == last_ || b == before_) return;
        list_.push_back(b);
        before_ = last_;
        last_ = b;
    }

  private:
    std::vector<std::uint32_t>& list_;
    // No block number reaches these (ids are 32-bit, blocks a thousandth of that).
    std::uint32_t last_ = ~std::uint32_t{0};
    std::uint32_t before_ = ~std::uint32_t{0};
};

Aabb padded(Aabb b) {
    b.min -= Vec3{kPad, kPad, kPad};
    b.max += Vec3{kPad, kPad, kPad};
    return b;
}

// The same bytes in both lists.
template <class T>
bool same_items(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

void sort_unique_ids(std::vector<std::uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.shrink_to_fit();
}

bool is_regular_polygon(const Vec3* p, std::uint32_t n, Vec3& centre) {
    if (n <= 4) return false;
    Vec3 c;
    for (std::uint32_t k = 0; k < n; ++k) c += p[k];
    c = c * (1.0f / static_cast<float>(n));
    float r = 0.0f;
    float l = 0.0f;
    for (std::uint32_t k = 0; k < n; ++k) {
        r += length(p[k] - c);
        l += length(p[(k + 1) % n] - p[k]);
    }
    r /= static_cast<float>(n);
    l /= static_cast<float>(n);
    if (!(r > 1e-5f) || !(l > 1e-5f)) return false;
    const Vec3 nn = newell_sum(p, n);
    const float len2 = length_squared(nn);
    if (len2 < 1e-20f) return false;
    const Vec3 axis = nn * (1.0f / std::sqrt(len2));
    const float step = 6.28318530717958647692f / static_cast<float>(n);
    bool first_positive = false;
    for (std::uint32_t k = 0; k < n; ++k) {
        const Vec3 dk = p[k] - c;
        const Vec3 dn = p[(k + 1) % n] - c;
        if (std::fabs(length(dk) - r) > 0.02f * r) return false;
        if (std::fabs(length(p[(k + 1) % n] - p[k]) - l) > 0.02f * l) return false;
        if (std::fabs(dot(axis, dk)) > 0.02f * r) return false;
        const float theta = std::atan2(dot(axis, cross(dk, dn)), dot(dk, dn));
        if (std::fabs(std::fabs(theta) - step) > 0.1f * step) return false;
        if (k == 0) {
            first_positive = theta > 0.0f;
        } else if ((theta > 0.0f) != first_positive) {
            return false;
        }
    }
    centre = c;
    return true;
}

std::shared_ptr<MeshSpatialIndex::VertexChunk> build_vertex_chunk(const Mesh& mesh,
                                                                  std::uint32_t block,
                                                                  std::uint64_t hash) {
    auto chunk = std::make_shared<MeshSpatialIndex::VertexChunk>();
    chunk->block_hash = hash;
    const auto& vs = mesh.vertices();
    const std::uint64_t first = std::uint64_t(block) * kChunkSize;
    const std::uint64_t end = std::min<std::uint64_t>(first + kChunkSize, vs.size());
    chunk->vertex_ids.reserve(kChunkSize);
    chunk->positions.reserve(kChunkSize);
    for (std::uint64_t v = first; v < end; ++v) {
        if (!vs[v].alive) continue;
        chunk->vertex_ids.push_back(static_cast<std::uint32_t>(v));
        chunk->positions.push_back(vs[v].position());
    }
    std::vector<Aabb> boxes(chunk->positions.size());
    constexpr std::uint32_t kRun = MeshSpatialIndex::kScanRun;
    chunk->run_boxes.resize((boxes.size() + kRun - 1) / kRun);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i].min = chunk->positions[i];
        boxes[i].max = chunk->positions[i];
        chunk->run_boxes[i / kRun].include_point(chunk->positions[i]);
    }
    chunk->tree = LazyBvh(std::move(boxes));
    chunk->box = chunk->tree.root_box();
    return chunk;
}

std::shared_ptr<MeshSpatialIndex::EdgeChunk> build_edge_chunk(
    const Mesh& mesh, std::uint32_t block, std::uint64_t hash,
    const MeshSpatialIndex::EdgeChunk* replaced) {
    auto chunk = std::make_shared<MeshSpatialIndex::EdgeChunk>();
    chunk->block_hash = hash;
    const auto& es = mesh.edges();
    const auto& hs = mesh.half_edges();
    const auto& vs = mesh.vertices();
    const std::uint64_t nh = hs.size();
    const std::uint64_t nv = vs.size();
    const std::uint64_t first = std::uint64_t(block) * kChunkSize;
    const std::uint64_t end = std::min<std::uint64_t>(first + kChunkSize, es.size());
    // Sized for the whole block, filled through plain stores and cut to what was filled.
    chunk->edge_ids.resize(kChunkSize);
    chunk->first_endpoints.resize(kChunkSize);
    chunk->second_endpoints.resize(kChunkSize);
    chunk->pickable.resize(kChunkSize);
    std::vector<Aabb> boxes(kChunkSize);
    std::uint32_t indexed = 0;
    BlockNotes half_edge_notes(chunk->half_edge_blocks);
    BlockNotes vertex_notes(chunk->vertex_blocks);
    for (std::uint64_t e = first; e < end; ++e) {
        const Edge& edge = es[e];
        if (!edge.alive) continue;
        const std::uint32_t h = edge.half_edge;
        if (h != kNoId) half_edge_notes.note(h);
        if (h >= nh) {
            if (h != kNoId) chunk->read_valid_half_edges = 0;
            continue;
        }
        const HalfEdge& he = hs[h];
        const std::uint32_t t = he.twin;
        if (t != kNoId) half_edge_notes.note(t);
        if (t >= nh) {
            if (t != kNoId) chunk->read_valid_half_edges = 0;
            continue;
        }
        const std::uint32_t va = he.vertex;
        const std::uint32_t vb = hs[t].vertex;
        if (va != kNoId) vertex_notes.note(va);
        if (vb != kNoId) vertex_notes.note(vb);
        if (va >= nv || vb >= nv) {
            if ((va != kNoId && va >= nv) || (vb != kNoId && vb >= nv)) {
                chunk->read_alive_vertices = 0;
            }
            continue;
        }
        const Vertex& first_vertex = vs[va];
        const Vertex& second_vertex = vs[vb];
        if (!first_vertex.alive || !second_vertex.alive) chunk->read_alive_vertices = 0;
        const Vec3 a = first_vertex.position();
        const Vec3 b = second_vertex.position();
        chunk->edge_ids[indexed] = static_cast<std::uint32_t>(e);
        chunk->first_endpoints[indexed] = a;
        chunk->second_endpoints[indexed] = b;
        chunk->pickable[indexed] = edge.seam == 0 ? 1 : 0;
        boxes[indexed] = padded_segment_box(a, b);
        ++indexed;
    }
    chunk->edge_ids.resize(indexed);
    chunk->first_endpoints.resize(indexed);
    chunk->second_endpoints.resize(indexed);
    chunk->pickable.resize(indexed);
    boxes.resize(indexed);
    constexpr std::uint32_t kRun = MeshSpatialIndex::kScanRun;
    chunk->run_boxes.resize((indexed + kRun - 1) / kRun);
    // A segment box's min corner is never above its max corner (a coordinate that is not a
    // number is one in both), so the mins and the maxes alone give the run's box.
    for (std::uint32_t i = 0; i < indexed; ++i) {
        Aabb& run = chunk->run_boxes[i / kRun];
        const Aabb& b = boxes[i];
        run.min = {std::min(run.min.x, b.min.x), std::min(run.min.y, b.min.y),
                   std::min(run.min.z, b.min.z)};
        run.max = {std::max(run.max.x, b.max.x), std::max(run.max.y, b.max.y),
                   std::max(run.max.z, b.max.z)};
    }
    sort_unique_ids(chunk->half_edge_blocks);
    sort_unique_ids(chunk->vertex_blocks);
    // The item boxes are those of the end points alone.
    if (replaced != nullptr && same_items(chunk->first_endpoints, replaced->first_endpoints) &&
        same_items(chunk->second_endpoints, replaced->second_endpoints)) {
        chunk->tree = replaced->tree;
    } else {
        chunk->tree = LazyBvh(std::move(boxes));
    }
    chunk->box = chunk->tree.root_box();
    return chunk;
}

std::shared_ptr<MeshSpatialIndex::FaceChunk> build_face_chunk(
    const Mesh& mesh, std::uint32_t block, std::uint64_t hash,
    const MeshSpatialIndex::FaceChunk* replaced) {
    auto chunk = std::make_shared<MeshSpatialIndex::FaceChunk>();
    MeshSpatialIndex::FaceChunk& c = *chunk;
    c.block_hash = hash;
    const auto& fs = mesh.faces();
    const auto& hs = mesh.half_edges();
    const auto& vs = mesh.vertices();
    const std::uint64_t nh = hs.size();
    const std::uint64_t nv = vs.size();
    const std::uint64_t first = std::uint64_t(block) * kChunkSize;
    const std::uint64_t end = std::min<std::uint64_t>(first + kChunkSize, fs.size());
    // The per-face lists are sized for the whole block and filled through plain stores, the
    // ring lists for three corners a face and grown when a ring needs more; all are cut to
    // what was filled at the end (keeping the capacity a reserve would have given).
    auto size_face_lists = [&c](std::size_t faces) {
        c.face_ids.resize(faces);
        c.ring_offsets.resize(faces + 1);
        c.centroids.resize(faces);
        c.normals.resize(faces);
        c.has_plane.resize(faces);
        c.regular.resize(faces);
    };
    size_face_lists(kChunkSize);
    c.boxed_faces.resize(kChunkSize);
    std::vector<Aabb> boxes(kChunkSize);
    std::vector<std::uint32_t>& ring_ids = c.ring_vertex_ids;
    std::vector<Vec3>& ring_positions = c.ring_positions;
    ring_ids.resize(3 * kChunkSize + 64);
    ring_positions.resize(3 * kChunkSize + 64);
    std::uint32_t faces = 0;
    std::uint32_t boxed = 0;
    std::size_t corners_filled = 0;
    c.ring_offsets[0] = 0;
    float plane_deviation = 0.0f;
    bool all_rings_alive = true;
    BlockNotes half_edge_notes(c.half_edge_blocks);
    BlockNotes vertex_notes(c.vertex_blocks);
    for (std::uint64_t f = first; f < end; ++f) {
        const Face& face = fs[f];
        if (!face.alive) continue;
        // 1. Ring walk, bounded by the half-edge count plus one steps; the ring's vertex ids
        // go straight into the chunk's list.
        const std::size_t ring_start = corners_filled;
        std::size_t ring_end = ring_start;
        const std::uint32_t s = face.first_half_edge;
        if (s != kNoId) half_edge_notes.note(s);
        if (s != kNoId && s >= nh) c.read_valid_half_edges = 0;
        if (s < nh && hs[s].alive) {
            std::uint32_t g = s;
            std::uint64_t steps = 0;
            for (;;) {
                half_edge_notes.note(g);
                const HalfEdge& he = hs[g];
                if (ring_end == ring_ids.size()) ring_ids.resize(2 * ring_ids.size());
                ring_ids[ring_end++] = he.vertex;
                g = he.next;
                ++steps;
                if (steps > nh + 1) {
                    ring_end = ring_start;
                    break;
                }
                if (g == s || g == kNoId) break;
                if (g >= nh) {
                    half_edge_notes.note(g);
                    c.read_valid_half_edges = 0;
                    break;
                }
            }
            if (g != kNoId) half_edge_notes.note(g);
        }
        if (ring_positions.size() < ring_ids.size()) ring_positions.resize(ring_ids.size());
        corners_filled = ring_end;
        // 2. Ring copy.
        const std::uint32_t local = faces++;
        c.face_ids[local] = static_cast<std::uint32_t>(f);
        Vec3 sum;
        std::uint32_t valid = 0;
        bool all_valid = true;
        bool all_alive = true;
        Aabb box;
        for (std::size_t j = ring_start; j < ring_end; ++j) {
            const std::uint32_t v = ring_ids[j];
            if (v != kNoId) vertex_notes.note(v);
            if (v < nv) {
                const Vertex& vertex = vs[v];
                const Vec3 p = vertex.position();
                ring_positions[j] = p;
                sum += p;
                ++valid;
                box.include_point(p);
                if (!vertex.alive) {
                    all_alive = false;
                    all_rings_alive = false;
                }
            } else {
                c.rings_valid = 0;
                ring_positions[j] = Vec3{};
                all_valid = false;
            }
        }
        c.ring_offsets[local + 1] = static_cast<std::uint32_t>(ring_end);
        // 3. Centroid and stored normal.
        c.centroids[local] = valid > 0 ? sum * (1.0f / static_cast<float>(valid)) : Vec3{};
        c.normals[local] = face.normal;
        const Vec3* pts = ring_positions.data() + ring_start;
        const auto corners = static_cast<std::uint32_t>(ring_end - ring_start);
        // 4. Regular polygon.
        Vec3 centre;
        const bool sound = all_valid && all_alive;
        c.regular[local] = corners >= 5 && sound && is_regular_polygon(pts, corners, centre);
        // 5. Usable plane and the chunk's deviation.
        const float n2 = length_squared(face.normal);
        const bool plane = n2 >= 1e-12f && corners >= 3 && sound;
        c.has_plane[local] = plane ? 1 : 0;
        if (plane) {
            const Vec3 n = face.normal * (1.0f / std::sqrt(n2));
            const float d0 = dot(n, pts[0]);
            for (std::uint32_t k = 0; k < corners; ++k) {
                plane_deviation = std::max(plane_deviation, std::fabs(dot(n, pts[k]) - d0));
            }
        }
        // 6. Box.
        if (corners >= 3 && valid > 0) {
            c.boxed_faces[boxed] = local;
            boxes[boxed] = padded(box);
            ++boxed;
        } else {
            c.unboxed_faces.push_back(local);
        }
    }
    size_face_lists(faces);
    c.boxed_faces.resize(boxed);
    boxes.resize(boxed);
    ring_ids.resize(corners_filled);
    ring_positions.resize(corners_filled);
    c.plane_deviation = plane_deviation;
    c.read_alive_vertices = c.rings_valid && all_rings_alive ? 1 : 0;
    sort_unique_ids(c.half_edge_blocks);
    sort_unique_ids(c.vertex_blocks);
    // The item boxes follow from the boxed faces' rings: the same faces with the same ring
    // positions, every ring vertex a valid id in both, give the same boxes.
    if (replaced != nullptr && c.rings_valid && replaced->rings_valid &&
        same_items(c.boxed_faces, replaced->boxed_faces) &&
        same_items(c.ring_offsets, replaced->ring_offsets) &&
        same_items(c.ring_positions, replaced->ring_positions)) {
        c.tree = replaced->tree;
    } else {
        c.tree = LazyBvh(std::move(boxes));
    }
    c.box_a = c.tree.root_box();
    c.box_b = c.box_a;
    for (std::uint32_t local : c.unboxed_faces) {
        c.box_b.include_point(c.centroids[local]);
        for (std::uint32_t j = c.ring_offsets[local]; j < c.ring_offsets[local + 1]; ++j) {
            if (c.ring_vertex_ids[j] < nv) c.box_b.include_point(c.ring_positions[j]);
        }
    }
    return chunk;
}

}  // namespace zelkor
