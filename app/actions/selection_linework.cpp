/*
 * Turns geometry of the root mesh into plain points and segments for road and site work.
 * road_centerline_from_selection links the selected edges into a chain and walks it from one end
 * to the other, and site_linework flattens guides, curves and face outlines to XY. Both read
 * root_mesh directly, so a mesh has to exist before either is called.
 */
#include "app/actions/selection_linework.h"

#include <algorithm>
#include <array>

#include "app/app_state.h"
#include "app/dialogs/shell_messages.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// On false, points is empty and error says why. On true, error is left untouched.
bool road_centerline_from_selection(AppState& state, std::vector<Vec3>& points,
                                    std::string& error) {
    points.clear();
    if (state.selected_edges.empty()) {
        error =
            "select the centerline as a run of edges first (Edit \xe2\x96\xb8 Select \xe2\x96\xb8 "
            "Edge Loop, or "
            "pick edges with the Select tool)";
        return false;
    }
    const Mesh& mesh = *state.root_mesh;
    // The vertex adjacency of the alive selected edges, neighbours in selection order. A run
    // needs no more than two neighbours per vertex, so each vertex has two slots; a third
    // neighbour only marks the fork.
    constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    std::vector<std::array<std::uint32_t, 2>> next(mesh.vertices().size(), {kNone, kNone});
    std::vector<std::uint32_t> touched;  // each vertex once, in first-seen order
    bool fork = false;
    const auto link = [&](std::uint32_t a, std::uint32_t b) {
        // The slots fill in order, so an empty second slot marks a vertex with one neighbour, that
        // is, an end of a run.
        std::array<std::uint32_t, 2>& slots = next[a];
        if (slots[0] == kNone) {
            slots[0] = b;
            touched.push_back(a);
        } else if (slots[1] == kNone) {
            slots[1] = b;
        } else {
            fork = true;
        }
    };
    std::size_t used = 0;
    for (std::uint32_t e : state.selected_edges) {
        std::uint32_t a = 0, b = 0;
        // Dead edges and edges that start and end at the same vertex are left out of the count
        // too, so that used can be checked against the walk.
        if (!mesh.edge_endpoints(e, a, b) || a == b) continue;
        link(a, b);
        link(b, a);
        ++used;
    }
    if (used == 0) {
        error = "none of the selected edges is alive";
        return false;
    }
    if (fork) {
        error = "the selected edges branch \xe2\x80\x94 a road centerline cannot fork";
        return false;
    }
    std::size_t ends = 0;
    std::uint32_t start = 0;
    for (std::uint32_t v : touched) {
        if (next[v][1] != kNone) continue;
        // The end with the lower vertex index becomes the start, so the direction does not depend
        // on the order in which the edges were picked.
        start = ends == 0 ? v : std::min(start, v);
        ++ends;
    }
    // Without a fork and without an end, each vertex has two neighbours, so the edges can only
    // form closed loops.
    if (ends == 0) {
        error =
            "the selected edges close a loop \xe2\x80\x94 a road centerline has to be open, "
            "because the two ends "
            "would overlap at the seam";
        return false;
    }
    // One run has two ends, while two separate runs have four and fall through to the error below.
    if (ends == 2) {
        std::uint32_t previous = kNone;
        std::uint32_t at = start;
        points.reserve(used + 1);
        points.push_back(mesh.vertices()[at].position());
        for (std::size_t step = 0; step < used; ++step) {
            const std::array<std::uint32_t, 2>& around = next[at];
            // Takes the neighbour the walk did not just come from. At the far end the first slot
            // is the previous vertex and the second is empty, which ends the walk.
            const std::uint32_t to = around[0] != previous ? around[0] : around[1];
            if (to == kNone || to == previous) break;
            previous = at;
            at = to;
            points.push_back(mesh.vertices()[at].position());
        }
        // Two ends can still hide a separate loop. A run of three edges beside a selected triangle
        // makes used 6, but the walk yields 4 points instead of 7, so it is refused.
        if (points.size() == used + 1) return true;
    }
    points.clear();
    error = "the selected edges are not one single run";
    return false;
}

// The counts are numbers of segments, not of objects: a closed curve of four points adds 4.
// Neighbouring faces each add their whole ring, so a shared edge appears twice.
std::vector<LineworkSegment> site_linework(AppState& state, SiteLineworkCounts& counts) {
    counts = {};
    const Mesh& mesh = *state.root_mesh;
    std::vector<LineworkSegment> out;
    // Drops Z, so a vertical edge becomes a segment without length.
    const auto plan = [](Vec3 a, Vec3 b) { return LineworkSegment{{a.x, a.y}, {b.x, b.y}}; };
    for (const Guide& g : mesh.guides()) {
        if (g.infinite != 0) continue;
        out.push_back(plan(g.a, g.b));
        ++counts.guides;
    }
    for (const Curve& c : mesh.curves()) {
        // The size test also keeps size() - 1 below from wrapping round on an empty curve.
        if (!c.alive || c.points.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < c.points.size(); ++i)
            out.push_back(plan(c.points[i], c.points[i + 1]));
        counts.curves += c.points.size() - 1;
        if (c.closed) {
            out.push_back(plan(c.points.back(), c.points.front()));
            ++counts.curves;
        }
    }
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : target_faces()) {
        // The target list may name faces that are out of range or no longer alive, and these are
        // passed over.
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        ring.clear();
        mesh.face_vertices_into(f, ring);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // The modulo joins the last vertex to the first, closing the ring.
            const std::uint32_t a = ring[i], b = ring[(i + 1) % ring.size()];
            if (a >= mesh.vertices().size() || b >= mesh.vertices().size()) continue;
            out.push_back(plan(mesh.vertices()[a].position(), mesh.vertices()[b].position()));
            ++counts.face_rings;
        }
    }
    return out;
}

}  // namespace zelkor
