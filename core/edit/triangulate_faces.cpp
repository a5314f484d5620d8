// Replacing n-gon faces by triangles. A face is erased only once at least one of its
// triangles can be built, so a ring that repeats ids keeps its face. Linear in the ring
// length per face, plus the triangulator. The whole-mesh form triangulates the faces in
// parallel (each face's triangles depend only on its own ring), appends every triangle with
// one bulk build, erases the replaced faces, links the triangles to each other and to the
// faces around them, and retires the old edges that the triangles took over, so no edge of
// a replaced face is left behind without a face. The links are written face by face where
// each face's diagonals and ring say they go, after one table shows that no vertex pair is
// met twice (linear in the corners); a mesh where that does not hold is linked by a search
// over the triangles' vertex pairs instead, with the same records. For a command's undo the
// old records the run writes can be noted as it goes: the linking in place lists them while
// it reads the rings, the search has them listed from the rings first.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "core/edit/triangulate_faces.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/chunk_steps.h"
#include "core/mesh/erase.h"
#include "core/mesh/mesh.h"
#include "core/mesh/parallel_ranges.h"
#include "core/mesh/record_storage.h"

namespace zelkor {

namespace {

// Room a pass over many faces keeps from one face to the next.
struct RingScratch {
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
};

// The triangles (ring positions) that triangulate_or_fan gives for the ring RING of vertex
// ids, into S.triangles; none when a corner names a missing vertex. A convex quad, most faces
// of a model, is given its fan at once: is_convex_quad_3d answers as the ring test the
// triangulator starts with, without that test's copy of the ring.
void ring_triangles(const Mesh& mesh, const std::vector<std::uint32_t>& ring, RingScratch& s) {
    s.triangles.clear();
    s.points.clear();
    const auto& vertices = mesh.vertices();
    for (std::uint32_t v : ring) {
        // A damaged ring naming a missing vertex has no positions to triangulate.
        if (v >= vertices.size()) return;
        s.points.push_back(vertices[v].position());
    }
    const std::vector<Vec3>& p = s.points;
    if (p.size() == 4 && is_convex_quad_3d(p[0], p[1], p[2], p[3])) {
        s.triangles.push_back({0, 1, 2});
        s.triangles.push_back({0, 2, 3});
        return;
    }
    s.triangles = triangulate_or_fan(p);
}

// The vertex ids of the triangles that replace the face of ring RING (vertex ids), three per
// triangle, appended to OUT (the triangles add_triangle will build; none when the face is
// left alone); their ring positions appended to POSITIONS when given, and DROPPED set when
// a triangle repeats an id.
template <class Ids>
void ring_replacement_triangles(const Mesh& mesh, const std::vector<std::uint32_t>& ring,
                                RingScratch& s, Ids& out,
                                std::vector<TriangleIndices>* positions = nullptr,
                                bool* dropped = nullptr) {
    if (ring.size() < 4) return;
    ring_triangles(mesh, ring, s);
    // add_triangle refuses repeated ids; keep only the triangles it will build.
    for (const TriangleIndices& t : s.triangles) {
        const std::uint32_t a = ring[t.a], b = ring[t.b], c = ring[t.c];
        if (a == b || b == c || a == c) {
            if (dropped != nullptr) *dropped = true;
            continue;
        }
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        if (positions != nullptr) positions->push_back(t);
    }
}

// The same for FACE, whose ring is read into RING.
void replacement_triangles(const Mesh& mesh, std::uint32_t face, std::vector<std::uint32_t>& ring,
                           RingScratch& s, std::vector<std::uint32_t>& out) {
    mesh.face_vertices_into(face, ring);
    ring_replacement_triangles(mesh, ring, s, out);
}

// The edges of FACE's ring that a side of one of its triangles TRIANGLES (three ids each,
// COUNT ids) runs along, appended to OUT: the edges the triangles take over. A side the
// triangulation lost (a ring that repeats an id) keeps its edge. KEYS and HALF_EDGES are
// scratch.
void covered_ring_edges(const Mesh& mesh, std::uint32_t face, const std::uint32_t* triangles,
                        std::size_t count, std::vector<std::uint64_t>& keys,
                        std::vector<std::uint32_t>& half_edges, std::vector<std::uint32_t>& out) {
    keys.clear();
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const std::uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        keys.insert(keys.end(),
                    {vertex_pair_key(a, b), vertex_pair_key(b, c), vertex_pair_key(c, a)});
    }
    std::sort(keys.begin(), keys.end());
    mesh.face_half_edges_into(face, half_edges);
    const auto& hs = mesh.half_edges();
    for (std::size_t i = 0; i < half_edges.size(); ++i) {
        const HalfEdge& h = hs[half_edges[i]];
        const std::uint32_t to = hs[half_edges[(i + 1) % half_edges.size()]].vertex;
        if (h.edge != kNoId &&
            std::binary_search(keys.begin(), keys.end(), vertex_pair_key(h.vertex, to))) {
            out.push_back(h.edge);
        }
    }
}

// What the bulk builders take for the triangles of SOURCE: its material, layer, visibility
// and extras.
FaceAttributes attributes_like(const Face& source) {
    FaceAttributes a;
    a.material = source.material;
    a.layer = source.layer;
    a.visible = source.visible;
    a.extras = source.extras;
    return a;
}

// Appends COUNT triangle rings of SOURCE to the bulk builder's OFFSETS and ATTRIBUTES, with
// the face's material, layer, visibility and extras; true when the face is off every layer.
bool append_rings_like(const Face& source, std::uint32_t count,
                       std::vector<std::uint32_t>& offsets,
                       std::vector<FaceAttributes>& attributes) {
    const FaceAttributes a = attributes_like(source);
    for (std::uint32_t t = 0; t < count; ++t) {
        offsets.push_back(offsets.back() + 3);
        attributes.push_back(a);
    }
    return source.layer == kInvalidLayer;
}

// The bulk builders read layer -1 as "keep the default": the triangles made of a face off
// every layer (their ATTRIBUTES say so; the I-th is face FACE_OF(I)) are put off every layer
// like the face.
template <class FaceOf>
void keep_off_every_layer(Mesh& mesh, const std::vector<FaceAttributes>& attributes,
                          FaceOf face_of) {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].layer == kInvalidLayer) {
            mesh.faces().write(face_of(i)).layer = kInvalidLayer;
        }
    }
}

