// The corner lookup's tree and uses, and the live tracker that keeps it current from
// watchers of the blocks the mesh writes.
#include "core/edit/corner_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Every table sized by vertex or node is filled again here, except the use lists in users_, which
// are only resized. That is why the live counts can be recomputed from them at the end without
// reading any face.
void CornerLookup::rebuild(const Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    positions_.resize(vertices.size());
    users_.resize(vertices.size());
    std::vector<Aabb> boxes;
    item_vertex_.clear();
    for (std::uint64_t v = 0; v < vertices.size(); ++v) {
        const Vec3 p = vertices[v].position();
        positions_[v] = p;
        // A vertex with a NaN or infinite coordinate stays out of the tree. Its leaf remains
        // kNoId, so counting skips it and a box query does not reach it, while faces_at still
        // finds it by id.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        Aabb box;
        box.min = p;
        box.max = p;
        boxes.push_back(box);
        // Skipped vertices shift the numbering, so an item needs this map back: if vertex 1 of 0,
        // 1, 2 is not finite, item 1 is vertex 2.
        item_vertex_.push_back(static_cast<std::uint32_t>(v));
    }
    bvh_build(tree_, boxes.data(), static_cast<std::uint32_t>(boxes.size()));
    tree_vertices_ = vertices.size();
    extra_.clear();
    const auto& nodes = tree_.nodes;
    parent_.assign(nodes.size(), kNoId);
    leaf_of_.assign(tree_vertices_, kNoId);
    live_.assign(nodes.size(), 0);
    for (std::uint32_t n = 0; n < nodes.size(); ++n) {
        // A count of zero marks an inner node, whose two children sit side by side at first and
        // first + 1. The root keeps the parent kNoId, which ends the climb in count_up.
        if (nodes[n].count == 0) {
            parent_[nodes[n].first] = n;
            parent_[nodes[n].first + 1] = n;
        } else {
            for (std::uint32_t i = nodes[n].first; i < nodes[n].first + nodes[n].count; ++i) {
                leaf_of_[item_vertex_[tree_.item_order[i]]] = n;
            }
        }
    }
    for (std::uint64_t v = 0; v < tree_vertices_; ++v) {
        // One step per used vertex, however many faces use it, matching what add and remove keep
        // up.
        if (!users_[v].empty()) count_up(static_cast<std::uint32_t>(v), 1);
    }
}

// New ids must come in ascending order, because one below the last entry of extra_ would not be
// listed. A vertex already waiting in extra_ may move freely: its position is updated and no tree
// box depends on it.
void CornerLookup::vertices_changed(const Mesh& mesh, const std::vector<std::uint32_t>& changed) {
    const auto& vertices = mesh.vertices();
    bool moved = false;
    for (const std::uint32_t v : changed) {
        const Vec3 p = vertices[v].position();
        if (v >= positions_.size()) {
            positions_.resize(v + 1);
            users_.resize(v + 1);
        } else if (std::memcmp(&positions_[v], &p, sizeof(Vec3)) == 0) {
            continue;
        } else if (v < tree_vertices_) {
            moved = true;
        }
        positions_[v] = p;
        if (v >= tree_vertices_ && (extra_.empty() || extra_.back() < v)) extra_.push_back(v);
    }
    // Queries scan extra_ from end to end, so its length is bounded in proportion to the tree:
    // with 4000 vertices in the tree, the rebuild comes once more than 2024 are waiting.
    if (moved || extra_.size() > 1024 + tree_vertices_ / 4) rebuild(mesh);
}

void CornerLookup::add(std::uint32_t face, const std::vector<std::uint32_t>& distinct_ring) {
    for (const std::uint32_t v : distinct_ring) {
        // The use table must already cover the ring's vertices, so new vertices are reported
        // before the faces that use them.
        if (v >= users_.size()) continue;
        users_[v].push_back(face);
        // Only the change from unused to used is counted. A second or third face at the vertex
        // leaves the tree counts alone, and remove counts down only when the last one goes.
        if (users_[v].size() == 1) count_up(v, 1);
    }
}

void CornerLookup::remove(std::uint32_t face, const std::vector<std::uint32_t>& distinct_ring) {
    for (const std::uint32_t v : distinct_ring) {
        if (v >= users_.size()) continue;
        auto& list = users_[v];
        const auto it = std::find(list.begin(), list.end(), face);
        if (it == list.end()) continue;
        *it = list.back();
        // The last entry has filled the gap, so removal shifts nothing, but the order of faces at
        // a vertex is not kept.
        list.pop_back();
        if (list.empty()) count_up(v, -1);
    }
}

