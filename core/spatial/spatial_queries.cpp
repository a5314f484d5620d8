// Queries of the spatial index: a chunk tree walk over the entries' boxes, then each reached
// chunk's own tree, then its items. Results come in chunk order, within a chunk in its tree's
// traversal order; every element lives in one chunk, so none is listed twice. Nothing is allocated beyond the caller's output.
#include <algorithm>
#include <cmath>

#include "core/mesh/records.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

namespace {

using FaceChunk = MeshSpatialIndex::FaceChunk;
using EdgeChunk = MeshSpatialIndex::EdgeChunk;
using VertexChunk = MeshSpatialIndex::VertexChunk;
using FaceSummary = MeshSpatialIndex::FaceSummary;
using EdgeSummary = MeshSpatialIndex::EdgeSummary;
using VertexSummary = MeshSpatialIndex::VertexSummary;

constexpr float kQueryPad = 0.001f;

Aabb query_padded(Aabb b) {
    b.min -= Vec3{kQueryPad, kQueryPad, kQueryPad};
    b.max += Vec3{kQueryPad, kQueryPad, kQueryPad};
    return b;
}

// Box of the ring positions of local face f whose ids are below the index's vertex count.
Aabb face_box(const FaceChunk& c, std::uint32_t f, std::uint64_t vertex_count) {
    Aabb box;
    for (std::uint32_t j = c.ring_offsets[f]; j < c.ring_offsets[f + 1]; ++j) {
        if (c.ring_vertex_ids[j] < vertex_count) box.include_point(c.ring_positions[j]);
    }
    return box;
}

bool inside(const Aabb& box, Vec3 p) {
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
           box.min.z <= p.z && p.z <= box.max.z;
}

bool inside_planes(Vec3 p, const QueryPlane* planes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const QueryPlane& q = planes[i];
        if (!(q.nx * p.x + q.ny * p.y + q.nz * p.z <= q.d)) return false;
    }
    return true;
}

// Walks a chunk tree, entering the entries whose summary box (box_of) passes the test, and
// for each chunk reached its own tree with the same node test: chunk_item(chunk, item) per
// leaf item, then after_chunk(chunk) once per chunk.
template <class Tree, class BoxOf, class NodeTest, class ChunkItem, class AfterChunk>
void walk_two_levels(const Tree& chunks, BoxOf&& box_of, NodeTest&& test, ChunkItem&& chunk_item,
                     AfterChunk&& after_chunk) {
    chunks.walk([&](const auto& summary) { return test(box_of(summary)); },
                [&](std::uint32_t, const auto& chunk) {
                    chunk.tree.walk(test, [&](std::uint32_t j) { chunk_item(chunk, j); });
                    after_chunk(chunk);
                });
}

// What a chunk's walk hands on, found without it: the items the walk would take (those that
// pass its item test) counted as a scan meets them. The walk takes an item only when it
// passes that test, and takes every such item whose own box passes the node test (a node's
// box takes in every box below it), so when at most one item passes and that one's box does,
// the walk's answer is that item alone, and its order is no question.
struct SingleAnswer {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::uint32_t item = kNone;
    bool open = false;  // more than one item, or one whose box the walk's test may miss
    // Item i passes the item test; `reached` when its own box passes the node test. False
    // once the scan can stop.
    bool take(std::uint32_t i, bool reached) {
        if (item != kNone || !reached) {
            open = true;
            return false;
        }
        item = i;
        return true;
    }
};

// Scanning a chunk costs a pass over its items; preparing its hierarchy and opening the nodes
// down to a small box, some tens of such passes. So a chunk whose hierarchy no walk has
// prepared is scanned for its first sixteen questions, and when the scan settles the answer
// the hierarchy is left alone: a chunk that few questions reach and that holds at most one
// answer for each pays no hierarchy.
constexpr std::uint32_t kScansBeforeWalks = 16;

