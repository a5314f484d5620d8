// Flattening the shown faces into per-corner triangle arrays with smoothed normals, for the
// glTF writer and the path tracer's scene set-up. One pass gathers the face pairs that share
// normals at each vertex (soft edges, and coincident open sides found by one sort); a second
// pass triangulates each shown face and writes its corners. Near linear in the corners, plus
// the sort of the open edges; reads only.
#include <algorithm>
#include <vector>

#include "core/edit/triangle_corners.h"
#include "core/foundation/parallel.h"
#include "core/foundation/reserve_large.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

struct FacePair {
    std::uint32_t a = kNoId;
    std::uint32_t b = kNoId;
};

// The face pairs listed at each vertex, in one flat list with per-vertex offsets.
struct SmoothLinks {
    std::vector<std::uint32_t> offsets;  // vertex count + 1 entries
    std::vector<FacePair> pairs;

    std::pair<const FacePair*, const FacePair*> at(std::uint32_t vertex) const {
        if (std::uint64_t(vertex) + 1 >= offsets.size()) return {nullptr, nullptr};
        return {pairs.data() + offsets[vertex], pairs.data() + offsets[vertex + 1]};
    }
};

struct PairAtVertex {
    std::uint32_t vertex;
    FacePair pair;
};

// An edge with a face on one side only (or the same face on both), keyed by its end pair.
struct OpenEdge {
    std::uint64_t key;
    std::uint32_t edge;
    std::uint32_t face;
    std::uint32_t v0;
    std::uint32_t v1;
    bool soft;
};

bool live_face(const StampedArray<Face>& faces, std::uint32_t f) {
    return f < faces.size() && faces[f].alive;
}

SmoothLinks gather_smooth_links(const Mesh& mesh) {
    const auto& edges = mesh.edges();
    const auto& hes = mesh.half_edges();
    const auto& faces = mesh.faces();
    const std::uint64_t hc = hes.size();
    const std::uint64_t vc = mesh.vertices().size();
    std::vector<PairAtVertex> listed;
    std::vector<OpenEdge> open;
    // add_soft_face_pair: the pair at both end vertices, when both faces are distinct and alive.
    auto add_pair = [&](std::uint32_t v0, std::uint32_t v1, std::uint32_t fa, std::uint32_t fb) {
        if (fa == fb || !live_face(faces, fa) || !live_face(faces, fb)) return;
        if (v0 < vc) listed.push_back({v0, {fa, fb}});
        if (v1 < vc) listed.push_back({v1, {fa, fb}});
    };
    for (std::uint64_t e = 0; e < edges.size(); ++e) {
        const Edge& rec = edges[e];
        if (!rec.alive) continue;
        const std::uint32_t h = rec.half_edge;
        if (h >= hc) continue;
        const std::uint32_t t = hes[h].twin;
        if (t >= hc) continue;
        const std::uint32_t fh = hes[h].face;
        const std::uint32_t ft = hes[t].face;
        const std::uint32_t v0 = hes[h].vertex;
        const std::uint32_t v1 = hes[t].vertex;
        if (fh != kNoId && ft != kNoId && fh != ft) {
            if (rec.soft && live_face(faces, fh) && live_face(faces, ft)) add_pair(v0, v1, fh, ft);
            continue;
        }
        const std::uint32_t f = fh != kNoId ? fh : ft;
        if (f == kNoId || !live_face(faces, f)) continue;
        open.push_back({edge_key(v0, v1), static_cast<std::uint32_t>(e), f, v0, v1,
                        rec.soft != 0});
    }
    // Coincident open edges: runs of one end pair. Ties by edge id keep the order fixed.
    std::sort(open.begin(), open.end(), [](const OpenEdge& x, const OpenEdge& y) {
        return x.key != y.key ? x.key < y.key : x.edge < y.edge;
    });
    for (std::size_t i = 0; i < open.size();) {
        std::size_t j = i + 1;
        while (j < open.size() && open[j].key == open[i].key) ++j;
        // Every two edges of the run with different faces, one of them soft, pair their
        // faces. With one soft edge in the run that joins all the run's faces into one set,
        // which the pairs of that edge's face with every other face already give: a run of
        // many coincident edges then costs its length, not its square.
        std::size_t soft = i;
        while (soft < j && !open[soft].soft) ++soft;
        if (soft < j) {
            for (std::size_t q = i; q < j; ++q) {
                if (open[q].face == open[soft].face) continue;
                add_pair(open[soft].v0, open[soft].v1, open[soft].face, open[q].face);
            }
        }
        i = j;
    }
    SmoothLinks links;
    links.offsets.assign(vc + 1, 0);
    for (const PairAtVertex& p : listed) ++links.offsets[p.vertex + 1];
    for (std::uint64_t v = 0; v < vc; ++v) links.offsets[v + 1] += links.offsets[v];
    links.pairs.resize(listed.size());
    std::vector<std::uint32_t> fill(links.offsets.begin(), links.offsets.end() - 1);
    for (const PairAtVertex& p : listed) links.pairs[fill[p.vertex]++] = p.pair;
    return links;
}