// Appends the triangles IDS (three ids each) one by one with SOURCE's material, layer,
// extras and visibility.
void append_triangles_like(Mesh& mesh, const Face& source, const std::uint32_t* ids,
                           std::size_t count) {
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const auto made = mesh.add_triangle(ids[i], ids[i + 1], ids[i + 2]);
        if (!made) continue;
        mesh.set_face_material(*made, source.material);
        if (source.layer == kInvalidLayer) {
            // The layer setter refuses -1; the triangles stay off every layer like the face.
            mesh.faces().write(*made).layer = kInvalidLayer;
        } else {
            mesh.set_face_layer(*made, source.layer);
        }
        mesh.set_face_extras(*made, source.extras);
        if (!source.visible) mesh.set_face_visible(*made, 0);
    }
}

// ---------------- linking each face's triangles where they are ----------------
//
// The triangles of a face meet each other along its diagonals and the faces around along its
// ring, so their links are known face by face: a diagonal pairs the two triangles that share
// it, and a ring side pairs with the face across the old edge (a face that stays keeps the
// edge, a replaced one gives the side of its own triangle there). This gives the records that
// linking the island triangles by a search over their vertex pairs gives, as long as every
// vertex pair is met by one old edge or one diagonal only and the records around are in
// order; anything else (a ring repeating an id, edges doubled between two vertices, a
// diagonal along another edge, damaged links) is left to that search.

// A triangle side that is a diagonal of its face: this bit and its partner side's index in
// the face's sides; a ring side is the face's old half-edge along it.
constexpr std::uint32_t kDiagonalSide = 0x80000000u;

// How a side links: across a face that stays, across a replaced face, along the mesh's
// border, or along a diagonal.
enum SideKind : std::uint8_t { kAcrossKept, kAcrossReplaced, kAlongBorder, kAlongDiagonal };

// The sides of FACE's triangles POSITIONS (ring positions; N the ring's length) against its
// ring half-edges RING_HALF_EDGES, appended to SIDES; false when a ring side is not run once
// along the ring's direction or a diagonal is not shared by two triangles the two ways.
// DIAGONALS is scratch.
bool classify_sides(const std::vector<TriangleIndices>& positions, std::size_t first,
                    const std::vector<std::uint32_t>& ring_half_edges, std::vector<std::uint8_t>& covered,
                    std::vector<std::uint64_t>& diagonals, std::vector<std::uint32_t>& sides) {
    const std::uint32_t n = static_cast<std::uint32_t>(ring_half_edges.size());
    covered.assign(n, 0);
    diagonals.clear();
    const std::size_t base = sides.size();
    for (std::size_t q = first; q < positions.size(); ++q) {
        const std::uint32_t p[3] = {positions[q].a, positions[q].b, positions[q].c};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t pa = p[k], pb = p[(k + 1) % 3];
            if (pa >= n || pb >= n) return false;
            const std::uint32_t local = static_cast<std::uint32_t>(sides.size() - base);
            if (pb == (pa + 1 == n ? 0 : pa + 1)) {
                const std::uint32_t r = ring_half_edges[pa];
                if (covered[pa] != 0 || r >= kDiagonalSide) return false;
                covered[pa] = 1;
                sides.push_back(r);
            } else if (pa == (pb + 1 == n ? 0 : pb + 1)) {
                return false;
            } else {
                // (lower position, higher position, direction, side) in one sortable key.
                const std::uint64_t lo = std::min(pa, pb), hi = std::max(pa, pb);
                if (local >= (1u << 20) || hi >= (1u << 21)) return false;
                diagonals.push_back((lo << 42) | (hi << 21) | (std::uint64_t(pa > pb) << 20) |
                                    local);
                sides.push_back(kDiagonalSide);
            }
        }
    }
    for (std::uint8_t c : covered) {
        if (c == 0) return false;
    }
    if (diagonals.size() % 2 != 0) return false;
    std::sort(diagonals.begin(), diagonals.end());
    for (std::size_t i = 0; i < diagonals.size(); i += 2) {
        const std::uint64_t x = diagonals[i], y = diagonals[i + 1];
        if ((x >> 21) != (y >> 21) || ((x >> 20) & 1) == ((y >> 20) & 1)) return false;
        if (i + 2 < diagonals.size() && (diagonals[i + 2] >> 21) == (x >> 21)) return false;
        const std::uint32_t sx = static_cast<std::uint32_t>(x & 0xFFFFF);
        const std::uint32_t sy = static_cast<std::uint32_t>(y & 0xFFFFF);
        sides[base + sx] = kDiagonalSide | sy;
        sides[base + sy] = kDiagonalSide | sx;
    }
    return true;
}

