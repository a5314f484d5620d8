// What a mesh's edges and curves are, independent of their ids: edges are rebuilt when a file
// is read, so a round trip is checked by these lists instead of by edge records.
#pragma once
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor::test {

// One sorted line per alive edge: its two vertex ids (smaller first for an edge along a face,
// in half-edge order for a loose one), how many of its sides have a face, and its flags.
inline std::vector<std::string> edge_signatures(const Mesh& mesh) {
    std::vector<std::string> out;
    const auto& half_edges = mesh.half_edges();
    for (const Edge& e : mesh.edges()) {
        if (!e.alive || e.half_edge >= half_edges.size()) continue;
        const HalfEdge& h = half_edges[e.half_edge];
        if (h.twin >= half_edges.size()) continue;
        std::uint32_t a = h.vertex;
        std::uint32_t b = half_edges[h.twin].vertex;
        const int sides = (mesh.half_edge_has_face(e.half_edge) ? 1 : 0) +
                          (mesh.half_edge_has_face(h.twin) ? 1 : 0);
        if (sides > 0 && a > b) std::swap(a, b);
        out.push_back(std::to_string(a) + "-" + std::to_string(b) + " sides=" +
                      std::to_string(sides) + (e.soft ? " soft" : "") +
                      (e.visible ? "" : " hidden") + (e.seam ? " seam" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One line per alive curve in list order (a file keeps no dead one): its flags and its
// points (shortest exact form).
inline std::vector<std::string> curve_signatures(const Mesh& mesh) {
    std::vector<std::string> out;
    for (const Curve& c : mesh.curves()) {
        if (!c.alive) continue;
        std::string s = std::string(c.closed ? "closed" : "open") +
                        (c.arc ? " arc" : "") + (c.bound ? " bound" : "");
        for (const Vec3& p : c.points) {
            for (float v : {p.x, p.y, p.z}) {
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, v);
                s += ' ';
                s.append(buf, r.ptr);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace zelkor::test