// walk_two_levels, with each chunk first offered to scan(chunk, SingleAnswer&) (see above)
// while it may be scanned: a settled scan hands its item, if any, to chunk_item.
template <class Tree, class BoxOf, class NodeTest, class Scan, class ChunkItem, class AfterChunk>
void walk_two_levels_scanning(const Tree& chunks, BoxOf&& box_of, NodeTest&& test, Scan&& scan,
                              ChunkItem&& chunk_item, AfterChunk&& after_chunk) {
    chunks.walk([&](const auto& summary) { return test(box_of(summary)); },
                [&](std::uint32_t, const auto& chunk) {
                    if (chunk.tree.scan_instead(kScansBeforeWalks)) {
                        SingleAnswer one;
                        scan(chunk, one);
                        if (!one.open) {
                            if (one.item != SingleAnswer::kNone) chunk_item(chunk, one.item);
                            after_chunk(chunk);
                            return;
                        }
                    }
                    chunk.tree.walk(test, [&](std::uint32_t j) { chunk_item(chunk, j); });
                    after_chunk(chunk);
                });
}

// A scan reads the items of the runs whose box passes the walk's node test (an item the walk
// can take lies in one: a run's box takes in every coordinate of its items that is a number),
// unless more than a quarter of the runs pass, when the chunk's items spread over the query
// and the scan is left to the walk. A run with a coordinate beyond 1e37 is read whatever its
// box, since an edge's midpoint there may come out past its ends. visit(first, end) per run
// read, false to stop; false when the scan was left undone.
template <class Meets, class Visit>
bool scan_runs(const std::vector<Aabb>& runs, std::uint32_t items, Meets&& meets, Visit&& visit) {
    constexpr float kHuge = 1e37f;
    auto read = [&](const Aabb& r) {
        return meets(r) || !(std::fabs(r.min.x) <= kHuge && std::fabs(r.min.y) <= kHuge &&
                             std::fabs(r.min.z) <= kHuge && std::fabs(r.max.x) <= kHuge &&
                             std::fabs(r.max.y) <= kHuge && std::fabs(r.max.z) <= kHuge);
    };
    const auto count = static_cast<std::uint32_t>(runs.size());
    std::uint32_t met = 0;
    for (std::uint32_t r = 0; r < count; ++r) met += read(runs[r]) ? 1 : 0;
    if (met * 4 > count && met > 1) return false;
    constexpr std::uint32_t kRun = MeshSpatialIndex::kScanRun;
    for (std::uint32_t r = 0; r < count; ++r) {
        if (read(runs[r]) && !visit(r * kRun, std::min(items, (r + 1) * kRun))) return true;
    }
    return true;
}

// Scans an edge chunk for the items whose padded segment box overlaps the box and that
// `also(j)` accepts (the item test of the walk is then that conjunction): the box is the
// item's own, so each is reached.
template <class Also>
void scan_edges_in_box(const MeshSpatialIndex::EdgeChunk& c, const Aabb& box, Also&& also,
                       SingleAnswer& one) {
    const auto n = static_cast<std::uint32_t>(c.edge_ids.size());
    const auto meets = [&](const Aabb& r) { return boxes_overlap(box, r); };
    const bool scanned = scan_runs(c.run_boxes, n, meets, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t j = first; j < end; ++j) {
            if (overlaps_padded_segment(box, c.first_endpoints[j], c.second_endpoints[j]) &&
                also(j) && !one.take(j, true)) {
                return false;
            }
        }
        return true;
    });
    if (!scanned) one.open = true;
}

// Scans an edge chunk for the pickable edges whose midpoint `in` accepts (the item test of the
// snap queries' walks); the walk reaches such an edge when its padded segment box passes the
// node test, as it does unless the midpoint came out past the ends.
template <class NodeTest, class In>
void scan_midpoints(const MeshSpatialIndex::EdgeChunk& c, NodeTest&& test, In&& in,
                    SingleAnswer& one) {
    const auto n = static_cast<std::uint32_t>(c.edge_ids.size());
    const bool scanned = scan_runs(c.run_boxes, n, test, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t j = first; j < end; ++j) {
            if (c.pickable[j] != 1) continue;
            const Vec3 a = c.first_endpoints[j];
            const Vec3 b = c.second_endpoints[j];
            if (in((a + b) * 0.5f) && !one.take(j, test(padded_segment_box(a, b)))) return false;
        }
        return true;
    });
    if (!scanned) one.open = true;
}