// classify_sides of a fan (0, q + 1, q + 2), q = 0 .. n - 3, over the ring half-edges
// RING_HALF_EDGES of its n corners, what the triangulator gives every convex ring: triangle q
// runs from corner 0 along the diagonal shared with triangle q - 1 (the ring's first side for
// the first), along the ring side q + 1, and back along the diagonal shared with triangle
// q + 1 (the ring's last side for the last). True when POSITIONS is that fan, with its sides
// appended to SIDES; rings longer than the general classification takes are left to it.
bool fan_sides(const std::vector<TriangleIndices>& positions,
               const std::vector<std::uint32_t>& ring_half_edges,
               std::vector<std::uint32_t>& sides) {
    const std::size_t n = ring_half_edges.size();
    if (n < 3 || n > 65536 || positions.size() != n - 2) return false;
    for (std::size_t q = 0; q + 2 < n; ++q) {
        const TriangleIndices fan{0, static_cast<std::uint32_t>(q + 1),
                                  static_cast<std::uint32_t>(q + 2)};
        if (!(positions[q] == fan)) return false;
    }
    const std::uint32_t* r = ring_half_edges.data();
    for (std::uint32_t q = 0; q + 2 < n; ++q) {
        sides.push_back(q == 0 ? r[0] : kDiagonalSide | (3 * q - 1));
        sides.push_back(r[q + 1]);
        sides.push_back(q + 3 == n ? r[n - 1] : kDiagonalSide | (3 * q + 3));
    }
    return true;
}

// One chunk of targets: their triangles (vertex ids), per target the triangle count, per
// triangle side its ring half-edge or diagonal partner, and later its kind.
struct TargetChunk {
    // The triangles as the bulk builder takes them: three ids each (of distinct vertices of
    // the mesh), with the attributes of their face.
    RingPart part;
    bool off_every_layer = false;  // some face of the chunk is
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> sides;
    std::vector<std::uint8_t> kinds;
    std::vector<std::uint64_t> pairs;        // vertex pairs to enter in the table
    std::vector<std::uint64_t> across;       // old half-edge << 32 | side, across a replaced face
    std::uint64_t first_triangle = 0;        // of the whole build
    // The old records the linking writes, each once, when they are noted: every ring
    // half-edge; the twin and edge of a side along the border or across a face that stays;
    // the edge of a side across a replaced face on the side its edge record names.
    std::vector<std::uint32_t> noted_half_edges;
    std::vector<std::uint32_t> noted_edges;
};

// A table of the vertex pairs the triangles link along, each entered once; a second entry of
// a pair means two edges or diagonals meet one pair. Homes follow the lower vertex, scaled to
// the vertices' range, so a mesh listed in vertex order fills it nearly in order.
class PairTable {
  public:
    PairTable(std::uint64_t entries, std::uint32_t lowest, std::uint32_t highest) {
        homes_ = entries + entries / 4 + 1;
        lowest_ = lowest;
        const std::uint64_t range = std::uint64_t(highest) - lowest + 1;
        scale_ = (homes_ << 32) / range;
        slots_.resize(homes_ + kProbes);
        parallel_chunks_yielding(slots_.size(), 65536,
                                 [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                     std::fill(slots_.data() + first, slots_.data() + last, 0);
                                 });
    }
    // False when the pair is in already or its run of slots is full.
    bool enter(std::uint32_t a, std::uint32_t b, bool alone) {
        const std::uint64_t key = vertex_pair_key(a, b) + 1;  // 0 marks a free slot
        std::uint64_t s = (std::uint64_t(std::min(a, b) - lowest_) * scale_) >> 32;
        for (const std::uint64_t end = s + kProbes; s < end; ++s) {
            std::uint64_t expected = 0;
            if (claim_word(slots_[s], expected, key, alone)) return true;
            if (expected == key) return false;
        }
        return false;
    }

  private:
    static constexpr std::uint64_t kProbes = 64;
    RecordVector<std::uint64_t> slots_;
    std::uint64_t homes_ = 0;
    std::uint64_t scale_ = 0;
    std::uint32_t lowest_ = 0;
};

