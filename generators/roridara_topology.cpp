// The quad reading of a mesh: cached face rings, edge sides and vertex fans, quad detection
// (four-sided faces and soft-diagonal triangle pairs) and the side arithmetic of quads.
// Every cache is addressed directly by element id, so a lookup is one array read and each
// mesh query runs at most once per id; the vertex index is one pass over the edges.
#include <algorithm>

#include "generators/roridara_tools.h"

namespace zelkor {

namespace {

// The marker of a face whose quad has not been looked up yet.
const QftQuad* unknown_quad() {
    // Only the address matters. It has to differ from null, because null in the cache is a real
    // answer: the face was looked up and is in no quad.
    static const QftQuad marker;
    return &marker;
}

// The number of alive soft edges among IDS, and the position of the last one found.
std::size_t soft_edges_in(const Mesh& mesh, QftIds ids, std::size_t& position) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (qft_alive_soft_edge(mesh, ids[i])) {
            ++count;
            // The position is left as it was when nothing matches, and it identifies the edge only
            // when the count is 1, the case find_quad insists on.
            position = i;
        }
    }
    return count;
}

}  // namespace

// The quads that find_quad stores have four real sides, so asking for kNoId gives -1 on them.
int qft_side_index(const QftQuad& quad, std::uint32_t edge) {
    for (int i = 0; i < 4; ++i) {
        if (quad.sides[static_cast<std::size_t>(i)] == edge) return i;
    }
    return -1;
}

bool qft_quad_has_face(const QftQuad& quad, std::uint32_t face) {
    return std::find(quad.faces.begin(), quad.faces.end(), face) != quad.faces.end();
}

bool qft_alive_soft_edge(const Mesh& mesh, std::uint32_t edge) {
    const auto& edges = mesh.edges();
    // The range test must come first; it also guards the two array reads after it.
    return edge < edges.size() && edges[edge].alive && edges[edge].soft;
}

QftTopology::QftTopology(const Mesh& mesh) : mesh_(mesh) {}

bool QftTopology::IdLists::find(std::uint32_t id, QftIds& out) const {
    if (id >= slot_.size() || slot_[id] == 0) return false;
    out = views_[slot_[id] - 1];
    return true;
}

// The id must be below the count and not stored before, which the callers ensure by trying find
// first. An empty list gets a view and a slot as well, so its mesh query is not repeated.
QftIds QftTopology::IdLists::store(std::uint64_t count, std::uint32_t id,
                                   const std::vector<std::uint32_t>& list) {
    constexpr std::size_t kBlock = 1 << 16;
    // Zeros, not kNoId, mark an id with no list: a table made of zeros is one memset, where a
    // fill of any other value goes element by element through the library's assign loop.
    if (slot_.empty()) slot_.resize(count);
    // Opens a new block as soon as the list does not fit the remaining room, since growing a block
    // would move its ids and leave earlier views dangling. With 65534 of 65536 places used, a list
    // of three starts a new block; a list longer than a block gets one of its own size.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < list.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlock, list.size()));
    }
    std::vector<std::uint32_t>& block = blocks_.back();
    const std::size_t first = block.size();
    block.insert(block.end(), list.begin(), list.end());  // within the reserved room: no move
    views_.emplace_back(block.data() + first, list.size());
    // The size after the append is the view's place plus one: the first list stored gets slot
    // value 1 and is read back from views_[0].
    slot_[id] = static_cast<std::uint32_t>(views_.size());
    return views_.back();
}

bool QftTopology::is_face_alive(std::uint32_t face) const {
    return face != kNoId && face < mesh_.faces().size() && mesh_.faces()[face].alive;
}

QftIds QftTopology::face_edges(std::uint32_t face) {
    if (!is_face_alive(face)) return {};
    QftIds found;
    if (face_edges_.find(face, found)) return found;
    return face_edges_.store(mesh_.faces().size(), face, mesh_.face_edges(face));
}

