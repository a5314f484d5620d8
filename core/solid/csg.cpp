// The booleans' entry (corefinement first, the BSP path when it refuses) and the BSP path:
// operands to polygons, one BSP tree each, the fixed clip/invert sequence, and the surviving
// polygons back to a welded triangle mesh. For closed operands
// a polygon wholly outside the other operand's box (grown by 1e-5) is not sent through
// that operand's tree: a plain tree keeps it, an inverted one drops it.
#include "core/solid/csg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/commands/undo_state.h"
#include "core/edit/t_junctions.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/solid/solid_healing.h"

namespace zelkor {

namespace {

// Every undirected vertex pair of the face rings is used exactly twice, once each way.
bool closed_by_vertex_pairs(const Mesh& mesh) {
    std::vector<std::uint64_t> directed;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        for (std::size_t j = 0; j < ring.size(); ++j) {
            directed.push_back((std::uint64_t(ring[j]) << 32) | ring[(j + 1) % ring.size()]);
        }
    }
    if (directed.empty()) return false;
    std::sort(directed.begin(), directed.end());
    if (std::adjacent_find(directed.begin(), directed.end()) != directed.end()) return false;
    for (std::uint64_t d : directed) {
        const std::uint64_t reversed = (d << 32) | (d >> 32);
        if (!std::binary_search(directed.begin(), directed.end(), reversed)) return false;
    }
    return true;
}

struct Operand {
    CsgNode tree;
    Aabb box;  // of its polygons, grown by the classification epsilon
    bool closed = false;
    bool inverted = false;

    explicit Operand(const Mesh& mesh) {
        std::vector<CsgPolygon> polys = mesh_to_polygons(mesh);
        for (const CsgPolygon& p : polys) {
            for (const Vec3& v : p.points) box.include_point(v);
        }
        const Vec3 grow{kCsgEpsilon, kCsgEpsilon, kCsgEpsilon};
        box.min -= grow;
        box.max += grow;
        // The shortcut needs the tree to describe the solid: closed and wound outward.
        closed = !polys.empty() && closed_by_vertex_pairs(mesh) && mesh.signed_volume() > 0.0f;
        tree.build(std::move(polys));
    }
    void invert() {
        tree.invert();
        inverted = !inverted;
    }
};

bool outside_box(const CsgPolygon& p, const Aabb& box) {
    Aabb b;
    for (const Vec3& v : p.points) b.include_point(v);
    return b.max.x < box.min.x || b.min.x > box.max.x || b.max.y < box.min.y ||
           b.min.y > box.max.y || b.max.z < box.min.z || b.min.z > box.max.z;
}

std::vector<CsgPolygon> clip_by(const Operand& o, const CsgChains& chains,
                                std::vector<CsgPolygon> list) {
    if (!o.closed || list.empty()) return o.tree.clip_polygons(std::move(list), &chains);
    std::vector<CsgPolygon> rest, outside;
    for (CsgPolygon& p : list) (outside_box(p, o.box) ? outside : rest).push_back(std::move(p));
    std::vector<CsgPolygon> out =
        rest.empty() ? std::vector<CsgPolygon>{} : o.tree.clip_polygons(std::move(rest), &chains);
    if (!o.inverted) {
        for (CsgPolygon& p : outside) out.push_back(std::move(p));
    }
    return out;
}

// CsgNode::clip_to with the box shortcut. Each node's list is clipped by b alone, so the
// nodes are clipped at once on the thread pool.
void clip_to(Operand& a, const Operand& b) {
    std::vector<CsgNode*> nodes;
    std::vector<CsgNode*> stack{&a.tree};
    while (!stack.empty()) {
        CsgNode* node = stack.back();
        stack.pop_back();
        if (!node->polygons.empty()) nodes.push_back(node);
        if (node->front) stack.push_back(node->front.get());
        if (node->back) stack.push_back(node->back.get());
    }
    const CsgChains chains(b.tree);
    parallel_chunks(nodes.size(), 16, [&](std::uint64_t first, std::uint64_t last, std::uint64_t) {
        for (std::uint64_t i = first; i < last; ++i) {
            nodes[i]->polygons = clip_by(b, chains, std::move(nodes[i]->polygons));
        }
    });
}

// The operands of one boolean, their trees built at once (each reads only its own mesh).
struct OperandPair {
    std::unique_ptr<Operand> a, b;
    OperandPair(const Mesh& target, const Mesh& tool) {
        const Mesh* sources[2] = {&target, &tool};
        std::unique_ptr<Operand>* built[2] = {&a, &b};
        parallel_chunks(2, 1, [&](std::uint64_t first, std::uint64_t, std::uint64_t) {
            *built[first] = std::make_unique<Operand>(*sources[first]);
        });
    }
};

void build_from(Operand& a, const Operand& b) {
    std::vector<CsgPolygon> polys;
    b.tree.all_polygons(polys);
    a.tree.build(std::move(polys));
}

// A ring that passes a vertex twice (a weld pulled two corners of a sliver together, or a
// T-junction split put a corner onto another side of its own face) is a chain of simple
// loops joined at that vertex. Each loop of three or more corners becomes a face of its own;
// the two-corner loops are the collapsed slivers and go. Erasing the whole face instead
// would drop the real loops with it and open the result.
std::uint64_t split_pinched_faces(Mesh& mesh) {
    std::vector<std::uint32_t> ring, sorted, stack;
    std::vector<std::vector<std::uint32_t>> loops;
    std::vector<std::uint32_t> pinched;
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        sorted = ring;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) pinched.push_back(f);
    }
    for (std::uint32_t f : pinched) {
        mesh.face_vertices_into(f, ring);
        loops.clear();
        stack.clear();
        for (std::uint32_t v : ring) {
            const auto at = std::find(stack.begin(), stack.end(), v);
            if (at == stack.end()) {
                stack.push_back(v);
                continue;
            }
            // The corners after the first visit of v close a loop back to v.
            loops.emplace_back(at, stack.end());
            stack.erase(at + 1, stack.end());
        }
        loops.push_back(stack);  // what is left runs from the ring's start round to it
        mesh.erase_face(f);
        for (const std::vector<std::uint32_t>& loop : loops) {
            if (loop.size() >= 3) mesh.add_ngon(loop);
        }
    }
    return pinched.size();
}