// The summary boxes the walks test: vertex and edge chunks have one, face chunks two (a: the
// boxed faces, b: with the unboxed faces' points too).
const Aabb& chunk_entry_box(const MeshSpatialIndex::VertexSummary& s) { return s.box; }
const Aabb& chunk_entry_box(const MeshSpatialIndex::EdgeSummary& s) { return s.box; }
const Aabb& face_entry_box_a(const MeshSpatialIndex::FaceSummary& s) { return s.box_a; }
const Aabb& face_entry_box_b(const MeshSpatialIndex::FaceSummary& s) { return s.box_b; }
const auto chunk_entry_box_of = [](const auto& s) -> const Aabb& { return chunk_entry_box(s); };

// Corners of local face f with a valid ring id that pass the test, in ring order.
template <class Test>
void append_corners(const FaceChunk& c, std::uint32_t f, std::uint64_t vertex_count, Test&& test,
                    std::vector<FaceCorner>& out) {
    const std::uint32_t start = c.ring_offsets[f];
    for (std::uint32_t j = start; j < c.ring_offsets[f + 1]; ++j) {
        if (c.ring_vertex_ids[j] >= vertex_count) continue;
        const Vec3 p = c.ring_positions[j];
        if (!test(p)) continue;
        const std::uint32_t face = c.face_ids[f];
        out.push_back(FaceCorner{(std::uint64_t(face) << 24) | std::uint64_t(j - start), face, p});
    }
}

}  // namespace

bool box_outside_planes(const Aabb& box, const QueryPlane* planes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const QueryPlane& q = planes[i];
        const float x = q.nx >= 0.0f ? box.min.x : box.max.x;
        const float y = q.ny >= 0.0f ? box.min.y : box.max.y;
        const float z = q.nz >= 0.0f ? box.min.z : box.max.z;
        if (q.nx * x + q.ny * y + q.nz * z > q.d) return true;
    }
    return false;
}

void MeshSpatialIndex::edges_in_box(const Aabb& box, std::vector<std::uint32_t>& out) const {
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    walk_two_levels_scanning(
        edge_chunks, chunk_entry_box_of, test,
        [&](const EdgeChunk& c, SingleAnswer& one) {
            scan_edges_in_box(c, box, [](std::uint32_t) { return true; }, one);
        },
        [&](const EdgeChunk& c, std::uint32_t j) {
            if (boxes_overlap(box,
                              padded_segment_box(c.first_endpoints[j], c.second_endpoints[j]))) {
                out.push_back(c.edge_ids[j]);
            }
        },
        [](const EdgeChunk&) {});
}

// The walk gives an edge when its box overlaps the query box and every node above it does;
// a node's box takes in every box below it (the coordinates that are not numbers are left
// out), so an overlapping edge box has overlapping nodes above it, and testing every edge box
// of the chunk finds the same edges.
void MeshSpatialIndex::edges_in_box_ascending(const Aabb& box,
                                              std::vector<std::uint32_t>& out) const {
    // A scan tests each edge box once; preparing the hierarchy copies and boxes every item and
    // opening the nodes down to a point partitions and reboxes the run at each level, together
    // some sixteen scans' work (instruction counts on a grid's chunks). So a chunk is scanned
    // until its scans have cost about what its hierarchy would, and walked after that: a chunk
    // that a few questions reach pays no hierarchy, and one that many reach pays at most about
    // twice the cheaper way.
    const std::size_t from = out.size();
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    edge_chunks.walk([&](const EdgeSummary& s) { return test(s.box); },
                     [&](std::uint32_t, const EdgeChunk& c) {
                         auto take = [&](std::uint32_t j) {
                             if (overlaps_padded_segment(box, c.first_endpoints[j],
                                                         c.second_endpoints[j])) {
                                 out.push_back(c.edge_ids[j]);
                             }
                         };
                         if (c.tree.scan_instead(kScansBeforeWalks)) {
                             const auto n = static_cast<std::uint32_t>(c.edge_ids.size());
                             for (std::uint32_t j = 0; j < n; ++j) take(j);
                         } else {
                             c.tree.walk(test, take);
                         }
                     });
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(from), out.end()), out.end());
}

