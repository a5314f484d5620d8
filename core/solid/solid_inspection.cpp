// inspect_solid and the report's class table. Rings are read once into one packed array;
// edge uses and vertex corners are grouped by sorting and found by bisection; the only hash
// map is the solid-contact map of the few edges used three or more times.
#include "core/solid/solid_inspection.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/mesh/mesh.h"
#include "core/solid/edge_fans.h"

namespace zelkor {

namespace {

// This order is what total() sums over and what all_defect_classes() hands out. A new DefectClass
// value is left out of both until it is added here, and it also needs a case in each of the three
// switches below.
constexpr std::array<DefectClass, 8> kClasses = {
    DefectClass::degenerate_faces, DefectClass::non_planar_faces,
    DefectClass::duplicate_faces,  DefectClass::internal_faces,
    DefectClass::stray_edges,      DefectClass::naked_edges,
    DefectClass::non_manifold_vertices, DefectClass::reversed_faces,
};

// ids() returns a reference, so its fallback list has to outlive the call; a local vector would
// leave the caller with a dangling reference.
const std::vector<std::uint32_t>& empty_list() {
    static const std::vector<std::uint32_t> empty;  // thread-safe one-time initialisation
    return empty;
}

// Compares element by element, and a sequence that is a prefix of the other sorts first, so {2,5}
// comes before {2,5,9}.
bool lexicographic_less(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::uint64_t SolidInspectionReport::count(DefectClass c) const {
    return ids(c).size();
}

// The reference points into this report, so it is valid only as long as the report lives.
// Solid-contact vertices and the edge counters belong to no class and cannot be reached here.
const std::vector<std::uint32_t>& SolidInspectionReport::ids(DefectClass c) const {
    switch (c) {
        case DefectClass::degenerate_faces: return degenerate_faces;
        case DefectClass::non_planar_faces: return non_planar_faces;
        case DefectClass::duplicate_faces: return duplicate_faces;
        case DefectClass::internal_faces: return internal_faces;
        case DefectClass::stray_edges: return stray_edges;
        case DefectClass::naked_edges: return naked_edges;
        case DefectClass::non_manifold_vertices: return non_manifold_vertices;
        case DefectClass::reversed_faces: return reversed_faces;
    }
    return empty_list();
}

// Sums list lengths, not distinct elements. A face with a tiny area can also be listed as
// non-planar or reversed, and it then counts once for each list.
std::uint64_t SolidInspectionReport::total() const {
    std::uint64_t t = 0;
    for (DefectClass c : kClasses) t += count(c);
    return t;
}

const std::array<DefectClass, 8>& all_defect_classes() {
    return kClasses;
}

std::string_view defect_class_name(DefectClass c) {
    switch (c) {
        case DefectClass::degenerate_faces: return "Degenerate faces";
        case DefectClass::non_planar_faces: return "Non-planar faces";
        case DefectClass::duplicate_faces: return "Duplicate faces";
        case DefectClass::internal_faces: return "Internal faces";
        case DefectClass::stray_edges: return "Stray edges";
        case DefectClass::naked_edges: return "Naked edges";
        case DefectClass::non_manifold_vertices: return "Non-manifold vertices";
        case DefectClass::reversed_faces: return "Reversed faces";
    }
    return "Unknown";
}

// Tells which id space the numbers from ids(c) belong to: mesh face ids, edge record indices or
// vertex ids. The same number means different things in different classes.
std::string_view defect_element_kind(DefectClass c) {
    switch (c) {
        case DefectClass::degenerate_faces:
        case DefectClass::non_planar_faces:
        case DefectClass::duplicate_faces:
        case DefectClass::internal_faces:
        case DefectClass::reversed_faces: return "face";
        case DefectClass::stray_edges:
        case DefectClass::naked_edges: return "edge";
        case DefectClass::non_manifold_vertices: return "vertex";
    }
    return "entity";
}

// Putting the smaller id first gives both walking directions one key: (7,3) and (3,7) both become
// {3,7}. Direction is lost here, which is why EdgeUse carries its own forward flag.
EdgeKey make_edge_key(std::uint32_t a, std::uint32_t b) {
    return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

// Bisection needs the keys in ascending order, which build_edge_use_table ensures by sorting on
// lo, then hi. Returns -1 for a pair that no counted face uses.
std::int64_t EdgeUseTable::find(EdgeKey key) const {
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) return -1;
    return it - keys.begin();
}

// Takes the result of find() directly: -1, or an index past the last key, gives 0 uses. The starts
// array has one more element than keys, so k + 1 is readable for each valid k.
std::uint32_t EdgeUseTable::use_count(std::int64_t k) const {
    if (k < 0 || static_cast<std::uint64_t>(k) + 1 >= starts.size()) return 0;
    return static_cast<std::uint32_t>(starts[k + 1] - starts[k]);
}

// Groups the sides of the flagged rings by vertex pair. The uses of keys[k] are entries[starts[k]]
// up to, not including, entries[starts[k + 1]]. Triangles 0,1,2 and 2,1,3 give six entries, the
// keys (0,1) (0,2) (1,2) (1,3) (2,3) and the starts 0,1,2,4,5,6, so (1,2) has 4 - 2 = 2 uses. The
// face stored in an entry is a position in rings, not a mesh face id.
EdgeUseTable build_edge_use_table(const PackedRings& rings,
                                  const std::vector<std::uint8_t>& flags) {
    EdgeUseTable t;
    std::uint64_t total = 0;
    // A first pass counts the sides so that the entries are allocated once. A ring beyond the end
    // of flags counts as not flagged, here and in the filling loop.
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i < flags.size() && flags[i]) total += rings[i].size();
    }
    t.entries.reserve(total);
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (i >= flags.size() || !flags[i]) continue;
        const auto ring = rings[i];
        const std::size_t n = ring.size();
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t a = ring[j];
            const std::uint32_t b = ring[(j + 1) % n];
            // The last field is 1 when the ring walks from the smaller id to the larger one. The
            // orientation step compares it between the two faces at an edge.
            t.entries.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(i),
                                 static_cast<std::uint8_t>(a < b)});
        }
    }
    // Equal pairs must end up next to each other for the grouping below. Sorting by face within a
    // pair makes the result the same on each run, since a ring of three or more distinct vertices
    // uses a pair only once.
    std::sort(t.entries.begin(), t.entries.end(), [](const EdgeUse& x, const EdgeUse& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        if (x.hi != y.hi) return x.hi < y.hi;
        return x.face < y.face;
    });
    for (std::size_t e = 0; e < t.entries.size(); ++e) {
        if (e == 0 || t.entries[e].lo != t.entries[e - 1].lo ||
            t.entries[e].hi != t.entries[e - 1].hi) {
            t.keys.push_back({t.entries[e].lo, t.entries[e].hi});
            t.starts.push_back(e);
        }
    }
    // The closing sentinel gives the last key an end like the others; for an empty table it is the
    // only start.
    t.starts.push_back(t.entries.size());
    return t;
}