// The records along the sides of FACE's triangles (from the chunk's side BEFORE, ids as
// the triangles' ids) checked for the shape the linking in place reads, each side's kind
// noted, the pairs to enter and the sides across a replaced face (TARGET_FLAG) kept; false
// when a record is out of that shape.
bool check_sides(const Mesh& mesh, std::uint32_t face, std::size_t before,
                 const std::vector<std::uint8_t>& target_flag, bool note, TargetChunk& c) {
    const HalfEdge* hs = mesh.half_edges().data();
    const Edge* es = mesh.edges().data();
    const Face* fs = mesh.faces().data();
    const std::uint64_t hc = mesh.half_edges().size();
    const std::uint64_t ec = mesh.edges().size();
    const std::uint64_t fc = mesh.faces().size();
    const std::uint64_t vc = mesh.vertices().size();
    // Each side's kind is appended in side order (the chunk's earlier faces have theirs).
    for (std::size_t side = before; side < c.sides.size(); ++side) {
        const std::size_t t3 = side / 3, corner = side % 3;
        const std::uint32_t a = c.part.ids[side];
        const std::uint32_t b = c.part.ids[3 * t3 + (corner + 1) % 3];
        if (a >= vc || b >= vc) return false;
        const std::uint32_t r = c.sides[side];
        if (r & kDiagonalSide) {
            c.kinds.push_back(kAlongDiagonal);
            if ((r & ~kDiagonalSide) > side - before) c.pairs.push_back(vertex_pair_key(a, b));
            continue;
        }
        const HalfEdge& rh = hs[r];
        const std::uint32_t x = rh.edge, t = rh.twin;
        if (!(rh.alive && rh.face == face && rh.vertex == a && x < ec && es[x].alive && t < hc &&
              t != r && hs[t].alive && hs[t].twin == r && hs[t].vertex == b && hs[t].edge == x &&
              (es[x].half_edge == r || es[x].half_edge == t))) {
            return false;
        }
        const std::uint32_t tf = hs[t].face;
        const bool live = tf != kNoId && tf < fc && fs[tf].alive;
        bool enter = true;
        SideKind kind = kAlongBorder;
        if (live && target_flag[tf]) {
            if (tf == face) return false;
            kind = kAcrossReplaced;
            c.across.push_back((std::uint64_t(r) << 32) | side);
            enter = es[x].half_edge == r;
        } else if (live) {
            const std::uint32_t un = hs[t].next;
            if (!(un < hc && hs[un].alive && hs[un].vertex == a)) return false;
            kind = kAcrossKept;
        }
        c.kinds.push_back(kind);
        if (enter) c.pairs.push_back(vertex_pair_key(a, b));
        if (note) {
            // Across a replaced face the twin is a ring half-edge of that face, noted there.
            c.noted_half_edges.push_back(r);
            if (kind != kAcrossReplaced) c.noted_half_edges.push_back(t);
            if (enter) c.noted_edges.push_back(x);
        }
    }
    return true;
}

// ---------------- noting the records written ----------------

// The records of ARRAY that IDS name, into OUT: sized once and copied in parallel.
template <class T>
void copy_noted(const StampedArray<T>& array, const RecordVector<std::uint32_t>& ids,
                RecordVector<T>& out) {
    {
        OverwriteGrowth unwritten;
        out.clear();
        out.resize(ids.size());
    }
    const T* from = array.data();
    T* to = out.data();
    const std::uint32_t* id = ids.data();
    parallel_chunks_yielding(ids.size(), 65536,
                             [=](std::uint64_t first, std::uint64_t last, std::uint64_t) {
                                 for (std::uint64_t i = first; i < last; ++i) to[i] = from[id[i]];
                             });
}

// The records before the run of the ids RECORDS lists.
void note_before(const Mesh& mesh, TriangulatedRecords& records) {
    copy_noted(mesh.half_edges(), records.half_edge_ids, records.half_edges_before);
    copy_noted(mesh.edges(), records.edge_ids, records.edges_before);
}

// The records after the run of the ids RECORDS lists.
void note_after(const Mesh& mesh, TriangulatedRecords& records) {
    copy_noted(mesh.half_edges(), records.half_edge_ids, records.half_edges_after);
    copy_noted(mesh.edges(), records.edge_ids, records.edges_after);
}

// The edges of every ring of four or more sides, and both half-edges of each (and the one its
// edge record names), each once: what the search over vertex pairs may write besides the
// faces. The half-edges are marked and read off in id order.
void note_ngon_ring_ids(const Mesh& m, TriangulatedRecords& records) {
    const auto& hs = m.half_edges();
    const auto& es = m.edges();
    std::vector<std::uint8_t> seen(es.size(), 0);
    std::vector<std::uint8_t> half_edge_seen(hs.size(), 0);
    std::vector<std::uint32_t> ring;
    records.edge_ids.clear();
    records.half_edge_ids.clear();
    std::uint64_t marked = 0;
    for (std::uint64_t f = 0; f < m.faces().size(); ++f) {
        if (m.face_side_count(static_cast<std::uint32_t>(f)) < 4) continue;
        m.face_half_edges_into(static_cast<std::uint32_t>(f), ring);
        for (std::uint32_t h : ring) {
            const std::uint32_t e = hs[h].edge;
            if (e >= es.size() || seen[e]) continue;
            seen[e] = 1;
            records.edge_ids.push_back(e);
            for (std::uint32_t x : {es[e].half_edge, h, hs[h].twin}) {
                if (x < hs.size() && half_edge_seen[x] == 0) {
                    half_edge_seen[x] = 1;
                    ++marked;
                }
            }
        }
    }
    records.half_edge_ids.reserve(marked);
    for (std::uint64_t h = 0; h < half_edge_seen.size() && records.half_edge_ids.size() < marked;
         ++h) {
        if (half_edge_seen[h] != 0) records.half_edge_ids.push_back(static_cast<std::uint32_t>(h));
    }
}