void MeshSpatialIndex::faces_in_box(const Aabb& box, std::vector<std::uint32_t>& out) const {
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    walk_two_levels(
        face_chunks, face_entry_box_a, test,
        [&](const FaceChunk& c, std::uint32_t j) {
            const std::uint32_t f = c.boxed_faces[j];
            if (boxes_overlap(box, query_padded(face_box(c, f, vertex_count)))) {
                out.push_back(c.face_ids[f]);
            }
        },
        [](const FaceChunk&) {});
}

void MeshSpatialIndex::faces_on_ray(Vec3 origin, Vec3 direction, float t_max,
                                    std::vector<FaceRayCandidate>& out) const {
    auto test = [&](const Aabb& node) {
        float t0 = 0.0f;
        return !node.is_empty() && ray_hits_box(origin, direction, node, t_max, t0);
    };
    walk_two_levels(
        face_chunks, face_entry_box_a, test,
        [&](const FaceChunk& c, std::uint32_t j) {
            const std::uint32_t f = c.boxed_faces[j];
            float t0 = 0.0f;
            if (ray_hits_box(origin, direction, query_padded(face_box(c, f, vertex_count)), t_max, t0)) {
                out.push_back(FaceRayCandidate{t0, c.face_ids[f]});
            }
        },
        [](const FaceChunk&) {});
}

namespace {

// Whether a face chunk (or the chunks under a summary) may hold a ring with the vertex: each
// chunk lists the blocks of every vertex id its rings hold (all but the no-id mark), so a
// chunk whose list, or a summary whose range, lacks the vertex's block holds no face of it and
// need not be walked or read. A walk that skips it gives what it gave, in the same order.
struct VertexBlock {
    explicit VertexBlock(std::uint32_t vertex)
        : any(vertex == kNoId), block(static_cast<std::uint32_t>(vertex / kHashBlockSize)) {}
    bool in(const MeshSpatialIndex::BlockRange& r) const {
        return any || (r.lo <= block && block <= r.hi);
    }
    bool in(const FaceChunk& c) const {
        return any || std::binary_search(c.vertex_blocks.begin(), c.vertex_blocks.end(), block);
    }
    bool any;
    std::uint32_t block;
};

}  // namespace

void MeshSpatialIndex::faces_at_vertex(std::uint32_t vertex, Vec3 position,
                                       std::vector<std::uint32_t>& out) const {
    const Aabb point{position, position};
    const VertexBlock block(vertex);
    auto test = [&](const Aabb& node) { return boxes_overlap(point, node); };
    auto visit = [&](const FaceChunk& c, std::uint32_t f) {
        for (std::uint32_t j = c.ring_offsets[f]; j < c.ring_offsets[f + 1]; ++j) {
            if (c.ring_vertex_ids[j] == vertex) {
                out.push_back(c.face_ids[f]);
                return;
            }
        }
    };
    face_chunks.walk(
        [&](const FaceSummary& s) { return test(s.box_b) && block.in(s.vertex_blocks); },
        [&](std::uint32_t, const FaceChunk& c) {
            if (!block.in(c)) return;
            c.tree.walk(test, [&](std::uint32_t j) { visit(c, c.boxed_faces[j]); });
            for (std::uint32_t f : c.unboxed_faces) visit(c, f);
        });
}