std::uint64_t QftTopology::face_vertex_count(std::uint32_t face) {
    if (!is_face_alive(face)) return 0;
    if (face_vertex_counts_.empty()) face_vertex_counts_.resize(mesh_.faces().size());
    std::uint64_t& stored = face_vertex_counts_[face];
    // The count is kept one higher so that 0 can mean not looked up; a triangle is stored as 4.
    // The lookup overwrites ring_, so a caller must not expect its own ring there after this call.
    if (stored == 0) {
        mesh_.face_vertices_into(face, ring_);
        stored = ring_.size() + 1;
    }
    return stored - 1;
}

QftIds QftTopology::edge_faces(std::uint32_t edge) {
    const auto& edges = mesh_.edges();
    if (edge == kNoId || edge >= edges.size() || !edges[edge].alive) return {};
    QftIds found;
    if (edge_faces_.find(edge, found)) return found;
    return edge_faces_.store(edges.size(), edge, mesh_.edge_faces(edge));
}

QftIds QftTopology::vertex_edges(std::uint32_t vertex) {
    if (!vertex_edges_built_) {
        // One pass over the edges for their ends, then a counting sort by vertex that keeps
        // the edge order, so each vertex's list is ascending.
        const std::uint64_t vc = mesh_.vertices().size();
        const std::uint64_t ec = mesh_.edges().size();
        std::vector<std::uint32_t> ends;
        ends.reserve(2 * ec);
        // Counts go one place to the right of their vertex, so that the running sum below turns
        // them into start offsets without a second table.
        vertex_edge_offsets_.assign(vc + 1, 0);
        std::uint32_t a = kNoId, b = kNoId;
        for (std::uint64_t e = 0; e < ec; ++e) {
            if (!mesh_.edges()[e].alive ||
                !mesh_.edge_endpoints(static_cast<std::uint32_t>(e), a, b)) {
                // Clearing both ends keeps two entries per edge in the list, which the second pass
                // indexes by 2 * e, and marks the edge to be skipped there.
                a = b = kNoId;
            } else {
                ++vertex_edge_offsets_[a + 1];
                // An edge that starts and ends at the same vertex is listed once, and the filling
                // pass must apply the same test or it would overrun the counted room.
                if (b != a) ++vertex_edge_offsets_[b + 1];
            }
            ends.push_back(a);
            ends.push_back(b);
        }
        // Turns counts into offsets. Three vertices with 2, 0 and 3 edges give 0, 2, 2, 5, so the
        // middle vertex has the empty range 2 to 2.
        for (std::uint64_t v = 0; v < vc; ++v)
            vertex_edge_offsets_[v + 1] += vertex_edge_offsets_[v];
        vertex_edge_ids_.assign(vertex_edge_offsets_[vc], kNoId);
        // A separate copy of the start offsets serves as write positions, because the offsets
        // themselves must survive for the lookups.
        std::vector<std::uint64_t> fill(vertex_edge_offsets_.begin(),
                                        vertex_edge_offsets_.end() - 1);
        for (std::uint64_t e = 0; e < ec; ++e) {
            a = ends[2 * e];
            b = ends[2 * e + 1];
            if (a == kNoId) continue;
            vertex_edge_ids_[fill[a]++] = static_cast<std::uint32_t>(e);
            if (b != a) vertex_edge_ids_[fill[b]++] = static_cast<std::uint32_t>(e);
        }
        vertex_edges_built_ = true;
    }
    // The sum is taken in 64 bits so that the largest 32-bit id cannot wrap round to 0 and pass
    // the range test.
    if (vertex == kNoId || vertex + std::uint64_t(1) >= vertex_edge_offsets_.size()) return {};
    const std::uint64_t first = vertex_edge_offsets_[vertex];
    const std::uint64_t end = vertex_edge_offsets_[vertex + 1];
    return QftIds(vertex_edge_ids_.data() + first, end - first);
}

const QftQuad* QftTopology::store_quad(QftQuad quad) {
    // Appending to a deque does not move the elements already in it, so the quad pointers handed
    // out earlier remain valid.
    quads_.push_back(std::move(quad));
    return &quads_.back();
}