// The chunks' lists LIST joined in chunk order into OUT, each chunk's list released.
void join_noted(std::vector<TargetChunk>& chunks, std::vector<std::uint32_t> TargetChunk::*list,
                RecordVector<std::uint32_t>& out) {
    std::vector<std::uint64_t> at(chunks.size() + 1, 0);
    for (std::size_t k = 0; k < chunks.size(); ++k) at[k + 1] = at[k] + (chunks[k].*list).size();
    {
        OverwriteGrowth unwritten;
        out.clear();
        out.resize(at.back());
    }
    parallel_chunks_yielding(chunks.size(), 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        std::vector<std::uint32_t>& l = chunks[k].*list;
        std::copy(l.begin(), l.end(), out.data() + at[k]);
        std::vector<std::uint32_t>().swap(l);
    });
}

// Triangulates TARGETS and links the triangles face by face, erasing the old edges they
// retire; REPLACED receives how many faces were replaced, and RECORDS (when given) the old
// records written. False, with nothing changed, when the arrays are watched or the mesh is
// not in the shape described above.
bool triangulate_all_in_place(Mesh& mesh, const std::vector<std::uint32_t>& targets,
                              std::uint64_t& replaced_count, TriangulatedRecords* records) {
    auto& hs_array = mesh.half_edges();
    auto& es_array = mesh.edges();
    auto& fs_array = mesh.faces();
    if (hs_array.has_logs() || hs_array.has_snapshots() || es_array.has_logs() ||
        es_array.has_snapshots() || fs_array.has_logs() || fs_array.has_snapshots()) {
        return false;
    }
    const std::uint64_t hc = hs_array.size();
    const std::uint64_t ec = es_array.size();
    const std::uint64_t fc = fs_array.size();
    if (hc >= kDiagonalSide) return false;

    // Every target gives triangles here (else the search takes over), so the targets are
    // the faces replaced.
    std::vector<std::uint8_t> target_flag(fc, 0);
    for (std::uint32_t f : targets) target_flag[f] = 1;
    constexpr std::uint64_t kStep = 4096;
    const std::uint64_t chunk_count = (targets.size() + kStep - 1) / kStep;
    std::vector<TargetChunk> chunks(chunk_count);
    std::vector<std::uint32_t> lows(chunk_count, kNoId), highs(chunk_count, 0);
    std::atomic<bool> regular{true};
    std::atomic<bool> out_of_memory{false};
    parallel_chunks_yielding(
        targets.size(), kStep, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            try {
                std::vector<std::uint32_t> ring, ring_half_edges;
                RingScratch scratch;
                std::vector<TriangleIndices> positions;
                std::vector<std::uint8_t> covered;
                std::vector<std::uint64_t> diagonals;
                const HalfEdge* hs = mesh.half_edges().data();
                TargetChunk& c = chunks[k];
                c.counts.reserve(last - first);
                // Room for a chunk of quads, the most common face: two triangles, six sides,
                // four of them pairs to enter and ring records to note.
                const std::uint64_t n = last - first;
                c.part.ids.reserve(6 * n);
                c.part.sizes.reserve(2 * n);
                c.part.attributes.reserve(2 * n);
                c.sides.reserve(6 * n);
                c.kinds.reserve(6 * n);
                c.pairs.reserve(3 * n);
                if (records != nullptr) {
                    c.noted_half_edges.reserve(3 * n);
                    c.noted_edges.reserve(2 * n);
                }
                for (std::uint64_t i = first; i < last; ++i) {
                    if (!regular.load(std::memory_order_relaxed)) return;
                    const std::size_t before = c.part.ids.size();
                    bool dropped = false;
                    positions.clear();
                    // One walk gives the ring's half-edges and, through them, its vertices.
                    mesh.face_half_edges_into(targets[i], ring_half_edges);
                    ring.resize(ring_half_edges.size());
                    for (std::size_t j = 0; j < ring.size(); ++j) {
                        ring[j] = hs[ring_half_edges[j]].vertex;
                    }
                    ring_replacement_triangles(mesh, ring, scratch, c.part.ids, &positions,
                                               &dropped);
                    const std::size_t made = (c.part.ids.size() - before) / 3;
                    c.counts.push_back(static_cast<std::uint32_t>(made));
                    if (made == 0) {
                        // A face of four or more sides that gives no triangle stays, and its
                        // neighbours would be read as replaced: left to the search.
                        regular.store(false, std::memory_order_relaxed);
                        return;
                    }
                    if (dropped ||
                        !(fan_sides(positions, ring_half_edges, c.sides) ||
                          classify_sides(positions, 0, ring_half_edges, covered, diagonals,
                                         c.sides))) {
                        regular.store(false, std::memory_order_relaxed);
                        return;
                    }
                    for (std::uint32_t v : ring) {
                        lows[k] = std::min(lows[k], v);
                        highs[k] = std::max(highs[k], v);
                    }
                    if (!check_sides(mesh, targets[i], before, target_flag, records != nullptr,
                                     c)) {
                        regular.store(false, std::memory_order_relaxed);
                        return;
                    }
                    const Face& source = mesh.faces()[targets[i]];
                    const FaceAttributes a = attributes_like(source);
                    c.off_every_layer |= source.layer == kInvalidLayer;
                    for (std::size_t t = 0; t < made; ++t) {
                        c.part.sizes.push_back(3);
                        c.part.attributes.push_back(a);
                    }
                }
                // Each triangle names three distinct vertices the mesh has.
                c.part.triangles_below = mesh.vertices().size();
            } catch (...) {
                out_of_memory.store(true, std::memory_order_relaxed);
            }
        });
    if (out_of_memory.load()) throw std::bad_alloc();
    if (!regular.load()) return false;

    std::uint64_t triangles = 0;
    std::uint64_t pair_count = 0;
    for (std::uint64_t k = 0; k < chunk_count; ++k) {
        chunks[k].first_triangle = triangles;
        triangles += chunks[k].part.sizes.size();
        pair_count += chunks[k].pairs.size();
    }
    const std::vector<std::uint32_t>& replaced = targets;
    const std::uint64_t H0 = hc;
    const std::uint64_t E0 = ec;
    if (H0 + 6 * triangles >= kNoId || E0 + 3 * triangles >= kNoId) return false;

    // Each old edge's pair once (by the face its edge record names, or the one replaced face
    // on it), each diagonal's once: a pair met twice leaves the linking to the search.
    // Nothing changes before this holds.
    const std::uint32_t lowest = *std::min_element(lows.begin(), lows.end());
    const std::uint32_t highest = *std::max_element(highs.begin(), highs.end());
    PairTable table(pair_count, lowest, highest);
    RecordVector<std::uint32_t> side_at;  // per old ring half-edge across a replaced face
    {
        OverwriteGrowth unwritten;
        side_at.resize(hc);
    }
    const bool alone = chunks_run_alone();
    parallel_chunks_yielding(chunk_count, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        TargetChunk& c = chunks[k];
        for (std::uint64_t key : c.pairs) {
            if (!table.enter(static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key),
                             alone)) {
                regular.store(false, std::memory_order_relaxed);
                return;
            }
        }
        std::vector<std::uint64_t>().swap(c.pairs);
        for (std::uint64_t x : c.across) {
            const std::uint64_t side = x & 0xFFFFFFFFu;
            side_at[x >> 32] =
                static_cast<std::uint32_t>(H0 + 6 * (c.first_triangle + side / 3) + side % 3);
        }
        std::vector<std::uint64_t>().swap(c.across);
    });
    if (!regular.load()) return false;
    if (records != nullptr) {
        join_noted(chunks, &TargetChunk::noted_half_edges, records->half_edge_ids);
        join_noted(chunks, &TargetChunk::noted_edges, records->edge_ids);
        note_before(mesh, *records);
    }

    // The triangles as islands, with the faces' attributes, built from the chunks' lists as
    // they are (the records add_faces_from_rings gives for them one after another); then the
    // replaced faces go.
    std::vector<RingPart> parts(chunk_count);
    bool hidden_layer = false;
    for (std::uint64_t k = 0; k < chunk_count; ++k) {
        parts[k] = std::move(chunks[k].part);
        hidden_layer |= chunks[k].off_every_layer;
    }
    std::uint32_t first_made = 0;
    if (!add_faces_from_ring_parts(mesh, parts, first_made)) return false;
    mesh.erase_faces(replaced);
    for (const RingPart& part : parts) {
        if (hidden_layer) {
            keep_off_every_layer(mesh, part.attributes,
                                 [first_made](std::size_t i) { return first_made + i; });
        }
        first_made += static_cast<std::uint32_t>(part.sizes.size());
    }
    std::vector<RingPart>().swap(parts);

    // The links, written where the search would have written them: of two triangle sides
    // the one of the lower id keeps its edge; a side across a face that stays takes the old
    // edge over (that face's half-edge keeps it); an old edge with no face left goes, with
    // its two half-edges.
    HalfEdge* he = mesh.half_edges().raw_data();
    Edge* ed = mesh.edges().raw_data();
    const std::uint64_t nh = mesh.half_edges().size();
    const std::uint64_t ne = mesh.edges().size();
    auto he_marks = std::make_unique<std::atomic<std::uint8_t>[]>(block_count_for(nh));
    auto edge_marks = std::make_unique<std::atomic<std::uint8_t>[]>(block_count_for(ne));
    for (std::uint64_t b = 0; b < block_count_for(nh); ++b) he_marks[b].store(0);
    for (std::uint64_t b = 0; b < block_count_for(ne); ++b) edge_marks[b].store(0);
    auto mark = [](std::unique_ptr<std::atomic<std::uint8_t>[]>& marks, std::uint64_t i) {
        marks[i / kBlockSize].store(1, std::memory_order_relaxed);
    };
    auto edge_of = [&](std::uint64_t side_half_edge) {
        const std::uint64_t d = side_half_edge - H0;
        return static_cast<std::uint32_t>(E0 + 3 * (d / 6) + d % 6);
    };
    auto link_chunk = [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        const TargetChunk& c = chunks[k];
        std::uint64_t side = 0;
        for (std::uint64_t j = 0; j < c.counts.size(); ++j) {
            const std::uint64_t face_first = side;
            for (; side < face_first + 3 * std::uint64_t{c.counts[j]}; ++side) {
                const std::uint64_t t3 = side / 3, corner = side % 3;
                const std::uint64_t tri = c.first_triangle + t3;
                const std::uint32_t s = static_cast<std::uint32_t>(H0 + 6 * tri + corner);
                const std::uint32_t o = static_cast<std::uint32_t>(s + 3);
                const std::uint32_t n = static_cast<std::uint32_t>(E0 + 3 * tri + corner);
                const std::uint32_t r = c.sides[side];
                std::uint32_t partner = kNoId;
                if (c.kinds[side] == kAlongDiagonal) {
                    const std::uint64_t p = face_first + (r & ~kDiagonalSide);
                    partner = static_cast<std::uint32_t>(H0 + 6 * (c.first_triangle + p / 3) +
                                                         p % 3);
                } else {
                    const std::uint32_t x = he[r].edge, t = he[r].twin;
                    if (c.kinds[side] == kAcrossKept) {
                        he[t].twin = s;
                        he[s].twin = t;
                        he[r].alive = 0;
                        he[o].alive = 0;
                        he[s].edge = x;
                        if (ed[x].half_edge == r) ed[x].half_edge = t;
                        ed[x].soft = ed[x].soft ? 1 : 0;
                        ed[x].seam = ed[x].seam ? 1 : 0;
                        ed[n].alive = 0;
                        for (std::uint32_t h : {t, s, r, o}) mark(he_marks, h);
                        mark(edge_marks, x);
                        mark(edge_marks, n);
                        continue;
                    }
                    if (c.kinds[side] == kAcrossReplaced) partner = side_at[t];
                    if (c.kinds[side] == kAlongBorder || ed[x].half_edge == r) {
                        ed[x].alive = 0;
                        he[r].alive = 0;
                        he[t].alive = 0;
                        mark(edge_marks, x);
                        mark(he_marks, r);
                        mark(he_marks, t);
                    }
                    if (partner == kNoId) continue;
                }
                he[s].twin = partner;
                he[o].alive = 0;
                mark(he_marks, s);
                mark(he_marks, o);
                if (s > partner) {
                    he[s].edge = edge_of(partner);
                    ed[n].alive = 0;
                    mark(edge_marks, n);
                }
            }
        }
    };
    // Stamps every block written, also when a safe point cancels a background caller half
    // way, so that the caches see the blocks that changed.
    auto settle = [&] {
        const std::uint32_t stamp = current_block_stamp();
        auto restamp = [stamp](auto& array, std::unique_ptr<std::atomic<std::uint8_t>[]>& marks,
                               std::uint64_t blocks) {
            bool any = false;
            for (std::uint64_t b = 0; b < blocks; ++b) {
                if (marks[b].load(std::memory_order_relaxed)) {
                    array.stamp_block(b, stamp);
                    any = true;
                }
            }
            if (any) array.set_array_stamp(stamp);
        };
        restamp(mesh.half_edges(), he_marks, block_count_for(nh));
        restamp(mesh.edges(), edge_marks, block_count_for(ne));
        mesh.touch(kDirtyAll);
    };
    try {
        parallel_chunks_yielding(chunk_count, 1, link_chunk);
    } catch (...) {
        settle();
        throw;
    }
    settle();
    if (records != nullptr) note_after(mesh, *records);
    replaced_count = replaced.size();
    return true;
}

}  // namespace