namespace {

// The local faces whose ring holds the vertex, ascending: the chunk's ring list is searched
// sixteen entries at a time (a compare the processor does for all of them at once) and a hit
// is turned into its face through the ring offsets.
template <class Visit>
void faces_holding(const FaceChunk& c, std::uint32_t vertex, Visit&& visit) {
    constexpr std::size_t kStep = 16;
    const std::uint32_t* ids = c.ring_vertex_ids.data();
    const std::size_t n = c.ring_vertex_ids.size();
    std::size_t j = 0;
    while (j < n) {
        if (j + kStep <= n) {
            // The compares ORed into an integer, which the compiler does with vector compares
            // (it does not for a flag).
            std::uint32_t hits = 0;
            for (std::size_t k = 0; k < kStep; ++k) hits |= ids[j + k] == vertex ? 1u : 0u;
            if (hits == 0) {
                j += kStep;
                continue;
            }
        }
        const std::size_t stop = std::min(n, j + kStep);
        for (; j < stop; ++j) {
            if (ids[j] != vertex) continue;
            // The face whose ring holds entry j: the last whose ring starts at or before it
            // (faces with empty rings start where the next one does).
            const auto f = static_cast<std::uint32_t>(
                std::upper_bound(c.ring_offsets.begin(), c.ring_offsets.end(),
                                 static_cast<std::uint32_t>(j)) -
                c.ring_offsets.begin() - 1);
            visit(f);
            j = c.ring_offsets[f + 1];
            break;
        }
    }
}

}  // namespace

// A face whose ring holds the vertex holds its position, so its box, and every node above
// it, contains that position: reading the rings of the chunks whose entry box contains the
// position finds the faces the walk finds. At another position the rings give every face
// that holds the vertex, the walk only those in the nodes the position reaches.
void MeshSpatialIndex::faces_at_vertex_ascending(std::uint32_t vertex, Vec3 position,
                                                 std::vector<std::uint32_t>& out) const {
    // Preparing a face chunk's hierarchy and opening its nodes down to a point partitions and
    // reboxes some two thousand items, about 240,000 instructions on a grid's chunk, where a
    // search of its rings costs some 12,000. A chunk is searched for its first 64 questions
    // (once, up to some three times its hierarchy's cost) and walked after that: the chunks an
    // edit's refresh has just rebuilt, and those round them, then take an edit's handful of
    // questions for several edits without a hierarchy that those questions would not repay.
    constexpr std::uint32_t kScansBeforeWalks = 64;
    const std::size_t from = out.size();
    const Aabb point{position, position};
    auto test = [&](const Aabb& node) { return boxes_overlap(point, node); };
    auto holds = [&](const FaceChunk& c, std::uint32_t f) {
        for (std::uint32_t j = c.ring_offsets[f]; j < c.ring_offsets[f + 1]; ++j) {
            if (c.ring_vertex_ids[j] == vertex) return true;
        }
        return false;
    };
    const VertexBlock block(vertex);
    face_chunks.walk(
        [&](const FaceSummary& s) { return test(s.box_b) && block.in(s.vertex_blocks); },
        [&](std::uint32_t, const FaceChunk& c) {
            if (!block.in(c)) return;
            if (c.tree.scan_instead(kScansBeforeWalks)) {
                // Every local face, the boxed ones and the unboxed ones the walk visits after
                // the tree.
                faces_holding(c, vertex, [&](std::uint32_t f) { out.push_back(c.face_ids[f]); });
                return;
            }
            c.tree.walk(test, [&](std::uint32_t j) {
                if (holds(c, c.boxed_faces[j])) out.push_back(c.face_ids[c.boxed_faces[j]]);
            });
            for (std::uint32_t f : c.unboxed_faces) {
                if (holds(c, f)) out.push_back(c.face_ids[f]);
            }
        });
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(from), out.end()), out.end());
}

void MeshSpatialIndex::face_corners_in_box(const Aabb& box, std::vector<FaceCorner>& out) const {
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    auto in_box = [&](Vec3 p) { return inside(box, p); };
    walk_two_levels(
        face_chunks, face_entry_box_b, test,
        [&](const FaceChunk& c, std::uint32_t j) {
            append_corners(c, c.boxed_faces[j], vertex_count, in_box, out);
        },
        [&](const FaceChunk& c) {
            for (std::uint32_t f : c.unboxed_faces) append_corners(c, f, vertex_count, in_box, out);
        });
}

void MeshSpatialIndex::face_corners_in_planes(const QueryPlane* planes, std::uint32_t count,
                                              std::vector<FaceCorner>& out) const {
    auto test = [&](const Aabb& node) {
        return !node.is_empty() && !box_outside_planes(node, planes, count);
    };
    auto in_planes = [&](Vec3 p) { return inside_planes(p, planes, count); };
    walk_two_levels(
        face_chunks, face_entry_box_b, test,
        [&](const FaceChunk& c, std::uint32_t j) {
            append_corners(c, c.boxed_faces[j], vertex_count, in_planes, out);
        },
        [&](const FaceChunk& c) {
            for (std::uint32_t f : c.unboxed_faces) {
                append_corners(c, f, vertex_count, in_planes, out);
            }
        });
}