void CornerLookup::query(const Aabb& box, std::vector<std::uint32_t>& out) const {
    auto take = [&](std::uint32_t v) {
        const Vec3 p = positions_[v];
        if (box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
            box.min.z <= p.z && p.z <= box.max.z) {
            // A face is appended once for each of its corners inside the box, so a triangle wholly
            // inside appears three times.
            out.insert(out.end(), users_[v].begin(), users_[v].end());
        }
    };
    std::vector<std::uint32_t> stack;
    if (!tree_.nodes.empty()) stack.push_back(0);
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        const BvhNode& node = tree_.nodes[n];
        // A live count of zero means no face uses a vertex below this node, so the whole subtree
        // is dropped even where its box overlaps.
        if (live_[n] == 0 || !boxes_overlap(box, node.box)) continue;
        if (node.count == 0) {
            stack.push_back(node.first);
            stack.push_back(node.first + 1);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const std::uint32_t v = item_vertex_[tree_.item_order[i]];
            if (!users_[v].empty()) take(v);
        }
    }
    // Vertices added since the build have no leaf and no live count, so they are tested one by
    // one.
    for (const std::uint32_t v : extra_) {
        if (!users_[v].empty()) take(v);
    }
}

void CornerLookup::count_up(std::uint32_t v, std::int64_t step) {
    // Vertices past the tree have no leaf to count in; the next rebuild counts them from their use
    // lists.
    if (v >= leaf_of_.size()) return;
    for (std::uint32_t n = leaf_of_[v]; n != kNoId; n = parent_[n]) {
        live_[n] = static_cast<std::uint64_t>(static_cast<std::int64_t>(live_[n]) + step);
    }
}