// Gives one form to rings that differ only in starting corner or winding: start at the smallest
// id, then take the lesser of the two directions. Ring 5,2,9,4 reads 2,9,4,5 forwards and 2,5,4,9
// backwards, so the result is 2,5,4,9, the same as for 4,9,2,5. This relies on distinct vertices,
// since a repeated smallest id would leave the start ambiguous. Both buffers are overwritten, and
// an empty ring gives an empty result.
void canonical_ring(std::span<const std::uint32_t> ring, std::vector<std::uint32_t>& out,
                    std::vector<std::uint32_t>& scratch) {
    out.clear();
    scratch.clear();
    const std::size_t n = ring.size();
    if (n == 0) return;
    const std::size_t s = static_cast<std::size_t>(std::min_element(ring.begin(), ring.end()) -
                                                   ring.begin());
    for (std::size_t k = 0; k < n; ++k) {
        out.push_back(ring[(s + k) % n]);
        // Adding n before subtracting k keeps the unsigned index from wrapping below zero.
        scratch.push_back(ring[(s + n - k) % n]);
    }
    if (lexicographic_less(scratch, out)) out.swap(scratch);
}

bool rings_equal(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace {

// The alive faces' rings and the faces the edge uses count: the well-formed ones (three or
// more distinct vertices the mesh has), less the later copies of a ring (duplicates) and the
// faces whose every side is used three or more times (internal).
struct FaceSelection {
    // Mesh face ids. The rings and the three flag arrays run parallel to this list, so they are
    // indexed by position here and not by face id.
    std::vector<std::uint32_t> faces;
    PackedRings rings;
    std::vector<std::uint8_t> well_formed;
    std::vector<std::uint8_t> valid;      // well-formed and no duplicate
    std::vector<std::uint8_t> candidate;  // valid and not internal
    // This list and the next hold mesh face ids, ready to be moved into the report.
    std::vector<std::uint32_t> duplicate_faces;
    std::vector<std::uint32_t> internal_faces;
};

// Narrows the faces in three stages, and the order matters. On a closed box with one face copied,
// each side of that face has three uses: the original, the copy and a neighbour. Counting before
// the copy is dropped would mark both as internal and leave a hole. Each flag array starts as a
// copy of the previous one, so a candidate is also valid and a valid face is also well-formed.
FaceSelection select_faces(const Mesh& mesh) {
    FaceSelection sel;
    sel.faces = mesh.alive_faces();
    const std::vector<std::uint32_t>& F = sel.faces;
    const std::size_t n = F.size();
    const std::uint64_t vertex_total = mesh.vertices().size();
    PackedRings& rings = sel.rings;
    rings.ids.reserve(n * 4);
    rings.offsets.reserve(n + 1);
    sel.well_formed.assign(n, 0);
    {
        std::vector<std::uint32_t> ring, sorted;
        for (std::size_t i = 0; i < n; ++i) {
            mesh.face_vertices_into(F[i], ring);
            rings.push(ring);
            bool ok = ring.size() >= 3;
            // Later steps index the vertex array with these ids without checking again, so a ring
            // with an id out of range has to be excluded here.
            for (std::uint32_t v : ring) ok = ok && v < vertex_total;
            if (ok) {
                // A repeated vertex is found on a sorted copy, because the ring itself must keep
                // its walking order.
                sorted.assign(ring.begin(), ring.end());
                std::sort(sorted.begin(), sorted.end());
                ok = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
            }
            sel.well_formed[i] = ok ? 1 : 0;
        }
    }

    // Duplicates by canonical ring.
    sel.valid = sel.well_formed;
    {
        PackedRings canon;
        canon.ids.reserve(rings.ids.size());
        canon.offsets.reserve(n + 1);
        std::vector<std::uint32_t> out, scratch;
        std::vector<std::uint32_t> order;
        for (std::size_t i = 0; i < n; ++i) {
            if (sel.well_formed[i]) {
                canonical_ring(rings[i], out, scratch);
                order.push_back(static_cast<std::uint32_t>(i));
            } else {
                // A malformed face still pushes an empty ring, so that canon keeps the same
                // indices as rings. It is not in order and so is never compared.
                out.clear();
            }
            canon.push(out);
        }
        // Equal rings become neighbours, and the index breaks ties, so the earliest copy comes
        // first and is the one kept.
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            const auto a = canon[x];
            const auto b = canon[y];
            if (lexicographic_less(a, b)) return true;
            if (lexicographic_less(b, a)) return false;
            return x < y;
        });
        // Comparing with the previous entry catches longer runs too: of three equal rings, the
        // second and third are dropped.
        for (std::size_t k = 1; k < order.size(); ++k) {
            if (rings_equal(canon[order[k]], canon[order[k - 1]])) {
                sel.duplicate_faces.push_back(F[order[k]]);
                sel.valid[order[k]] = 0;
            }
        }
        // The duplicates were collected in ring order, so they are put back into ascending face id
        // order.
        std::sort(sel.duplicate_faces.begin(), sel.duplicate_faces.end());
    }

    // Internal faces have every side used three or more times.
    sel.candidate = sel.valid;
    {
        // The counts are taken once over all valid faces and are not lowered when a face is found
        // internal, so the outcome does not depend on the order of the faces. A wall dividing a
        // box in two has three uses on each side: the wall and the outer faces left and right of
        // it. After its removal those edges are back to two uses.
        const EdgeUseTable t1 = build_edge_use_table(rings, sel.valid);
        for (std::size_t i = 0; i < n; ++i) {
            if (!sel.valid[i]) continue;
            const auto ring = rings[i];
            bool all = true;
            for (std::size_t j = 0; j < ring.size() && all; ++j) {
                const EdgeKey key = make_edge_key(ring[j], ring[(j + 1) % ring.size()]);
                all = t1.use_count(t1.find(key)) >= 3;
            }
            if (all) {
                sel.internal_faces.push_back(F[i]);
                sel.candidate[i] = 0;
            }
        }
    }
    return sel;
}