bool MeshSpatialIndex::face_bounds(Aabb& out) const {
    const Aabb& box = face_chunks.summary().box_a;
    if (box.is_empty()) return false;
    out = box;
    return true;
}

Aabb MeshSpatialIndex::bounds() const {
    Aabb box;
    for (const Aabb* b : {&vertex_chunks.summary().box, &edge_chunks.summary().box,
                          &face_chunks.summary().box_b}) {
        if (!b->is_empty()) box.expand(*b);
    }
    return box;
}

void MeshSpatialIndex::unboxed_face_ids(std::vector<std::uint32_t>& out) const {
    face_chunks.walk([](const FaceSummary& s) { return s.unboxed_faces > 0; },
                     [&](std::uint32_t, const FaceChunk& c) {
                         for (std::uint32_t local : c.unboxed_faces) out.push_back(c.face_ids[local]);
                     });
}

const std::vector<std::uint32_t>& MeshSpatialIndex::vertex_face_counts() {
    if (vertex_face_counts_ready) return vertex_face_count_table;
    vertex_face_count_table.assign(vertex_count, 0);
    face_chunks.for_each([&](std::uint32_t, const FaceChunk& c) {
        for (std::size_t f = 0; f < c.face_ids.size(); ++f) {
            const std::uint32_t start = c.ring_offsets[f];
            for (std::uint32_t j = start; j < c.ring_offsets[f + 1]; ++j) {
                const std::uint32_t v = c.ring_vertex_ids[j];
                if (v >= vertex_face_count_table.size()) continue;
                if (std::find(c.ring_vertex_ids.begin() + start, c.ring_vertex_ids.begin() + j,
                              v) != c.ring_vertex_ids.begin() + j) {
                    continue;
                }
                ++vertex_face_count_table[v];
            }
        }
    });
    vertex_face_counts_ready = 1;
    return vertex_face_count_table;
}

// ---- snap targets of the snapping engine ----

void MeshSpatialIndex::snap_points_in_box(const Aabb& box, std::vector<SnapPoint>& out) const {
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    // A point inside the box is its own box overlapping it; only the points of the runs whose
    // box overlaps the box can be.
    walk_two_levels_scanning(
        vertex_chunks, chunk_entry_box_of, test,
        [&](const VertexChunk& c, SingleAnswer& one) {
            const auto n = static_cast<std::uint32_t>(c.vertex_ids.size());
            one.open = !scan_runs(c.run_boxes, n, test, [&](std::uint32_t first, std::uint32_t end) {
                for (std::uint32_t i = first; i < end; ++i) {
                    if (inside(box, c.positions[i]) && !one.take(i, true)) return false;
                }
                return true;
            }) || one.open;
        },
        [&](const VertexChunk& c, std::uint32_t i) {
            if (inside(box, c.positions[i])) out.push_back(SnapPoint{0, c.vertex_ids[i], c.positions[i]});
        },
        [](const VertexChunk&) {});
    walk_two_levels_scanning(
        edge_chunks, chunk_entry_box_of, test,
        [&](const EdgeChunk& c, SingleAnswer& one) {
            scan_midpoints(c, test, [&](Vec3 mid) { return inside(box, mid); }, one);
        },
        [&](const EdgeChunk& c, std::uint32_t j) {
            if (c.pickable[j] != 1) return;
            const Vec3 mid = (c.first_endpoints[j] + c.second_endpoints[j]) * 0.5f;
            if (inside(box, mid)) out.push_back(SnapPoint{1, c.edge_ids[j], mid});
        },
        [](const EdgeChunk&) {});
    walk_two_levels(
        face_chunks, face_entry_box_b, test,
        [&](const FaceChunk& c, std::uint32_t j) {
            const std::uint32_t f = c.boxed_faces[j];
            if (!inside(box, c.centroids[f])) return;
            out.push_back(SnapPoint{2, c.face_ids[f], c.centroids[f]});
            if (c.regular[f]) out.push_back(SnapPoint{3, c.face_ids[f], c.centroids[f]});
        },
        [&](const FaceChunk& c) {
            for (std::uint32_t f : c.unboxed_faces) {
                if (inside(box, c.centroids[f])) {
                    out.push_back(SnapPoint{2, c.face_ids[f], c.centroids[f]});
                }
            }
        });
}