// Weld, T-junction split, pinched-ring split, linking and stitching, at most eight passes,
// another only while the weld, the split or the stitch changed something. The split goes on
// from the previous split's mark: each after the first looks again only where the steps
// between wrote.
void repair_passes(Mesh& mesh, TJunctionScanMark& mark) {
    for (int pass = 0; pass < 8; ++pass) {
        const std::uint64_t welded = mesh.weld_vertices(1e-4f);
        const std::uint64_t split = split_edges_at_t_junctions(mesh, 1e-4f, 100000, &mark);
        split_pinched_faces(mesh);
        mesh.link_shared_edges();
        const std::uint64_t stitched = mesh.stitch_naked_edges(1e-4f);
        if (welded == 0 && split == 0 && stitched == 0) break;
    }
}

Mesh result_of(const Operand& a) {
    std::vector<CsgPolygon> polys;
    a.tree.all_polygons(polys);
    return polygons_to_mesh(polys);
}

}  // namespace

std::vector<CsgPolygon> mesh_to_polygons(const Mesh& mesh) {
    std::vector<CsgPolygon> out;
    std::vector<std::uint32_t> ring;
    const auto& verts = mesh.vertices();
    for (std::uint32_t f : mesh.alive_faces()) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        CsgPolygon poly;
        poly.points.reserve(ring.size());
        bool ok = true;
        for (std::uint32_t v : ring) {
            if (v >= verts.size()) {
                ok = false;
                break;
            }
            poly.points.push_back(verts[v].position());
        }
        if (!ok) continue;
        poly.plane = plane_from_points(poly.points);
        if (!poly.plane.valid) continue;
        poly.ball = csg_ball_of(poly.points);
        out.push_back(std::move(poly));
    }
    return out;
}