// A four-sided face is a quad by itself. A triangle becomes one only when it and the triangle
// across its soft edge each have exactly one soft edge, which makes the pairing mutual: starting
// from either triangle finds the same two faces.
const QftQuad* QftTopology::find_quad(std::uint32_t face) {
    if (!is_face_alive(face)) return nullptr;
    const std::uint64_t n = face_vertex_count(face);
    if (n == 4) {
        const QftIds e = face_edges(face);
        if (e.size() != 4 || std::find(e.begin(), e.end(), kNoId) != e.end()) return nullptr;
        QftQuad quad;
        quad.faces = {face};
        std::copy(e.begin(), e.end(), quad.sides.begin());
        return store_quad(std::move(quad));
    }
    if (n != 3) return nullptr;
    const QftIds e = face_edges(face);
    if (e.size() != 3) return nullptr;
    std::size_t c = 0;
    // With two or three soft edges there would be several possible partners, so such a triangle
    // stays a lone face.
    if (soft_edges_in(mesh_, e, c) != 1) return nullptr;
    const std::uint32_t d = e[c];
    const QftIds across = edge_faces(d);
    if (across.size() != 2) return nullptr;
    std::uint32_t partner = kNoId;
    if (across[0] == face) {
        partner = across[1];
    } else if (across[1] == face) {
        partner = across[0];
    }
    if (partner == kNoId || partner == face) return nullptr;
    if (face_vertex_count(partner) != 3) return nullptr;
    const QftIds g = face_edges(partner);
    std::size_t unused = 0;
    // The shared edge is soft for both triangles, so a count of 1 means that it is the partner's
    // only soft edge too.
    if (g.size() != 3 || soft_edges_in(mesh_, g, unused) != 1) return nullptr;

    std::uint32_t v[3], w[3];
    mesh_.face_vertices_into(face, ring_);
    if (ring_.size() != 3) return nullptr;
    // The ring is copied out because ring_ is filled again for the partner just below.
    std::copy(ring_.begin(), ring_.end(), v);
    mesh_.face_vertices_into(partner, ring_);
    if (ring_.size() != 3) return nullptr;
    std::copy(ring_.begin(), ring_.end(), w);
    // Edge c of a ring joins its vertices c and c + 1, so a and b are the ends of the diagonal and
    // m becomes the partner's corner opposite it.
    const std::uint32_t a = v[c];
    const std::uint32_t b = v[(c + 1) % 3];
    std::uint32_t m = kNoId;
    for (const std::uint32_t x : w) {
        if (x != a && x != b) m = x;  // the last that qualifies
    }
    if (m == kNoId) return nullptr;
    QftQuad quad;
    // Lists the sides in order round the quad, which the opposite-side arithmetic depends on. For
    // a face 10, 11, 12 with diagonal 10-11 and a partner corner 13, they are 10-13, 13-11, 11-12
    // and 12-10, so 10-13 lies opposite 11-12.
    quad.sides = {edge_between(g, a, m), edge_between(g, m, b), e[(c + 1) % 3], e[(c + 2) % 3]};
    if (std::find(quad.sides.begin(), quad.sides.end(), kNoId) != quad.sides.end()) return nullptr;
    quad.faces = {std::min(face, partner), std::max(face, partner)};
    quad.diagonal = d;
    return store_quad(std::move(quad));
}

const QftQuad* QftTopology::quad_of_face(std::uint32_t face) {
    // Ids without a cache slot go straight to find_quad, which answers null for them.
    if (face == kNoId || face >= mesh_.faces().size()) return find_quad(face);
    if (face_quads_.empty()) face_quads_.assign(mesh_.faces().size(), unknown_quad());
    if (face_quads_[face] != unknown_quad()) return face_quads_[face];
    const QftQuad* quad = find_quad(face);
    face_quads_[face] = quad;
    if (quad != nullptr) {
        // Both triangles of a pair receive the same record. Code that compares quads by address,
        // such as the sets in qft_entities and qft_region_to_loop, relies on this.
        for (const std::uint32_t f : quad->faces) {
            if (f < face_quads_.size()) face_quads_[f] = quad;
        }
    }
    return quad;
}

std::uint32_t QftTopology::edge_between(QftIds list, std::uint32_t a, std::uint32_t b) const {
    const auto& edges = mesh_.edges();
    std::uint32_t x = kNoId, y = kNoId;
    for (const std::uint32_t e : list) {
        if (e == kNoId || e >= edges.size() || !edges[e].alive || !mesh_.edge_endpoints(e, x, y)) {
            continue;
        }
        if ((x == a && y == b) || (x == b && y == a)) return e;
    }
    return kNoId;
}