// A vertex inside the box lies inside its run's box (a box takes in every coordinate that is a
// number), so testing the points of the runs whose box overlaps the box finds the vertices the
// walk finds; a point with a coordinate that is not a number is inside no box. The chunks come
// in slot order and each lists its vertices ascending, so the answer is ascending as it comes.
void MeshSpatialIndex::vertices_in_box_ascending(const Aabb& box,
                                                 std::vector<std::uint32_t>& out) const {
    const Aabb q = box;
    vertex_chunks.walk([&](const VertexSummary& s) { return boxes_overlap(q, s.box); },
                       [&](std::uint32_t, const VertexChunk& c) {
                           const Vec3* points = c.positions.data();
                           const std::uint32_t* ids = c.vertex_ids.data();
                           const auto n = static_cast<std::uint32_t>(c.vertex_ids.size());
                           for (std::uint32_t r = 0; r < c.run_boxes.size(); ++r) {
                               if (!boxes_overlap(q, c.run_boxes[r])) continue;
                               const std::uint32_t end = std::min(n, (r + 1) * kScanRun);
                               for (std::uint32_t i = r * kScanRun; i < end; ++i) {
                                   if (inside(q, points[i])) out.push_back(ids[i]);
                               }
                           }
                       });
}

void MeshSpatialIndex::snap_points_in_planes(const QueryPlane* planes, std::uint32_t count,
                                             std::vector<SnapPoint>& out) const {
    auto test = [&](const Aabb& node) {
        return !node.is_empty() && !box_outside_planes(node, planes, count);
    };
    walk_two_levels_scanning(
        edge_chunks, chunk_entry_box_of, test,
        [&](const EdgeChunk& c, SingleAnswer& one) {
            scan_midpoints(c, test, [&](Vec3 mid) { return inside_planes(mid, planes, count); },
                           one);
        },
        [&](const EdgeChunk& c, std::uint32_t j) {
            if (c.pickable[j] != 1) return;
            const Vec3 mid = (c.first_endpoints[j] + c.second_endpoints[j]) * 0.5f;
            if (inside_planes(mid, planes, count)) out.push_back(SnapPoint{1, c.edge_ids[j], mid});
        },
        [](const EdgeChunk&) {});
    // A regular face always has a box, so the unboxed faces need no visit. Regular faces are
    // few: a scan looks at the flags of the chunk's boxed faces, and is sure the walk reaches
    // the one it finds when every ring vertex of the chunk was readable (the face's box is
    // then the padded box of its whole ring, as the chunk's build made it).
    walk_two_levels_scanning(
        face_chunks, face_entry_box_b, test,
        [&](const FaceChunk& c, SingleAnswer& one) {
            const auto n = static_cast<std::uint32_t>(c.boxed_faces.size());
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t f = c.boxed_faces[j];
                if (!c.regular[f] || !inside_planes(c.centroids[f], planes, count)) continue;
                bool reached = false;
                if (c.rings_valid) {
                    Aabb ring;
                    for (std::uint32_t k = c.ring_offsets[f]; k < c.ring_offsets[f + 1]; ++k) {
                        ring.include_point(c.ring_positions[k]);
                    }
                    reached = test(query_padded(ring));
                }
                if (!one.take(j, reached)) return;
            }
        },
        [&](const FaceChunk& c, std::uint32_t j) {
            const std::uint32_t f = c.boxed_faces[j];
            if (c.regular[f] && inside_planes(c.centroids[f], planes, count)) {
                out.push_back(SnapPoint{3, c.face_ids[f], c.centroids[f]});
            }
        },
        [](const FaceChunk&) {});
}