bool Mesh::triangulate_face(std::uint32_t face) {
    if (face >= faces_.size() || !faces_[face].alive) return false;
    std::vector<std::uint32_t> ring;
    RingScratch scratch;
    std::vector<std::uint32_t> ids;
    replacement_triangles(*this, face, ring, scratch, ids);
    if (ids.empty()) return false;

    const Face source = faces_[face];
    touch(kDirtyAll);
    erase_face(face);
    append_triangles_like(*this, source, ids.data(), ids.size());
    return true;
}

std::uint64_t Mesh::triangulate_all() { return triangulate_all_noting(*this, nullptr); }

std::uint64_t triangulate_all_noting(Mesh& mesh, TriangulatedRecords* records) {
    std::vector<std::uint32_t> targets;
    gather_ids_parallel(mesh.faces().size(), targets,
                        [&mesh](std::uint32_t f) { return mesh.face_side_count(f) >= 4; });
    if (targets.empty()) return 0;
    std::uint64_t replaced_in_place = 0;
    if (triangulate_all_in_place(mesh, targets, replaced_in_place, records)) {
        return replaced_in_place;
    }
    if (records != nullptr) {
        note_ngon_ring_ids(mesh, *records);
        note_before(mesh, *records);
    }

    // The triangles of every target, chunk by chunk; nothing changes before all are known,
    // so running out of memory here leaves the mesh as it was.
    constexpr std::uint64_t kStep = 4096;
    const std::uint64_t chunks = (targets.size() + kStep - 1) / kStep;
    std::vector<std::vector<std::uint32_t>> chunk_ids(chunks);
    std::vector<std::vector<std::uint32_t>> chunk_counts(chunks);  // triangles per target
    std::vector<std::vector<std::uint32_t>> chunk_edges(chunks);   // ring edges taken over
    std::atomic<bool> out_of_memory{false};
    parallel_chunks_yielding(
        targets.size(), kStep, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
            try {
                std::vector<std::uint32_t> ring;
                RingScratch scratch;
                std::vector<std::uint32_t> ring_half_edges;
                std::vector<std::uint64_t> keys;
                std::vector<std::uint32_t>& ids = chunk_ids[k];
                std::vector<std::uint32_t>& counts = chunk_counts[k];
                counts.reserve(last - first);
                for (std::uint64_t i = first; i < last; ++i) {
                    const std::size_t before = ids.size();
                    replacement_triangles(mesh, targets[i], ring, scratch, ids);
                    counts.push_back(static_cast<std::uint32_t>((ids.size() - before) / 3));
                    if (ids.size() == before) continue;
                    covered_ring_edges(mesh, targets[i], ids.data() + before, ids.size() - before,
                                       keys, ring_half_edges, chunk_edges[k]);
                }
            } catch (...) {
                out_of_memory.store(true, std::memory_order_relaxed);
            }
        });
    if (out_of_memory.load()) throw std::bad_alloc();

    // The replaced faces in id order, and their triangles as rings with the face's
    // attributes.
    std::vector<std::uint32_t> replaced;
    std::vector<std::uint32_t> replaced_triangles;  // per replaced face
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> offsets{0};
    std::vector<FaceAttributes> attributes;
    std::uint64_t total = 0;
    for (const std::vector<std::uint32_t>& c : chunk_ids) total += c.size();
    ids.reserve(total);
    offsets.reserve(total / 3 + 1);
    attributes.reserve(total / 3);
    bool hidden_layer = false;
    for (std::uint64_t k = 0; k < chunks; ++k) {
        const std::vector<std::uint32_t>& counts = chunk_counts[k];
        ids.insert(ids.end(), chunk_ids[k].begin(), chunk_ids[k].end());
        chunk_ids[k] = {};
        for (std::uint64_t j = 0; j < counts.size(); ++j) {
            if (counts[j] == 0) continue;
            const std::uint32_t f = targets[k * kStep + j];
            replaced.push_back(f);
            replaced_triangles.push_back(counts[j]);
            hidden_layer |= append_rings_like(mesh.faces()[f], counts[j], offsets, attributes);
        }
    }
    if (replaced.empty()) return 0;

    // The old edges the triangles take over, each once (two replaced faces share most).
    std::vector<std::uint32_t> taken_over;
    {
        std::vector<std::uint8_t> seen(mesh.edges().size(), 0);
        for (std::vector<std::uint32_t>& list : chunk_edges) {
            for (std::uint32_t e : list) {
                if (e >= seen.size() || seen[e]) continue;
                seen[e] = 1;
                taken_over.push_back(e);
            }
            list = {};
        }
    }

    // The triangles first: their arrays' growth is the one large allocation, and when it
    // fails nothing has changed yet. The replaced faces' records are apart from theirs, so
    // erasing them afterwards gives the records erasing them first gives.
    const std::uint64_t first_new_edge = mesh.edges().size();
    std::vector<std::uint32_t> naked;  // what the linking below looks at: one per corner more
    naked.reserve(taken_over.size() + ids.size());
    naked.assign(taken_over.begin(), taken_over.end());
    std::vector<std::uint32_t> made;
    made.reserve(attributes.size());
    if (mesh.add_faces_from_rings(ids, offsets, made, &attributes)) {
        mesh.erase_faces(replaced);
        if (hidden_layer) {
            keep_off_every_layer(mesh, attributes, [&](std::size_t i) { return made[i]; });
        }
    } else {
        // Not expected (every ring is three distinct ids of existing vertices): the faces'
        // triangles one by one, as triangulate_face appends them.
        mesh.erase_faces(replaced);
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < replaced.size(); ++i) {
            const std::uint64_t n = 3 * std::uint64_t{replaced_triangles[i]};
            // A copy: appending the triangles may move the face array.
            const Face source = mesh.faces()[replaced[i]];
            append_triangles_like(mesh, source, ids.data() + at, n);
            at += n;
        }
    }
    // The triangles come as islands: their sides are linked to each other (the diagonals and
    // the sides two replaced faces shared) and to the faces around that were not replaced.
    // An old edge between two replaced faces is then left with no face on either side, and
    // goes, so that nothing of the old faces stays behind as a loose edge.
    for (std::uint64_t e = first_new_edge; e < mesh.edges().size(); ++e) {
        naked.push_back(static_cast<std::uint32_t>(e));
    }
    mesh.link_naked_edges(naked);
    std::vector<std::uint32_t>().swap(naked);
    std::vector<std::uint32_t> retired;
    erase_isolated_edges(mesh, taken_over, retired);
    mesh.touch(kDirtyAll);
    if (records != nullptr) note_after(mesh, *records);
    return replaced.size();
}

}  // namespace zelkor
