// Position keys, the lazily filled edge-face map and the walks and outlines built on it.
// A lookup costs one box query of the spatial index and a scan of the faces found.
#include "core/solid/edge_face_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/mesh/mesh.h"
#include "core/solid/face_probes.h"

namespace zelkor {

namespace {

// x 10000 rounded half away from zero, clamped into the signed 64-bit range.
bool quantise(float x, std::int64_t& out) {
    // Infinities and NaN have no grid cell, and casting them to an integer would be undefined.
    if (!std::isfinite(x)) return false;
    const double q = std::round(double(x) * 10000.0);
    constexpr double kMax = 9.2233720368547748e18;  // 2^63, the first double past the range
    // The range is tested before the cast because converting a double outside it is undefined.
    // 2^63 itself is already one too large, hence >= and not >.
    if (q >= kMax) {
        out = std::numeric_limits<std::int64_t>::max();
    } else if (q <= -kMax) {
        out = std::numeric_limits<std::int64_t>::min();
    } else {
        out = static_cast<std::int64_t>(q);
    }
    return true;
}

}  // namespace

// An invalid key does not even equal itself. Stored in the hash map it could never be found again,
// so callers check valid before inserting.
bool PositionEdgeKey::operator==(const PositionEdgeKey& o) const {
    return valid && o.valid && std::equal(v, v + 6, o.v);
}

std::size_t PositionEdgeKeyHash::operator()(const PositionEdgeKey& k) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::int64_t x : k.v) h = (h ^ std::uint64_t(x)) * 0x100000001B3ull + (h >> 29);
    return std::hash<std::uint64_t>{}(h);
}

PositionEdgeKey make_position_edge_key(Vec3 a, Vec3 b) {
    PositionEdgeKey k;
    std::int64_t qa[3], qb[3];
    if (!quantise(a.x, qa[0]) || !quantise(a.y, qa[1]) || !quantise(a.z, qa[2]) ||
        !quantise(b.x, qb[0]) || !quantise(b.y, qb[1]) || !quantise(b.z, qb[2])) {
        return k;
    }
    // Ordering the ends gives a side and its reverse the same key, which is how neighbours with
    // opposite directions meet. From (1,0,0) to (0,0,0) the cells are (10000,0,0) and (0,0,0), so
    // the second end goes first. Ends falling in one cell still make a valid key.
    const bool a_first = std::lexicographical_compare(qa, qa + 3, qb, qb + 3) ||
                         std::equal(qa, qa + 3, qb);
    const std::int64_t* first = a_first ? qa : qb;
    const std::int64_t* second = a_first ? qb : qa;
    std::copy(first, first + 3, k.v);
    std::copy(second, second + 3, k.v + 3);
    k.valid = true;
    return k;
}

EdgeFaceMap::EdgeFaceMap(Mesh& mesh, std::vector<std::uint32_t> excluded,
                         std::uint64_t lookup_threshold)
    : mesh_(&mesh), excluded_(std::move(excluded)), threshold_(lookup_threshold) {
    // is_excluded uses a binary search, which needs this sorted copy.
    excluded_sorted_ = excluded_;
    std::sort(excluded_sorted_.begin(), excluded_sorted_.end());
}

bool EdgeFaceMap::is_excluded(std::uint32_t face) const {
    return std::binary_search(excluded_sorted_.begin(), excluded_sorted_.end(), face);
}

// Passes the key of each ring side, the closing side included. Keys can be invalid, so the visitor
// has to cope with them.
template <class Visit>
void EdgeFaceMap::for_each_side(std::uint32_t face, Visit visit) const {
    const std::vector<Vec3> p = face_positions(*mesh_, face);
    for (std::size_t i = 0; i < p.size(); ++i) visit(make_position_edge_key(p[i], p[(i + 1) % p.size()]));
}