// smoothed_corner_normal: the unweighted mean of the stored normals of the faces reachable
// from a face across the pairs listed at a vertex, summed in the order a breadth-first walk
// reaches them. Visit marks carry a generation number, so no clearing is needed between
// corners.
class CornerNormals {
  public:
    CornerNormals(const Mesh& mesh, const SmoothLinks& links)
        : faces_(mesh.faces()), links_(links) {}

    Vec3 at(std::uint32_t face, std::uint32_t vertex) {
        const Vec3 own = faces_[face].normal;
        const auto [begin, end] = links_.at(vertex);
        if (begin == end) return own;
        // The marks are made at the first vertex that has pairs: a model without soft or
        // coincident edges never needs them.
        if (marks_.empty()) marks_.assign(faces_.size(), 0u);
        next_generation();
        collected_.clear();
        collected_.push_back(face);
        marks_[face] = generation_;
        for (std::size_t k = 0; k < collected_.size(); ++k) {
            const std::uint32_t g = collected_[k];
            for (const FacePair* p = begin; p != end; ++p) {
                std::uint32_t other = kNoId;
                if (p->a == g) {
                    other = p->b;
                } else if (p->b == g) {
                    other = p->a;
                } else {
                    continue;
                }
                if (!live_face(faces_, other) || marks_[other] == generation_) continue;
                marks_[other] = generation_;
                collected_.push_back(other);
            }
        }
        if (collected_.size() == 1) return own;
        Vec3 sum = own;  // in the order the faces were reached
        for (std::size_t k = 1; k < collected_.size(); ++k) sum = sum + faces_[collected_[k]].normal;
        const Vec3 n = normalize(sum);
        return length_squared(n) < 1e-20f ? own : n;
    }

    // Wrapping to 0 would make every old mark look current: clear them and start at 1.
    void next_generation() {
        if (++generation_ == 0) {
            std::fill(marks_.begin(), marks_.end(), 0u);
            generation_ = 1;
        }
    }

  private:
    const StampedArray<Face>& faces_;
    const SmoothLinks& links_;
    std::vector<std::uint32_t> marks_;
    std::vector<std::uint32_t> collected_;
    std::uint32_t generation_ = 0;
};

// The shown faces triangulated in chunks on several threads, each chunk into its own CHUNK
// record through the emitter MAKE_EMITTER(record) makes for it, called once per face with
// (face, ring, ring points, triangles, the face's corner UVs or null); the records come back
// in face order, so joining them gives exactly what one pass over the faces would write.
template <class Chunk, class MakeEmitter>
std::vector<Chunk> triangulate_shown_faces(const Mesh& mesh, bool want_uvs, MakeEmitter&& make_emitter) {
    constexpr std::uint64_t kFacesPerChunk = std::uint64_t{1} << 14;
    const std::uint64_t fc = mesh.faces().size();
    const std::uint64_t vc = mesh.vertices().size();
    std::vector<Chunk> chunks((fc + kFacesPerChunk - 1) / kFacesPerChunk);
    parallel_chunks(fc, kFacesPerChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t c) {
        auto emit = make_emitter(chunks[c]);
        std::vector<std::uint32_t> ring;
        std::vector<Vec3> points;
        std::vector<Uv> face_uvs;
        std::vector<TriangleIndices> triangles;
        for (std::uint64_t fi = first; fi < last; ++fi) {
            const auto f = static_cast<std::uint32_t>(fi);
            if (!mesh.is_face_visible(f)) continue;
            mesh.face_vertices_into(f, ring);
            if (ring.size() < 3) continue;
            if (std::any_of(ring.begin(), ring.end(), [vc](std::uint32_t v) { return v >= vc; })) {
                continue;  // a damaged ring naming a missing vertex has nothing to draw
            }
            const bool with_uvs = want_uvs && mesh.face_corner_uvs(f, face_uvs) && face_uvs.size() == ring.size();
            points.clear();
            for (std::uint32_t v : ring) points.push_back(mesh.vertices()[v].position());
            triangulate_face_for_export(points, triangles);
            emit(f, ring, points, triangles, with_uvs ? &face_uvs : nullptr);
        }
    });
    return chunks;
}

