// Fans and element queries: the outgoing half-edges around a vertex in rotational order (a
// bounded walk that yields the reachable sector at open or damaged places), the edges and
// faces around a vertex, the drawn-edge listing and the total face area. Fans cost their
// size (the start search is a scan of the half-edges); the listings one pass.
#include <algorithm>
#include <unordered_set>

#include "core/mesh/chunk_steps.h"
#include "core/mesh/parallel_ranges.h"

namespace zelkor {

namespace {

// Membership of a fan list: a scan while short, a hash set once it grows.
class FanMembers {
  public:
    // The set is filled from the list at the first query past 32 entries, so one object must stay
    // with one growing list.
    bool contains(const std::vector<std::uint32_t>& list, std::uint32_t h) {
        if (list.size() <= 32) return std::find(list.begin(), list.end(), h) != list.end();
        if (set_.empty()) set_.insert(list.begin(), list.end());
        return set_.count(h) != 0;
    }
    // Before the set exists nothing is needed here, because contains copies the whole list when it
    // builds it.
    void add(std::uint32_t h) {
        if (!set_.empty()) set_.insert(h);
    }

  private:
    std::unordered_set<std::uint32_t> set_;
};

void sort_unique(std::vector<std::uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

// Forward steps go to the twin and then to its next, which leaves the same vertex again. Returning
// to start closes the fan; otherwise a second walk from start turns the other way. A start without
// a usable face gives an empty list and closed set to false.
std::vector<std::uint32_t> Mesh::walk_vertex_fan(std::uint32_t start, bool* closed) const {
    if (closed != nullptr) *closed = false;
    std::vector<std::uint32_t> forward;
    if (!live_half_edge_has_face(start)) return forward;
    const std::uint64_t nh = half_edges_.size();
    const std::uint32_t v = half_edges_[start].vertex;
    FanMembers members;
    forward.push_back(start);
    // A candidate around v that may join the fan.
    auto usable = [&](std::uint32_t c) {
        return live_half_edge_has_face(c) && half_edges_[c].vertex == v;
    };
    bool is_closed = false;
    std::uint32_t h = start;
    // The step limit ends the walk even where damaged links never lead back to start.
    for (std::uint64_t step = 0; step <= nh; ++step) {
        const std::uint32_t t = half_edges_[h].twin;
        if (!live_half_edge_has_face(t)) break;
        const std::uint32_t c = half_edges_[t].next;
        if (c == start) {
            is_closed = true;
            break;
        }
        // A repeat of an entry other than start means the links loop without closing, so the fan
        // counts as open.
        if (!usable(c) || members.contains(forward, c)) break;
        forward.push_back(c);
        members.add(c);
        h = c;
    }
    if (closed != nullptr) *closed = is_closed;
    if (is_closed) return forward;
    std::vector<std::uint32_t> backward;
    h = start;
    for (std::uint64_t step = 0; step <= nh; ++step) {
        const std::uint32_t p = half_edges_[h].prev;
        if (!live_half_edge_has_face(p)) break;
        // prev arrives at the vertex and its twin leaves it, which undoes one forward step.
        const std::uint32_t c = half_edges_[p].twin;
        if (!usable(c) || members.contains(forward, c) ||
            std::find(backward.begin(), backward.end(), c) != backward.end()) {
            break;
        }
        backward.push_back(c);
        h = c;
    }
    if (backward.empty()) return forward;
    // Backward entries were found moving away from start, so they are reversed and put in front:
    // forward s, a, b with backward c, d gives d, c, s, a, b.
    std::reverse(backward.begin(), backward.end());
    backward.insert(backward.end(), forward.begin(), forward.end());
    return backward;
}

std::vector<std::uint32_t> Mesh::vertex_half_edges(std::uint32_t vertex) const {
    if (vertex >= vertices_.size() || !vertices_[vertex].alive) return {};
    for (std::uint64_t h = 0; h < half_edges_.size(); ++h) {
        const auto id = static_cast<std::uint32_t>(h);
        if (half_edges_[h].vertex == vertex && live_half_edge_has_face(id)) {
            return walk_vertex_fan(id, nullptr);
        }
    }
    return {};
}

std::vector<std::uint32_t> Mesh::vertex_edges(std::uint32_t vertex) const {
    std::vector<std::uint32_t> out;
    const std::uint64_t nh = half_edges_.size();
    for (std::uint32_t h : vertex_half_edges(vertex)) {
        if (half_edges_[h].edge != kNoId) out.push_back(half_edges_[h].edge);
        // The incoming edge is taken too, since in an open fan the last boundary edge has no
        // outgoing half-edge in the list. A corner of a lone triangle gets its two edges this way;
        // a closed fan yields repeats, which sort_unique drops.
        const std::uint32_t p = half_edges_[h].prev;
        if (p < nh && half_edges_[p].alive && half_edges_[p].edge != kNoId) {
            out.push_back(half_edges_[p].edge);
        }
    }
    sort_unique(out);
    return out;
}

std::vector<std::uint32_t> Mesh::vertex_faces(std::uint32_t vertex) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h : vertex_half_edges(vertex)) out.push_back(half_edges_[h].face);
    sort_unique(out);
    return out;
}

std::vector<std::uint32_t> Mesh::visible_edges() const {
    constexpr std::uint64_t kChunk = 65536;
    const std::uint64_t n = edges_.size();
    const std::uint64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<std::uint64_t> offsets(chunks + 1, 0);
    parallel_chunks_yielding(chunks, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        count_shown_edges_in_chunk(*this, k, kChunk, n, offsets);
    });
    // Turns per-chunk counts into start positions: counts 5 and 3 become 0, 5, 8, so the output
    // has 8 slots and the second chunk fills from slot 5, apart from the first.
    for (std::uint64_t k = 0; k < chunks; ++k) offsets[k + 1] += offsets[k];
    std::vector<std::uint32_t> out(offsets[chunks]);
    parallel_chunks_yielding(chunks, 1, [&](std::uint64_t k, std::uint64_t, std::uint64_t) {
        fill_shown_edges_in_chunk(*this, k, kChunk, n, offsets, out);
    });
    return out;
}

}  // namespace zelkor