void EdgeFaceMap::build_all() {
    // Entries from earlier single lookups are dropped first, or their faces would be listed twice.
    entries_.clear();
    const std::uint64_t fc = mesh_->faces().size();
    for (std::uint64_t f = 0; f < fc; ++f) {
        const std::uint32_t id = static_cast<std::uint32_t>(f);
        if (!mesh_->faces()[f].alive || is_excluded(id)) continue;
        for_each_side(id, [&](const PositionEdgeKey& k) {
            if (k.valid) entries_[k].push_back(id);
        });
    }
    // From here on a missing key means that no face has the edge, and faces_on stops querying the
    // mesh. Nothing refreshes the entries if the mesh changes later.
    complete_ = true;
}

// The returned pointer is good only until the next call, since that call may trigger build_all and
// clear the entries. Callers here finish with one list before asking for the next.
const std::vector<std::uint32_t>* EdgeFaceMap::faces_on(Vec3 a, Vec3 b) {
    const PositionEdgeKey k = make_position_edge_key(a, b);
    if (!complete_) {
        ++lookups_;
        // With threshold 3 the fourth lookup builds the whole map; with 0 the first one does.
        if (lookups_ > threshold_) build_all();
    }
    if (!k.valid) return nullptr;
    const auto it = entries_.find(k);
    // An empty entry is a remembered miss from an earlier query, reported as null without
    // searching again.
    if (it != entries_.end()) return it->second.empty() ? nullptr : &it->second;
    if (complete_) return nullptr;
    std::vector<std::uint32_t>& entry = entries_[k];
    Aabb box;
    // The margin is ten grid steps, so faces whose corners round to the same cells without
    // matching exactly are still found. The key comparison below then discards those that are
    // merely near.
    box.min = {std::min(a.x, b.x) - 0.001f, std::min(a.y, b.y) - 0.001f, std::min(a.z, b.z) - 0.001f};
    box.max = {std::max(a.x, b.x) + 0.001f, std::max(a.y, b.y) + 0.001f, std::max(a.z, b.z) + 0.001f};
    for (std::uint32_t f : mesh_->faces_touching_aabb(box)) {
        if (is_excluded(f)) continue;
        for_each_side(f, [&](const PositionEdgeKey& side) {
            if (side == k) entry.push_back(f);
        });
    }
    return entry.empty() ? nullptr : &entry;
}

std::vector<std::uint32_t> collect_connected_faces(const Mesh& mesh, std::uint32_t start,
                                                   EdgeFaceMap& map, std::uint64_t limit,
                                                   bool* truncated) {
    std::vector<std::uint32_t> out, stack{start};
    std::unordered_set<std::uint32_t> visited{start};
    // Faces are marked when pushed, so none is on the stack twice.
    auto mark = [&](std::uint32_t f) { return visited.insert(f).second; };
    while (!stack.empty() && (limit == 0 || out.size() < limit)) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        out.push_back(f);
        const std::vector<Vec3> p = face_positions(mesh, f);
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::vector<std::uint32_t>* on = map.faces_on(p[i], p[(i + 1) % p.size()]);
            if (!on) continue;
            for (std::uint32_t g : *on) {
                if (mark(g)) stack.push_back(g);
            }
        }
    }
    // A non-empty stack means the limit ended the walk. In a chain of three faces with limit 2,
    // the third is left waiting. The flag is only ever raised, so the caller must clear it
    // beforehand.
    if (truncated && !stack.empty()) *truncated = true;
    std::sort(out.begin(), out.end());
    return out;
}

bool faces_closed_in(const Mesh& mesh, const std::vector<std::uint32_t>& faces, EdgeFaceMap& map) {
    for (std::uint32_t f : faces) {
        const std::vector<Vec3> p = face_positions(mesh, f);
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::vector<std::uint32_t>* on = map.faces_on(p[i], p[(i + 1) % p.size()]);
            // The count includes the face itself: 1 is an open border, 3 or more a branching edge.
            // The partner comes from the map and need not be in the list. An empty list counts as
            // closed.
            if (!on || on->size() != 2) return false;
        }
    }
    return true;
}