// The alive edge records by the uses of their vertex pair among the selected faces (t2):
// naked (one use) and, where asked, stray (none) and the count of records beyond the first
// of a pair.
void classify_edge_records(const Mesh& mesh, const EdgeUseTable& t2,
                           std::vector<std::uint32_t>& naked, std::vector<std::uint32_t>* stray,
                           std::uint64_t* redundant) {
    std::vector<EdgeKey> seen;
    const std::uint64_t ec = mesh.edges().size();
    for (std::uint64_t e = 0; e < ec; ++e) {
        if (!mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId, b = kNoId;
        // Records without readable endpoints, or with both ends on one vertex, have no vertex pair
        // to look up and enter none of the lists.
        if (!mesh.edge_endpoints(static_cast<std::uint32_t>(e), a, b) || a == b) continue;
        const EdgeKey key = make_edge_key(a, b);
        if (redundant) seen.push_back(key);
        // Uses come from the selected faces only, not from the mesh's own links. A record whose
        // pair appears only in malformed faces therefore has zero uses and counts as stray.
        const std::uint32_t uses = t2.use_count(t2.find(key));
        if (uses == 0 && stray) stray->push_back(static_cast<std::uint32_t>(e));
        // Works per record, so two records over the same pair with one use are both listed.
        if (uses == 1) naked.push_back(static_cast<std::uint32_t>(e));
    }
    if (!redundant) return;
    // Five records over three different pairs give 5 - 3 = 2 redundant ones.
    const std::uint64_t collected = seen.size();
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    *redundant = collected - seen.size();
}

}  // namespace