bool QftTopology::is_triangulation_diagonal(std::uint32_t edge) {
    if (edge == kNoId || !qft_alive_soft_edge(mesh_, edge)) return false;
    const QftIds faces = edge_faces(edge);
    if (faces.size() != 2) return false;
    // A triangle that belongs to a quad has one soft edge only, so a soft edge between two such
    // triangles must be the diagonal of both.
    for (const std::uint32_t f : faces) {
        if (face_vertex_count(f) != 3 || quad_of_face(f) == nullptr) return false;
    }
    return true;
}

const QftQuad* QftTopology::quad_across(const QftQuad& quad, std::uint32_t edge) {
    const QftIds faces = edge_faces(edge);
    if (faces.size() != 2) return nullptr;
    // On the quad's own diagonal both faces belong to the quad, so the loop finds no far side and
    // null is returned.
    for (const std::uint32_t f : faces) {
        if (!qft_quad_has_face(quad, f)) return quad_of_face(f);
    }
    return nullptr;
}

void QftTopology::clear_taken_faces() {
    // Raising the generation makes all older marks stale at once. When the counter wraps to 0 the
    // marks are wiped and it restarts at 1, because 0 is the value of a face never taken and old
    // marks could otherwise match again.
    if (++taken_generation_ == 0) {
        std::fill(taken_marks_.begin(), taken_marks_.end(), 0);
        taken_generation_ = 1;
    }
}

bool QftTopology::take_face(std::uint32_t face) {
    if (taken_marks_.empty()) taken_marks_.resize(mesh_.faces().size());
    // False covers both a repeat and an id out of range, so a walk can stop on either with one
    // test.
    if (face >= taken_marks_.size() || taken_marks_[face] == taken_generation_) return false;
    taken_marks_[face] = taken_generation_;
    return true;
}

bool QftTopology::is_face_taken(std::uint32_t face) const {
    return face < taken_marks_.size() && taken_marks_[face] == taken_generation_;
}

std::uint32_t qft_shared_side(const QftQuad& a, const QftQuad& b) {
    for (const std::uint32_t s : a.sides) {
        if (qft_side_index(b, s) >= 0) return s;
    }
    return kNoId;
}

std::uint32_t qft_next_side(const QftQuad& quad, std::uint32_t edge) {
    const int i = qft_side_index(quad, edge);
    // The remainder closes the ring: after position 3 comes position 0.
    return i < 0 ? kNoId : quad.sides[static_cast<std::size_t>((i + 1) % 4)];
}

std::uint32_t qft_opposite_side(const QftQuad& quad, std::uint32_t edge) {
    const int i = qft_side_index(quad, edge);
    // From position 3 this gives (3 + 2) mod 4 = 1.
    return i < 0 ? kNoId : quad.sides[static_cast<std::size_t>((i + 2) % 4)];
}

std::vector<const QftQuad*> qft_neighbour_quads(QftTopology& topology, const QftQuad& quad,
                                                const QftIdSet* faces) {
    std::vector<const QftQuad*> out;
    for (const std::uint32_t s : quad.sides) {
        for (const std::uint32_t f : topology.edge_faces(s)) {
            if (qft_quad_has_face(quad, f)) continue;
            const QftQuad* p = topology.quad_of_face(f);
            if (p == nullptr) continue;
            // A triangle pair with just one of its faces in the set is left out, so half-selected
            // quads do not count as selected neighbours.
            if (faces != nullptr &&
                !std::all_of(p->faces.begin(), p->faces.end(),
                             [faces](std::uint32_t g) { return faces->count(g) != 0; })) {
                continue;
            }
            out.push_back(p);
        }
    }
    return out;
}

std::vector<std::uint32_t> qft_entity_faces(const QftEntity& entity) {
    if (entity.kind == kQftEntityQuad && entity.quad != nullptr) return entity.quad->faces;
    if (entity.kind == kQftEntityLoneFace) return {entity.face};
    return {};
}

}  // namespace zelkor
