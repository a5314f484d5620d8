/*
 * Turns an unordered set of segments or mesh edges into one polyline by reducing both to the same
 * problem: pairs of small node ids that must form a single chain. Each public function numbers its
 * end points, hands the pairs to chain_links, and maps the returned node order back to positions.
 * Segments join where coordinates are exactly equal, edges where they share a vertex id. Results
 * are gathered in locals and copied out only after the chain is accepted, so a refused set leaves
 * the caller's outputs alone.
 */
#include "tools/follow_me_path.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Orders the links (pairs of node ids below NODE_COUNT) into one chain of node ids; false
// when a node has more than two links, the links fall into several pieces, or a link joins
// a node to itself.
bool chain_links(const std::vector<std::array<std::uint32_t, 2>>& links, std::uint32_t node_count,
                 std::vector<std::uint32_t>& order, bool& closed) {
    if (links.empty()) return false;
    // Per node, the indexes of the links that touch it, with -1 for an empty place. Two places are
    // enough, since a third link at a node is a branch and is refused.
    std::vector<std::array<std::int64_t, 2>> next(node_count, {-1, -1});
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto [a, b] = links[i];
        if (a == b) return false;
        for (std::uint32_t n : {a, b}) {
            auto& slot = next[n];
            if (slot[0] == -1) slot[0] = static_cast<std::int64_t>(i);
            else if (slot[1] == -1) slot[1] = static_cast<std::int64_t>(i);
            else return false;  // a branch
        }
    }
    // Start at the first node with one link (an open chain), else at the first link's start.
    std::uint32_t start = links[0][0];
    bool open = false;
    for (std::uint32_t n = 0; n < node_count; ++n) {
        // One filled place means a chain end. The lowest such node id wins, so how the caller
        // numbers its nodes decides which end an open path starts from.
        if (next[n][0] != -1 && next[n][1] == -1) {
            start = n;
            open = true;
            break;
        }
    }
    std::vector<std::uint32_t> walk{start};
    std::vector<char> used(links.size(), 0);
    std::uint32_t at = start;
    // Each step uses up one link, so the walk cannot run longer than the list. For links 0-1, 1-2,
    // 2-0 there is no end, the start is node 0, and the walk is 0, 1, 2, 0.
    for (std::size_t steps = 0; steps < links.size(); ++steps) {
        std::int64_t link = -1;
        for (std::int64_t l : next[at])
            if (l != -1 && !used[static_cast<std::size_t>(l)]) {
                link = l;
                break;
            }
        // Stuck with links perhaps left over; the check on `used` after the loop tells a finished
        // chain from a set in several pieces.
        if (link == -1) break;
        used[static_cast<std::size_t>(link)] = 1;
        const auto& ends = links[static_cast<std::size_t>(link)];
        at = ends[0] == at ? ends[1] : ends[0];
        walk.push_back(at);
    }
    if (std::find(used.begin(), used.end(), 0) != used.end()) return false;  // several pieces
    const bool loops = !open && walk.size() > 2 && walk.back() == walk.front();
    // The walk came back to its start, so the repeated node goes: 0, 1, 2, 0 becomes 0, 1, 2 and
    // closed carries the rest.
    if (loops) walk.pop_back();
    order = std::move(walk);
    closed = loops;
    return true;
}

}  // namespace

bool chain_path_segments(const std::vector<std::pair<Vec3, Vec3>>& segments, std::vector<Vec3>& points,
                         bool& closed) {
    if (segments.empty()) return false;
    // Number the distinct end points (equal coordinates, -0 as 0) in order of first sight.
    struct End {
        std::array<float, 3> key;
        // Where this end came from: 2 * i for the first point of segment i and 2 * i + 1 for the
        // second, so the link can be rebuilt after sorting.
        std::uint32_t slot;
    };
    std::vector<End> ends;
    ends.reserve(segments.size() * 2);
    auto key_of = [](Vec3 p) { return std::array<float, 3>{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        ends.push_back({key_of(segments[i].first), static_cast<std::uint32_t>(2 * i)});
        ends.push_back({key_of(segments[i].second), static_cast<std::uint32_t>(2 * i + 1)});
    }
    // Sorting brings equal points together, and node ids then rise with (x, y, z). Segments 5-2
    // and 2-0 along x get nodes 0, 1, 2 for x = 0, 2, 5, so the open path comes out as 0, 2, 5
    // whatever the order or direction of the input.
    std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.key < b.key; });
    std::vector<std::uint32_t> node_of(ends.size());
    std::vector<Vec3> node_point;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // The match is exact, with no tolerance: ends that differ in the last bit become two nodes
        // and do not join.
        if (i == 0 || ends[i].key != ends[i - 1].key)
            node_point.push_back({ends[i].key[0], ends[i].key[1], ends[i].key[2]});
        node_of[ends[i].slot] = static_cast<std::uint32_t>(node_point.size() - 1);
    }
    std::vector<std::array<std::uint32_t, 2>> links(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) links[i] = {node_of[2 * i], node_of[2 * i + 1]};
    std::vector<std::uint32_t> order;
    bool loops = false;
    if (!chain_links(links, static_cast<std::uint32_t>(node_point.size()), order, loops)) return false;
    points.clear();
    for (std::uint32_t n : order) points.push_back(node_point[n]);
    closed = loops;
    return true;
}

bool follow_me_path_from_edges(const Mesh& mesh, const std::vector<std::uint32_t>& edges, std::vector<Vec3>& points,
                               bool& closed) {
    if (edges.empty()) return false;
    const std::uint32_t vertex_count = static_cast<std::uint32_t>(mesh.vertices().size());
    std::vector<std::array<std::uint32_t, 2>> links;
    links.reserve(edges.size());
    for (std::uint32_t e : edges) {
        std::uint32_t a = 0, b = 0;
        // One bad id refuses the whole set; it is not skipped, as that could pass off a shorter
        // path as the selected one.
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive || !mesh.edge_endpoints(e, a, b)) return false;
        if (a >= vertex_count || b >= vertex_count) return false;
        links.push_back({a, b});
    }
    // Sorted unique edge ids: a repeated id is the same edge.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    std::vector<std::uint32_t> used_vertices;
    for (const auto& l : links) used_vertices.insert(used_vertices.end(), l.begin(), l.end());
    // Vertex ids are replaced by their rank among the vertices in use, so chain_links sizes its
    // table by the path and not by the mesh. Edges 40-7 and 7-93 give the list 7, 40, 93 and the
    // links 1-0 and 0-2; the walk starts at rank 1, which is vertex 40.
    std::sort(used_vertices.begin(), used_vertices.end());
    used_vertices.erase(std::unique(used_vertices.begin(), used_vertices.end()), used_vertices.end());
    auto compact = [&](std::uint32_t v) {
        return static_cast<std::uint32_t>(std::lower_bound(used_vertices.begin(), used_vertices.end(), v) -
                                          used_vertices.begin());
    };
    // Each id was put in the list above, so the lower bound lands on the id itself.
    for (auto& l : links) l = {compact(l[0]), compact(l[1])};
    std::vector<std::uint32_t> order;
    bool loops = false;
    if (!chain_links(links, static_cast<std::uint32_t>(used_vertices.size()), order, loops)) return false;
    points.clear();
    for (std::uint32_t n : order) {
        // Two steps back: rank to vertex id, then vertex id to position.
        const Vertex& v = mesh.vertices()[used_vertices[n]];
        points.push_back({v.x, v.y, v.z});
    }
    closed = loops;
    return true;
}

}  // namespace zelkor