// Runs the same selection, table and classification as inspect_solid, so it returns the same list
// as the report's naked_edges while skipping the other checks.
std::vector<std::uint32_t> solid_naked_edges(const Mesh& mesh) {
    const FaceSelection sel = select_faces(mesh);
    const EdgeUseTable t2 = build_edge_use_table(sel.rings, sel.candidate);
    std::vector<std::uint32_t> naked;
    classify_edge_records(mesh, t2, naked, nullptr, nullptr);
    return naked;
}

// Reads the mesh without changing it. The steps feed each other: the selection decides which faces
// count, t2 holds their edge uses, the contact map is filled from t2, and the vertex fans need
// that map complete. Degenerate and non-planar checks also cover faces that are duplicate or
// internal.
SolidInspectionReport inspect_solid(const Mesh& mesh, const SolidInspectionOptions& options) {
    SolidInspectionReport rep;
    rep.face_count = mesh.count_alive_faces();
    rep.edge_count = mesh.count_alive_edges();
    rep.vertex_count = mesh.count_alive_vertices();
    rep.half_edge_naked_count = mesh.naked_edge_count();
    rep.signed_volume = mesh.signed_volume();

    // Rings, malformed faces (a ring naming a vertex the mesh does not have is malformed
    // too: it cannot be measured or matched), duplicates and internal faces.
    FaceSelection sel = select_faces(mesh);
    const std::vector<std::uint32_t>& F = sel.faces;
    const std::size_t n = F.size();
    const auto& verts = mesh.vertices();
    const PackedRings& rings = sel.rings;
    const std::vector<std::uint8_t>& well_formed = sel.well_formed;
    const std::vector<std::uint8_t>& candidate = sel.candidate;
    // Step 2: malformed and tiny faces.
    {
        std::vector<std::uint32_t> ring;
        for (std::size_t i = 0; i < n; ++i) {
            if (well_formed[i]) {
                ring.assign(rings[i].begin(), rings[i].end());
                // An area equal to the tolerance counts as degenerate. A tiny but well-formed face
                // is reported here and still stays a candidate, so its neighbours do not turn
                // naked. Malformed rings skip the measurement because their ids may be out of
                // range.
                if (mesh.ring_area(ring) > options.area_tolerance) continue;
            }
            rep.degenerate_faces.push_back(F[i]);
        }
    }
    // Only these two lists are moved out of sel. Its faces, rings and flags are still used through
    // the references above and must stay intact.
    rep.duplicate_faces = std::move(sel.duplicate_faces);
    rep.internal_faces = std::move(sel.internal_faces);

    // Step 6: fans of pairs used three or more times.
    const EdgeUseTable t2 = build_edge_use_table(rings, candidate);
    SolidContactMap contacts;
    contacts.max_load_factor(1.0f);
    contacts.rehash(8);
    {
        std::vector<std::uint64_t> fan;
        std::vector<FacePair> pairs;
        for (std::size_t k = 0; k < t2.keys.size(); ++k) {
            const std::uint64_t b = t2.starts[k], e = t2.starts[k + 1];
            if (e - b < 3) continue;
            fan.clear();
            // These are positions in rings, matching the rings argument passed to
            // resolve_edge_fan.
            for (std::uint64_t u = b; u < e; ++u) fan.push_back(t2.entries[u].face);
            if (resolve_edge_fan(mesh, t2.keys[k].lo, t2.keys[k].hi, fan, rings, pairs)) {
                ++rep.solid_contact_edges;
                // Copies the pairs, since the buffer is used again for the next edge. The vertex
                // step looks these edges up by key.
                contacts[t2.keys[k]] = pairs;
            } else {
                ++rep.non_manifold_edges;
            }
        }
    }

    // Step 7: stray, naked and redundant edge records.
    classify_edge_records(mesh, t2, rep.naked_edges, &rep.stray_edges, &rep.redundant_edge_records);

    // Step 8: vertex fans.
    {
        // One corner for each vertex of each candidate ring, with the edges by which the ring
        // enters and leaves it. In ring 4,7,9 the corner at 7 has incoming {4,7} and outgoing
        // {7,9}.
        std::vector<VertexCorner> corners;
        for (std::size_t i = 0; i < n; ++i) {
            if (!candidate[i]) continue;
            const auto ring = rings[i];
            const std::size_t m = ring.size();
            for (std::size_t j = 0; j < m; ++j) {
                const std::uint32_t prev = ring[(j + m - 1) % m];
                const std::uint32_t next = ring[(j + 1) % m];
                corners.push_back({ring[j], i, make_edge_key(prev, ring[j]),
                                   make_edge_key(ring[j], next)});
            }
        }
        // Brings the corners of one vertex together; the stable sort keeps them in ring order
        // within that run.
        std::stable_sort(corners.begin(), corners.end(),
                         [](const VertexCorner& x, const VertexCorner& y) {
                             return x.vertex < y.vertex;
                         });
        VertexFanScratch scratch;
        for (std::size_t b = 0; b < corners.size();) {
            std::size_t e = b + 1;
            while (e < corners.size() && corners[e].vertex == corners[b].vertex) ++e;
            const VertexCorner* run = corners.data() + b;
            const std::size_t cnt = e - b;
            // Each vertex is first tested with the contact flag off. Only when that fails and one
            // of its edges is in the contact map is it tested again with the flag on. Passing then
            // makes it a solid-contact vertex, which is not a defect; otherwise it is
            // non-manifold.
            if (!vertex_fan_ok(run, cnt, false, contacts, scratch)) {
                bool touches_contact = false;
                if (!contacts.empty()) {
                    for (std::size_t c = 0; c < cnt && !touches_contact; ++c) {
                        touches_contact = contacts.count(run[c].incoming) != 0 ||
                                          contacts.count(run[c].outgoing) != 0;
                    }
                }
                if (touches_contact && vertex_fan_ok(run, cnt, true, contacts, scratch)) {
                    rep.solid_contact_vertices.push_back(run[0].vertex);
                } else {
                    rep.non_manifold_vertices.push_back(run[0].vertex);
                }
            }
            b = e;
        }
    }

    // Step 9: orientation by component, judged by the signed volume about the box centre.
    {
        Aabb box;
        Vec3 c;
        if (mesh.compute_aabb(box)) {
            c = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                 (box.min.z + box.max.z) * 0.5f};
        }
        // -1 means not visited, 0 wound like the seed face of its component, 1 wound the opposite
        // way.
        std::vector<std::int8_t> state(n, -1);
        std::vector<std::uint32_t> stack, component, zero, one;
        for (std::size_t seed = 0; seed < n; ++seed) {
            if (!candidate[seed] || state[seed] >= 0) continue;
            state[seed] = 0;
            stack.assign(1, static_cast<std::uint32_t>(seed));
            component.clear();
            bool closed = true;
            while (!stack.empty()) {
                const std::uint32_t f = stack.back();
                stack.pop_back();
                component.push_back(f);
                const auto ring = rings[f];
                const std::size_t m = ring.size();
                for (std::size_t j = 0; j < m; ++j) {
                    const std::uint32_t a = ring[j], b = ring[(j + 1) % m];
                    const std::int64_t k = t2.find(make_edge_key(a, b));
                    // Only an edge with exactly two uses leads to a neighbour. With one use, or
                    // three or more, there is no single partner, so the walk stops there and the
                    // component is treated as open.
                    if (t2.use_count(k) != 2) {
                        closed = false;
                        continue;
                    }
                    const std::uint64_t s0 = t2.starts[k];
                    // The two entries belong to different faces, so the one that is not f is the
                    // neighbour.
                    const EdgeUse& other =
                        t2.entries[s0].face == f ? t2.entries[s0 + 1] : t2.entries[s0];
                    const std::uint32_t g = other.face;
                    const bool f_forward = a < b;
                    // Two faces agree when they walk their shared edge in opposite directions. If
                    // f goes 3 to 8 and g goes 8 to 3, the flags differ and g takes f's state; if
                    // both go 3 to 8, g takes the other one.
                    const std::int8_t expected =
                        (f_forward != (other.forward != 0)) ? state[f] : std::int8_t(1 - state[f]);
                    if (state[g] < 0) {
                        state[g] = expected;
                        stack.push_back(g);
                    } else if (state[g] != expected) {
                        ++rep.orientation_conflicts;
                    }
                }
            }
            double sum = 0.0;
            zero.clear();
            one.clear();
            for (std::uint32_t f : component) {
                const auto ring = rings[f];
                const Vec3 p0 = verts[ring[0]].position();
                const double ax = double(p0.x) - c.x, ay = double(p0.y) - c.y,
                             az = double(p0.z) - c.z;
                double v = 0.0;
                // Splits the ring into triangles fanned from its first corner. The triple product
                // of the three corners, taken from the centre c, is six times the signed volume of
                // the tetrahedron they form with c, hence the division by 6 after the loop.
                for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
                    const Vec3 p = verts[ring[k]].position();
                    const Vec3 q = verts[ring[k + 1]].position();
                    const double bx = double(p.x) - c.x, by = double(p.y) - c.y,
                                 bz = double(p.z) - c.z;
                    const double cx = double(q.x) - c.x, cy = double(q.y) - c.y,
                                 cz = double(q.z) - c.z;
                    v += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) +
                         az * (bx * cy - by * cx);
                }
                v /= 6.0;
                // Faces in state 1 are subtracted, as if turned to the seed's winding, so the sum
                // is the volume of the component with one consistent winding.
                if (state[f] == 0) {
                    sum += v;
                    zero.push_back(F[f]);
                } else {
                    sum -= v;
                    one.push_back(F[f]);
                }
            }
            const std::vector<std::uint32_t>* flip = nullptr;
            // A positive sum means the seed's winding faces outwards, so the faces in state 1 are
            // reversed; otherwise those in state 0 are. For a unit cube with one turned face, a
            // good seed gives +1 and lists that face; starting from the turned face gives -1 and
            // lists that seed alone.
            if (closed) {
                flip = sum > 0.0 ? &one : &zero;
            } else {
                // An open component encloses no volume to judge by, so the smaller group is
                // reported. On a tie the seed's group is kept and the other one listed.
                flip = zero.size() < one.size() ? &zero : &one;
            }
            rep.reversed_faces.insert(rep.reversed_faces.end(), flip->begin(), flip->end());
        }
        // Components were appended one after another, so the ids are sorted across all of them.
        std::sort(rep.reversed_faces.begin(), rep.reversed_faces.end());
    }

    // Step 10: planarity of faces of four or more corners.
    {
        std::vector<Vec3> pts;
        for (std::size_t i = 0; i < n; ++i) {
            if (!well_formed[i]) continue;
            const auto ring = rings[i];
            // Three points always lie in one plane, so triangles are skipped.
            if (ring.size() < 4) continue;
            pts.clear();
            for (std::uint32_t v : ring) pts.push_back(verts[v].position());
            const Plane pl = newell_plane(pts.data(), pts.size());
            // Without a usable unit normal the distances below would mean nothing, so such a face
            // is skipped. Writing the test as a negated comparison also skips a NaN normal.
            if (!(dot(pl.normal, pl.normal) > 0.5f)) continue;
            float dev = 0.0f;
            // The deviation is the largest distance of a corner from the plane, on either side.
            // The report's maximum covers all faces measured, including those within the
            // tolerance.
            for (const Vec3& p : pts) dev = std::max(dev, std::fabs(dot(p - pl.point, pl.normal)));
            rep.max_planarity_deviation = std::max(rep.max_planarity_deviation, dev);
            if (dev > options.planarity_tolerance) rep.non_planar_faces.push_back(F[i]);
        }
    }

    std::sort(rep.non_manifold_vertices.begin(), rep.non_manifold_vertices.end());
    std::sort(rep.solid_contact_vertices.begin(), rep.solid_contact_vertices.end());
    return rep;
}

}  // namespace zelkor