namespace {

// Sorting gives rings one form, so a ring that merely starts elsewhere compares equal: 7, 3, 9 and
// 9, 7, 3 both become 3, 7, 9.
void sorted_distinct(std::vector<std::uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

// Watchers that keep only the ids of the blocks written, one per array the lookup reads.
struct LiveFaceCorners::Watch {
    BlockLog<Vertex> vertices;
    BlockLog<Face> faces;
    BlockLog<HalfEdge> half_edges;

    Watch() {
        vertices.keep_records = false;
        faces.keep_records = false;
        half_edges.keep_records = false;
    }
};

namespace {

// Starts a watch over what the array holds now.
template <class T>
void restart_watch(const StampedArray<T>& array, BlockLog<T>& log) {
    log.block_ids.clear();
    // The size taken here later divides records that were rewritten from those that were appended.
    log.count = array.size();
    log.logged.assign(block_count_for(log.count), 0);
}

template <class T>
void attach_watch(StampedArray<T>& array, BlockLog<T>& log) {
    restart_watch(array, log);
    log.next = array.log_chain();
    array.log_chain() = &log;
}

// Every record in a block written since the watch began that is still below both the count
// then and the array's size now, then every record appended after that count, in id order.
template <class T, class Visit>
void for_each_record_written(const StampedArray<T>& array, BlockLog<T>& log, Visit visit) {
    const std::uint64_t size = array.size();
    const std::uint64_t old_count = log.count;
    // Ascending visits matter beyond tidiness: vertices_changed relies on them to fill extra_.
    std::sort(log.block_ids.begin(), log.block_ids.end());
    for (const std::uint64_t k : log.block_ids) {
        // With 100 records at the start and 130 now, logged blocks stop at 100 and the last loop
        // visits 100 to 129. With 90 now, blocks stop at 90 and the last loop does nothing.
        const std::uint64_t end = std::min({(k + 1) * kBlockSize, old_count, size});
        for (std::uint64_t i = k * kBlockSize; i < end; ++i) visit(i);
    }
    for (std::uint64_t i = old_count; i < size; ++i) visit(i);
}

}  // namespace

LiveFaceCorners::LiveFaceCorners(Mesh& mesh) : mesh_(mesh), watch_(std::make_unique<Watch>()) {
    // The rebuild comes before any face is added because it sizes the use table, and add skips
    // vertices outside it.
    corners_.rebuild(mesh);
    const auto& faces = mesh.faces();
    distinct_.resize(faces.size());
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        mesh.face_vertices_into(static_cast<std::uint32_t>(f), distinct_[f]);
        sorted_distinct(distinct_[f]);
        corners_.add(static_cast<std::uint32_t>(f), distinct_[f]);
    }
    vertex_count_ = mesh.vertices().size();
    face_count_ = faces.size();
    half_edge_count_ = mesh.half_edges().size();
    // Sized before any is linked: a failed allocation leaves no watcher on a chain.
    restart_watch(mesh.vertices(), watch_->vertices);
    restart_watch(mesh.faces(), watch_->faces);
    restart_watch(mesh.half_edges(), watch_->half_edges);
    // The arrays now hold raw pointers into the Watch, which lives on the heap at a fixed address
    // until the destructor unlinks it.
    attach_watch(mesh.vertices(), watch_->vertices);
    attach_watch(mesh.faces(), watch_->faces);
    attach_watch(mesh.half_edges(), watch_->half_edges);
}

// The logs must leave the chains before watch_ is freed, or later writes to the mesh would follow
// dangling pointers.
LiveFaceCorners::~LiveFaceCorners() {
    unlink_block_log(mesh_.half_edges().log_chain(), &watch_->half_edges);
    unlink_block_log(mesh_.faces().log_chain(), &watch_->faces);
    unlink_block_log(mesh_.vertices().log_chain(), &watch_->vertices);
}

// A dead face, or an id past the end of the array, gets an empty ring, so the same remove and add
// path takes it out of the lookup.
void LiveFaceCorners::refresh_face(std::uint32_t f) {
    ring_.clear();
    if (f < mesh_.faces().size() && mesh_.faces()[f].alive) {
        mesh_.face_vertices_into(f, ring_);
        sorted_distinct(ring_);
    }
    if (f >= distinct_.size()) distinct_.resize(std::uint64_t(f) + 1);
    if (ring_ == distinct_[f]) return;
    // Removal needs the ring as it was last registered, so distinct_ is overwritten only after
    // both calls.
    corners_.remove(f, distinct_[f]);
    corners_.add(f, ring_);
    distinct_[f] = ring_;
}

void LiveFaceCorners::refresh() {
    Mesh& m = mesh_;
    Watch& w = *watch_;
    // Sizes are checked along with block ids, so records appended or cut off count as a change
    // even when no block is listed.
    if (w.vertices.block_ids.empty() && w.faces.block_ids.empty() &&
        w.half_edges.block_ids.empty() && m.vertices().size() == vertex_count_ &&
        m.faces().size() == face_count_ && m.half_edges().size() == half_edge_count_) {
        return;
    }
    std::vector<std::uint32_t>& vertices = moved_;
    vertices.clear();
    const std::uint64_t nv = m.vertices().size();
    for_each_record_written(m.vertices(), w.vertices, [&](std::uint64_t v) {
        vertices.push_back(static_cast<std::uint32_t>(v));
    });
    // Vertices go first: this grows the use table that refresh_face adds to. A rebuild here still
    // counts uses by the old rings, and the face updates below then correct those counts.
    corners_.vertices_changed(m, vertices);
    std::vector<std::uint32_t>& faces = changed_;
    faces.clear();
    const std::uint64_t nf = m.faces().size();
    for_each_record_written(m.faces(), w.faces, [&](std::uint64_t f) {
        faces.push_back(static_cast<std::uint32_t>(f));
    });
    // Faces cut off the end of the array leave the lookup.
    for (std::uint64_t f = nf; f < face_count_ && f < distinct_.size(); ++f)
        faces.push_back(static_cast<std::uint32_t>(f));
    // A relinked half-edge can change a ring without writing its face. The half-edges cut off
    // the end belonged to faces that were written too.
    const auto& half_edges = m.half_edges();
    for_each_record_written(half_edges, w.half_edges, [&](std::uint64_t h) {
        if (half_edges[h].face != kNoId) faces.push_back(half_edges[h].face);
    });
    // A face may be listed for its own record and again for each of its half-edges; this way its
    // ring is read once.
    sorted_distinct(faces);
    for (std::uint32_t f : faces) refresh_face(f);
    // Trimmed only now, since refresh_face needed the stored rings of the cut faces to remove
    // their uses.
    if (distinct_.size() > nf) distinct_.resize(nf);
    vertex_count_ = nv;
    face_count_ = nf;
    half_edge_count_ = half_edges.size();
    restart_watch(m.vertices(), w.vertices);
    restart_watch(m.faces(), w.faces);
    restart_watch(m.half_edges(), w.half_edges);
}

// Edits made between two queries are settled together by one refresh here.
void LiveFaceCorners::query(const Aabb& box, std::vector<std::uint32_t>& out) {
    refresh();
    corners_.query(box, out);
}

void LiveFaceCorners::faces_at(std::uint32_t vertex, std::vector<std::uint32_t>& out) {
    refresh();
    corners_.faces_at(vertex, out);
}

}  // namespace zelkor