bool face_is_loose(const Mesh& mesh, std::uint32_t face, EdgeFaceMap& map) {
    const std::vector<Vec3> p = face_positions(mesh, face);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const std::vector<std::uint32_t>* on = map.faces_on(p[i], p[(i + 1) % p.size()]);
        // No entry means no neighbour here, whereas faces_closed_in treats it as a failure.
        if (!on) continue;
        for (std::uint32_t g : *on) {
            if (g != face) return false;
        }
    }
    return true;
}

// Sides used once within the patch form its border, and these are chained end to start into one
// loop. Two squares sharing a side have 8 sides; the shared one counts 2, leaving 6 border
// segments and 6 corners.
std::vector<Vec3> patch_outline(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    std::unordered_map<PositionEdgeKey, std::uint32_t, PositionEdgeKeyHash> uses;
    std::vector<std::pair<Vec3, Vec3>> segments;
    std::vector<PositionEdgeKey> keys;
    for (std::uint32_t f : faces) {
        const std::vector<Vec3> p = face_positions(mesh, f);
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Vec3 a = p[i], b = p[(i + 1) % p.size()];
            const PositionEdgeKey k = make_position_edge_key(a, b);
            if (k.valid) ++uses[k];
            segments.emplace_back(a, b);
            // Invalid keys are stored too, keeping keys and segments aligned by index.
            keys.push_back(k);
        }
    }
    std::vector<std::pair<Vec3, Vec3>> boundary;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (keys[s].valid && uses[keys[s]] == 1) boundary.push_back(segments[s]);
    }
    if (boundary.size() < 3) return {};
    std::vector<std::uint8_t> used(boundary.size(), 0);
    std::vector<Vec3> out{boundary[0].first, boundary[0].second};
    used[0] = 1;
    constexpr float kTol2 = 0.0001f * 0.0001f;
    // Each step must consume one more segment. With a hole, the outer loop closes while segments
    // remain, no unused one starts at its end, and the patch is refused. So are segments whose
    // directions do not follow on.
    for (std::size_t step = 1; step < boundary.size(); ++step) {
        bool found = false;
        for (std::size_t s = 0; s < boundary.size(); ++s) {
            if (used[s] || !(length_squared(boundary[s].first - out.back()) <= kTol2)) continue;
            used[s] = 1;
            out.push_back(boundary[s].second);
            found = true;
            break;
        }
        if (!found) return {};
    }
    if (!(length_squared(out.back() - out.front()) <= kTol2)) return {};
    // The last point repeats the first once the loop has closed.
    out.pop_back();
    return out;
}

std::vector<Vec3> coplanar_patch_outline(const Mesh& mesh, const std::vector<std::uint32_t>& solid,
                                         std::uint32_t host, std::vector<std::uint32_t>& patch) {
    // Cleared up front and filled while scanning, so after a refusal it can still hold the faces
    // found; the returned ring tells whether the patch is usable.
    patch.clear();
    const std::vector<Vec3> hp = face_positions(mesh, host);
    if (hp.size() < 3) return {};
    const Vec3 n = ring_unit_normal(hp);
    const Vec3 h0 = hp[0];
    float area = 0.0f;
    for (std::uint32_t f : solid) {
        const std::vector<Vec3> p = face_positions(mesh, f);
        if (p.size() < 3) continue;
        // No absolute value here: faces in the same plane but facing the other way are left out.
        if (!(dot(ring_unit_normal(p), n) >= 0.9999f)) continue;
        bool on_plane = true;
        for (const Vec3& q : p) on_plane = on_plane && std::fabs(dot(q - h0, n)) < 0.0001f;
        if (!on_plane) continue;
        patch.push_back(f);
        area += ring_area(p);
    }
    if (patch.size() < 2) return {};
    std::vector<Vec3> ring = patch_outline(mesh, patch);
    // Overlapping faces add up to more area than their outline encloses and are refused here. The
    // tolerance is relative with a floor: area 9 allows a difference of 0.01, and a tiny patch
    // still gets about 0.001.
    if (ring.size() < 3 || !(std::fabs(ring_area(ring) - area) <= (area + 1.0f) * 0.001f)) return {};
    return ring;
}

}  // namespace zelkor