template <class T>
void append_and_free(std::vector<T>& to, std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
    std::vector<T>().swap(from);
}

}  // namespace

void Mesh::build_triangle_arrays(std::vector<Vec3>& positions, std::vector<Vec3>& normals,
                                 std::vector<std::uint32_t>& materials,
                                 std::vector<Uv>* uvs) const {
    positions.clear();
    normals.clear();
    materials.clear();
    if (uvs != nullptr) uvs->clear();
    const SmoothLinks links = gather_smooth_links(*this);
    struct ChunkCorners {
        std::vector<Vec3> positions;
        std::vector<Vec3> normals;
        std::vector<std::uint32_t> materials;
        std::vector<Uv> uvs;
    };
    const bool want_uvs = uvs != nullptr;
    std::vector<ChunkCorners> chunks =
        triangulate_shown_faces<ChunkCorners>(*this, want_uvs, [&](ChunkCorners& out) {
            return [&out, want_uvs, this, corner_normals = CornerNormals(*this, links),
                    ring_normals = std::vector<Vec3>{}](
                       std::uint32_t f, const std::vector<std::uint32_t>& ring, const std::vector<Vec3>& points,
                       const std::vector<TriangleIndices>& triangles, const std::vector<Uv>* face_uvs) mutable {
                ring_normals.clear();
                for (std::uint32_t v : ring) ring_normals.push_back(corner_normals.at(f, v));
                const auto material = static_cast<std::uint32_t>(faces_[f].material);
                for (const TriangleIndices& t : triangles) {
                    for (const std::uint32_t k : {t.a, t.b, t.c}) {
                        out.positions.push_back(points[k]);
                        out.normals.push_back(ring_normals[k]);
                        out.materials.push_back(material);
                        if (want_uvs) out.uvs.push_back(face_uvs != nullptr ? (*face_uvs)[k] : Uv{});
                    }
                }
            };
        });
    for (ChunkCorners& c : chunks) {
        append_and_free(positions, c.positions);
        append_and_free(normals, c.normals);
        append_and_free(materials, c.materials);
        if (uvs != nullptr) append_and_free(*uvs, c.uvs);
    }
}

void build_triangle_corners(const Mesh& mesh, TriangleCorners& out, bool with_uvs,
                            bool with_materials) {
    out.vertices.clear();
    out.materials.clear();
    out.uvs.clear();
    std::vector<TriangleCorners> chunks =
        triangulate_shown_faces<TriangleCorners>(mesh, with_uvs, [&](TriangleCorners& chunk) {
            return [&chunk, &mesh, with_uvs, with_materials](std::uint32_t f, const std::vector<std::uint32_t>& ring,
                                             const std::vector<Vec3>&, const std::vector<TriangleIndices>& triangles,
                                             const std::vector<Uv>* face_uvs) {
                const auto material = static_cast<std::uint32_t>(mesh.faces()[f].material);
                for (const TriangleIndices& t : triangles) {
                    for (const std::uint32_t k : {t.a, t.b, t.c}) {
                        chunk.vertices.push_back(ring[k]);
                        if (with_materials) chunk.materials.push_back(material);
                        if (with_uvs) chunk.uvs.push_back(face_uvs != nullptr ? (*face_uvs)[k] : Uv{});
                    }
                }
            };
        });
    // The chunks are placed by a running sum and copied in parallel.
    std::vector<std::uint64_t> start(chunks.size() + 1, 0);
    for (std::size_t c = 0; c < chunks.size(); ++c)
        start[c + 1] = start[c] + chunks[c].vertices.size();
    const std::uint64_t corners = start.back();
    reserve_large(out.vertices, corners);
    out.vertices.resize(corners);
    if (with_materials) {
        reserve_large(out.materials, corners);
        out.materials.resize(corners);
    }
    if (with_uvs) {
        reserve_large(out.uvs, corners);
        out.uvs.resize(corners);
    }
    parallel_chunks(chunks.size(), 1, [&](std::uint64_t c, std::uint64_t, std::uint64_t) {
        TriangleCorners& chunk = chunks[c];
        std::copy(chunk.vertices.begin(), chunk.vertices.end(), out.vertices.begin() + start[c]);
        if (with_materials) {
            std::copy(chunk.materials.begin(), chunk.materials.end(), out.materials.begin() + start[c]);
        }
        if (with_uvs) std::copy(chunk.uvs.begin(), chunk.uvs.end(), out.uvs.begin() + start[c]);
        chunk = TriangleCorners{};
    });
}

}  // namespace zelkor