void MeshSpatialIndex::pickable_edges_in_box(const Aabb& box,
                                             std::vector<EdgeSegment>& out) const {
    auto test = [&](const Aabb& node) { return boxes_overlap(box, node); };
    walk_two_levels_scanning(
        edge_chunks, chunk_entry_box_of, test,
        [&](const EdgeChunk& c, SingleAnswer& one) {
            scan_edges_in_box(c, box, [&](std::uint32_t j) { return c.pickable[j] == 1; }, one);
        },
        [&](const EdgeChunk& c, std::uint32_t j) {
            if (c.pickable[j] != 1) return;
            const Vec3 a = c.first_endpoints[j];
            const Vec3 b = c.second_endpoints[j];
            if (boxes_overlap(box, padded_segment_box(a, b))) {
                out.push_back(EdgeSegment{c.edge_ids[j], a, b});
            }
        },
        [](const EdgeChunk&) {});
}

namespace {

Aabb grown(Aabb b, float by) {
    b.min -= Vec3{by, by, by};
    b.max += Vec3{by, by, by};
    return b;
}

}  // namespace

void MeshSpatialIndex::plane_faces_near_box(const Aabb& box, float reach,
                                            std::vector<PlaneFace>& out) const {
    // The tolerance follows the size of the coordinates, so far from the origin the float
    // error of the stored planes is still covered; sqrt(3) turns a distance into a box reach.
    constexpr float kRoot3 = 1.7320508f;
    float m = 1.0f;
    for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) {
        m = std::max(m, std::fabs(v));
    }
    const float e = m * 1e-5f + 1e-4f;
    const float r = std::fabs(reach);
    const Aabb outer = grown(box, (r + max_plane_deviation) * kRoot3 + e);
    face_chunks.walk(
        [&](const FaceSummary& s) { return boxes_overlap(outer, s.box_a); },
        [&](std::uint32_t, const FaceChunk& c) {
            const Aabb near = grown(box, (r + c.plane_deviation) * kRoot3 + e);
            if (!boxes_overlap(near, c.box_a)) return;
            // Leaves are taken whole: the caller measures each face against its plane.
            c.tree.walk(
                [&](const Aabb& node) { return boxes_overlap(near, node); },
                [&](std::uint32_t j) {
                    const std::uint32_t f = c.boxed_faces[j];
                    if (c.has_plane[f] != 1) return;
                    const std::uint32_t start = c.ring_offsets[f];
                    out.push_back(PlaneFace{c.face_ids[f], c.normals[f],
                                            c.ring_positions.data() + start,
                                            c.ring_offsets[f + 1] - start});
                });
        });
}

void segments_in_box(const Bvh& tree, const Aabb& box,
                     const std::vector<std::pair<Vec3, Vec3>>& segments,
                     std::vector<SegmentCandidate>& out) {
    bvh_walk(
        tree, [&](const Aabb& node) { return boxes_overlap(box, node); },
        [&](std::uint32_t s) {
            if (s >= segments.size()) return;
            Aabb bounds;
            bounds.include_point(segments[s].first);
            bounds.include_point(segments[s].second);
            if (boxes_overlap(box, bounds)) {
                out.push_back(SegmentCandidate{std::uint64_t(s) | kEngineSegmentKeyBit,
                                               segments[s].first, segments[s].second});
            }
        });
}

bool three_point_circle_center(const std::vector<Vec3>& points, Vec3& centre) {
    const std::size_t n = points.size();
    if (n < 3) return false;
    const Vec3 a = points[0];
    const Vec3 u = points[n / 2] - a;
    const Vec3 v = points[n - 1] - a;
    const Vec3 w = cross(u, v);
    const float w2 = length_squared(w);
    if (!(w2 > 1e-12f)) return false;  // collinear (or not a number)
    const Vec3 sum = cross(v, w) * length_squared(u) + cross(w, u) * length_squared(v);
    const float twice = 2.0f * w2;
    const Vec3 offset{sum.x / twice, sum.y / twice, sum.z / twice};
    if (!(length_squared(offset) < 1e8f)) return false;  // centre 1e4 or more away
    centre = a + offset;
    return true;
}

}  // namespace zelkor