Mesh polygons_to_mesh(const std::vector<CsgPolygon>& polygons) {
    Mesh mesh;
    std::uint64_t points = 0, triangles = 0;
    for (const CsgPolygon& p : polygons) {
        if (p.points.size() < 3) continue;
        points += p.points.size();
        triangles += p.points.size() - 2;
    }
    mesh.reserve_more(points, triangles * 6, triangles * 3, triangles);
    for (const CsgPolygon& p : polygons) {
        const std::size_t n = p.points.size();
        if (n < 3) continue;
        const std::uint32_t first = mesh.add_vertex(p.points[0]);
        for (std::size_t k = 1; k < n; ++k) mesh.add_vertex(p.points[k]);
        for (std::size_t k = 1; k + 1 < n; ++k) {
            mesh.add_triangle(first, first + static_cast<std::uint32_t>(k),
                              first + static_cast<std::uint32_t>(k + 1));
        }
    }
    TJunctionScanMark mark;
    repair_passes(mesh, mark);
    // A piece taken as coplanar with a plane it only nears (within the 1e-5 band) stands for
    // a crossing point that may lie along its surface farther than the weld tolerance, when
    // the surfaces meet at a shallow angle. Where that leaves the result open, the gap is a
    // hairline between naked edges a little wider than 1e-4: it is closed as the imprint cut
    // step closes its boolean's gaps, and the passes then clean the rings the snap pinched.
    // A result that is closed after the passes is left as they made it.
    for (int round = 0; round < 3 && !closed_by_vertex_pairs(mesh); ++round) {
        if (close_hairline_gaps(mesh, 0.001f) == 0) break;
        repair_passes(mesh, mark);
    }
    // The T-junction split re-creates the faces on a split edge and leaves the old edge with
    // no face on either side: such edges are no part of the solid.
    std::vector<std::uint32_t> edges, erased;
    for (std::uint32_t e = 0; e < mesh.edges().size(); ++e) {
        if (mesh.edges()[e].alive) edges.push_back(e);
    }
    erase_isolated_edges(mesh, edges, erased);
    return mesh;
}

namespace {

Mesh bsp_union(const Mesh& target, const Mesh& tool) {
    OperandPair operands(target, tool);
    Operand& a = *operands.a;
    Operand& b = *operands.b;
    clip_to(a, b);
    clip_to(b, a);
    b.invert();
    clip_to(b, a);
    b.invert();
    build_from(a, b);
    return result_of(a);
}

Mesh bsp_subtract(const Mesh& target, const Mesh& tool) {
    OperandPair operands(target, tool);
    Operand& a = *operands.a;
    Operand& b = *operands.b;
    a.invert();
    clip_to(a, b);
    clip_to(b, a);
    b.invert();
    clip_to(b, a);
    b.invert();
    build_from(a, b);
    a.invert();
    return result_of(a);
}

Mesh bsp_intersect(const Mesh& target, const Mesh& tool) {
    OperandPair operands(target, tool);
    Operand& a = *operands.a;
    Operand& b = *operands.b;
    a.invert();
    clip_to(b, a);
    b.invert();
    clip_to(a, b);
    clip_to(b, a);
    build_from(a, b);
    a.invert();
    return result_of(a);
}

}  // namespace

Mesh csg_bsp_boolean(const Mesh& target, const Mesh& tool, CsgOp op) {
    switch (op) {
        case CsgOp::unite:
            return bsp_union(target, tool);
        case CsgOp::subtract:
            return bsp_subtract(target, tool);
        case CsgOp::intersect:
            break;
    }
    return bsp_intersect(target, tool);
}

CsgResult csg_boolean(const Mesh& target, const Mesh& tool, CsgOp op) {
    CsgResult result;
    CorefineOutcome corefined = corefine_boolean(target, tool, op);
    if (corefined.ok) {
        result.mesh = std::move(corefined.mesh);
        return result;
    }
    result.bsp_fallback = true;
    result.fallback_reason = std::move(corefined.reason);
    result.mesh = csg_bsp_boolean(target, tool, op);
    return result;
}

Mesh csg_union(const Mesh& target, const Mesh& tool) {
    return csg_boolean(target, tool, CsgOp::unite).mesh;
}

Mesh csg_subtract(const Mesh& target, const Mesh& tool) {
    return csg_boolean(target, tool, CsgOp::subtract).mesh;
}

Mesh csg_intersect(const Mesh& target, const Mesh& tool) {
    return csg_boolean(target, tool, CsgOp::intersect).mesh;
}

}  // namespace zelkor
