// The selection kit's queries. Whole-mesh rules keep their faces-against-seeds meaning but
// put the seeds' normals in a grid (parallel, same direction) or their areas in a sorted
// list, so each face is tested only against the seeds that can pass; distinct normals of the
// perpendicular rule are tested once each.
#include "generators/selection_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

// Answers selection queries on a mesh's faces and on the instances in a document's tree. A face
// query first drops dead or out-of-range seeds, then sends the rest to a flood over neighbours or
// to a scan of the whole mesh, and finally sorts the result and puts the seeds back in. Floods
// stay among connected faces, while scans look at every face but accept only visible ones. The
// helpers index the face array without checking, so they rely on the seeds having been filtered
// first. Instance queries keep the valid part of the given selection and append matches in tree
// order.
bool face_alive(const Mesh& mesh, std::uint32_t f) {
    return f < mesh.faces().size() && mesh.faces()[f].alive;
}

// Does no range check; callers pass indices taken from a loop over the faces.
bool face_taken_whole(const Mesh& mesh, std::uint32_t f) {
    const Face& face = mesh.faces()[f];
    return face.alive && face.visible;
}

// Hashes the exact bits, so equal keys do not prove equal normals and users compare the components
// as well. 0.0 and -0.0 compare equal but give different keys, which costs only a repeated test.
std::uint64_t normal_key(Vec3 n) {
    std::uint32_t b[3];
    std::memcpy(&b[0], &n.x, 4);
    std::memcpy(&b[1], &n.y, 4);
    std::memcpy(&b[2], &n.z, 4);
    std::uint64_t h = b[0];
    h = h * 0x9E3779B97F4A7C15ull ^ b[1];
    h = h * 0x9E3779B97F4A7C15ull ^ b[2];
    return h;
}

// Seed normals of nearly unit length, in a grid of cells wide enough that every seed whose
// normal has a dot product of at least 0.9999 with a nearly unit face normal lies in the
// 27 cells around that normal; other seeds are tested against every face.
class NormalGrid {
  public:
    // With squared lengths up to 1.002 and a dot product of at least 0.9999, the squared distance
    // of two normals is at most 2.004 - 1.9998 = 0.0042, a distance of about 0.065. That is below
    // one cell, so each cell index differs by at most 1. Widening near_unit or lowering the 0.9999
    // threshold calls for a larger cell.
    static constexpr float kCell = 0.07f;

    explicit NormalGrid(const std::vector<Vec3>& normals) {
        for (const Vec3& n : normals) {
            if (near_unit(n)) {
                cells_[key(cell(n.x), cell(n.y), cell(n.z))].push_back(n);
            } else {
                loose_.push_back(n);
            }
        }
    }

    // Whether some seed normal s gives test(s); only seeds that can have a dot product of at
    // least 0.9999 with n or with -n (when both_signs) are tried, plus the loose ones.
    template <class Test>
    bool any(Vec3 n, bool both_signs, Test&& test) const {
        for (const Vec3& s : loose_) {
            if (test(s)) return true;
        }
        if (!near_unit(n)) return false;  // a face normal far from unit length passes no seed
        if (probe(n, test)) return true;
        // The second probe only changes which cells are searched. The test still works with the
        // normal its caller captured, so it must itself accept opposite directions.
        return both_signs && probe(Vec3{-n.x, -n.y, -n.z}, test);
    }

  private:
    // Compares the squared length, which allows lengths of roughly 0.999 to 1.001. NaN fails both
    // comparisons, so such a seed goes to the loose list.
    static bool near_unit(Vec3 n) {
        const float l = length_squared(n);
        return l >= 0.998f && l <= 1.002f;
    }
    // floor rather than a plain cast, which would round towards zero and merge the cells on both
    // sides of 0.
    static std::int64_t cell(float v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }
    static std::uint64_t key(std::int64_t i, std::int64_t j, std::int64_t k) {
        // Components near 1 give cells from -15 to 14, and probing widens this to -16 to 15.
        // Adding 64 makes each index positive and below 256, so the three 8-bit fields cannot
        // overlap.
        return std::uint64_t(i + 64) << 16 | std::uint64_t(j + 64) << 8 | std::uint64_t(k + 64);
    }
    template <class Test>
    bool probe(Vec3 n, Test& test) const {
        const std::int64_t ci = cell(n.x), cj = cell(n.y), ck = cell(n.z);
        for (std::int64_t i = ci - 1; i <= ci + 1; ++i) {
            for (std::int64_t j = cj - 1; j <= cj + 1; ++j) {
                for (std::int64_t k = ck - 1; k <= ck + 1; ++k) {
                    const auto it = cells_.find(key(i, j, k));
                    if (it == cells_.end()) continue;
                    for (const Vec3& s : it->second) {
                        if (test(s)) return true;
                    }
                }
            }
        }
        return false;
    }

    std::unordered_map<std::uint64_t, std::vector<Vec3>> cells_;
    std::vector<Vec3> loose_;
};

// For unit normals 0.9999 allows about 0.8 degrees, in either direction.
bool parallel_to(Vec3 n, Vec3 s) { return std::fabs(dot(n, s)) >= 0.9999f; }
// For unit normals this allows about 0.06 degrees off a right angle. A normal of zero length
// passes against any finite seed, since its dot product is 0.
bool perpendicular_to(Vec3 n, Vec3 s) { return std::fabs(dot(n, s)) <= 0.001f; }
bool same_direction(Vec3 n, Vec3 s) { return dot(n, s) >= 0.9999f; }

// The tolerance is 0.1 percent of the seed's area, so the order of the arguments matters. For a
// seed of 100 it is 0.1: 100.05 passes and 100.2 does not. The lower limit of 1e-9 keeps the
// tolerance above zero for a seed without area.
bool same_area(float a, float seed_area) {
    const double tolerance = std::max(double(seed_area), 1e-9) * 0.001;
    return std::fabs(double(a) - double(seed_area)) <= tolerance;
}

std::vector<Vec3> distinct_normals(const Mesh& mesh, const std::vector<std::uint32_t>& seeds) {
    std::vector<Vec3> out;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint32_t s : seeds) {
        const Vec3 n = mesh.faces()[s].normal;
        bool repeat = false;
        // A key not seen before proves the normal is new. A known key may be a collision, so only
        // then is the list searched for an exact match.
        if (!seen.insert(normal_key(n)).second) {
            repeat = std::any_of(out.begin(), out.end(), [&](Vec3 o) {
                return o.x == n.x && o.y == n.y && o.z == n.z;
            });
        }
        if (!repeat) out.push_back(n);
    }
    return out;
}

// Every alive, visible face passing `take`, ascending.
template <class Take>
void scan_whole_mesh(const Mesh& mesh, std::vector<std::uint32_t>& out, Take&& take) {
    const std::uint64_t nf = mesh.faces().size();
    for (std::uint64_t f = 0; f < nf; ++f) {
        if (face_taken_whole(mesh, std::uint32_t(f)) && take(std::uint32_t(f)))
            out.push_back(std::uint32_t(f));
    }
}

void whole_mesh_by_normal(const Mesh& mesh, const std::vector<std::uint32_t>& seeds, StRule rule,
                          std::vector<std::uint32_t>& out) {
    // Many seeds on one flat side shrink to a single normal, which keeps the tests per face few.
    const std::vector<Vec3> normals = distinct_normals(mesh, seeds);
    // Seeds perpendicular to a face are spread around a whole circle of directions, not gathered
    // near its normal, so the grid cannot narrow them down.
    if (rule == StRule::perpendicular) {
        // Each distinct face normal is tested once against the distinct seed normals.
        std::unordered_map<std::uint64_t, std::pair<Vec3, bool>> memo;
        scan_whole_mesh(mesh, out, [&](std::uint32_t f) {
            const Vec3 n = mesh.faces()[f].normal;
            const auto it = memo.find(normal_key(n));
            // Comparing the stored normal guards against key collisions. On a mismatch the answer
            // is worked out again and replaces the stored one.
            if (it != memo.end() && it->second.first.x == n.x && it->second.first.y == n.y &&
                it->second.first.z == n.z)
                return it->second.second;
            const bool hit = std::any_of(normals.begin(), normals.end(),
                                         [&](Vec3 s) { return perpendicular_to(n, s); });
            memo[normal_key(n)] = {n, hit};
            return hit;
        });
        return;
    }
    const NormalGrid grid(normals);
    const bool both = rule == StRule::parallel;
    bool have_last = false;
    Vec3 last;
    bool last_hit = false;
    scan_whole_mesh(mesh, out, [&](std::uint32_t f) {
        const Vec3 n = mesh.faces()[f].normal;
        // A run of faces with the same normal reuses the last answer. The flag is needed because
        // last holds no real normal before the first face.
        if (have_last && n.x == last.x && n.y == last.y && n.z == last.z) return last_hit;
        last_hit = both ? grid.any(n, true, [&](Vec3 s) { return parallel_to(n, s); })
                        : grid.any(n, false, [&](Vec3 s) { return same_direction(n, s); });
        last = n;
        have_last = true;
        return last_hit;
    });
}

void whole_mesh_by_area(const Mesh& mesh, const std::vector<std::uint32_t>& seeds,
                        std::vector<std::uint32_t>& out) {
    std::vector<float> areas;
    std::vector<float> odd;  // not finite: never equal to anything, kept for the exact test
    for (std::uint32_t s : seeds) {
        const float a = mesh.face_area(s);
        (std::isfinite(a) ? areas : odd).push_back(a);
    }
    // The binary search below needs ascending order; dropping equal areas avoids testing the same
    // value twice.
    std::sort(areas.begin(), areas.end());
    areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
    scan_whole_mesh(mesh, out, [&](std::uint32_t f) {
        const float a = mesh.face_area(f);
        if (!std::isfinite(a)) return false;
        // Every seed area that can pass lies within [a / 1.001, a / 0.999], or below 1e-9
        // when a is tiny; the range is widened and each candidate tested exactly.
        const double lo = double(a) / 1.001 * (1.0 - 1e-6) - 2e-9;
        const double hi = double(a) / 0.999 * (1.0 + 1e-6) + 2e-9;
        // Compares in double, so the bound is not rounded to float and cannot slip past a seed at
        // the edge.
        auto it = std::lower_bound(areas.begin(), areas.end(), lo,
                                   [](float v, double bound) { return double(v) < bound; });
        for (; it != areas.end() && double(*it) <= hi; ++it) {
            if (same_area(a, *it)) return true;
        }
        return false;
    });
}

void flood_by_angle(const Mesh& mesh, const std::vector<std::uint32_t>& seeds, float angle,
                    std::vector<std::uint32_t>& out) {
    // std::max returns its first argument when the comparison fails, so a NaN passes through here
    // and is replaced by 0 on the next line. Negative angles become 0.
    const float degrees = std::max(angle, 0.0f);  // NaN counts as 0 too
    const float t = std::cos((std::isnan(angle) ? 0.0f : degrees) * 3.1415927f / 180.0f);
    std::vector<std::uint8_t> marked(mesh.faces().size(), 0);
    // Serves as work list and result at once: entries are read by index and never removed, so at
    // the end it holds each face reached.
    std::vector<std::uint32_t> queue;
    for (std::uint32_t s : seeds) {
        if (marked[s]) continue;
        marked[s] = 1;
        queue.push_back(s);
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::uint32_t f = queue[i];
        const Vec3 nf = mesh.faces()[f].normal;
        for (std::uint32_t g : mesh.adjacent_faces(f)) {
            if (marked[g] || !mesh.faces()[g].alive) continue;
            // Compares with the face just left, not with the seed, so small bends add up: steps of
            // 10 degrees with a limit of 15 can follow a curve right round. The small slack lets
            // equal normals pass at angle 0 despite rounding, and the negated form rejects NaN.
            if (!(dot(mesh.faces()[g].normal, nf) >= t - 1e-6f)) continue;
            // Marked when queued, not when read, so a face reachable from several neighbours
            // enters the list once.
            marked[g] = 1;
            queue.push_back(g);
        }
    }
    out.insert(out.end(), queue.begin(), queue.end());
}

// Runs once per seed and compares each face with that seed, unlike the flood by angle. Regions of
// different seeds may overlap; the caller removes the repeats.
void flood_from_seed(const Mesh& mesh, std::uint32_t seed, StRule rule,
                     std::vector<std::uint32_t>& out) {
    if (rule == StRule::connected_coplanar) {
        const std::vector<std::uint32_t> got = mesh.coplanar_faces(seed, 0.999f);
        out.insert(out.end(), got.begin(), got.end());
        return;
    }
    // The seed's values are read once up front, as the test runs for many faces.
    const Face& s = mesh.faces()[seed];
    const Vec3 sn = s.normal;
    const std::int32_t material = s.material;
    const std::int32_t layer = s.layer;
    const float area = mesh.face_area(seed);
    const auto test = [&](std::uint32_t g) {
        const Face& face = mesh.faces()[g];
        if (!face.alive) return false;
        switch (rule) {
        case StRule::connected_parallel: return parallel_to(face.normal, sn);
        case StRule::connected_perpendicular: return perpendicular_to(face.normal, sn);
        case StRule::connected_material: return face.material == material;
        case StRule::connected_layer: return face.layer == layer;
        case StRule::connected_by_area: return same_area(mesh.face_area(g), area);
        default: return false;
        }
    };
    const std::vector<std::uint32_t> got = mesh.faces_connected_where(seed, test);
    out.insert(out.end(), got.begin(), got.end());
}

// The children of a node in pre-order, every depth, without recursion.
template <class Visit>
void walk_below(const SceneNode* top, bool this_level_only, Visit&& visit) {
    // Starts with the children, so top itself is not visited; top must not be null. Pushing them
    // in reverse makes the first child come off the stack first.
    std::vector<const SceneNode*> stack;
    for (auto it = top->children.rbegin(); it != top->children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const SceneNode* node = stack.back();
        stack.pop_back();
        visit(node);
        // Leaves out the push, so just the direct children are visited.
        if (this_level_only) continue;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

void add_once(std::vector<SceneNode*>& out, std::unordered_set<const SceneNode*>& in,
              const SceneNode* node) {
    // The set decides and the vector keeps the order of first appearance. The walk hands out const
    // pointers while the result lists are mutable, hence the cast; the nodes still belong to the
    // document.
    if (in.insert(node).second) out.push_back(const_cast<SceneNode*>(node));
}

}  // namespace

std::string st_rule_label(StRule rule) {
    // Indexed by the numeric value of the rule, so the order must follow the enum. A new label
    // also needs the upper limit of 11 below raised.
    static const char* const labels[] = {"Select Connected Coplanar Faces",
                                         "Select Connected Parallel Faces",
                                         "Select Connected Perpendicular Faces",
                                         "Select Connected By Material",
                                         "Select Connected By Layer",
                                         "Select Parallel Faces",
                                         "Select Perpendicular Faces",
                                         "Select Faces in Same Direction",
                                         "All on Selected Layers",
                                         "Connected Faces by Angle",
                                         "Select Faces by Area",
                                         "Connected Faces by Area"};
    const auto i = static_cast<std::int32_t>(rule);
    // A value outside the table gives an empty string.
    return i >= 0 && i <= 11 ? labels[i] : std::string();
}

// Returns ascending face ids without repeats, including each seed that is alive. The angle matters
// only to connected_by_angle.
std::vector<std::uint32_t> st_select_faces(const Mesh& mesh, const std::vector<std::uint32_t>& seeds_in,
                                           StRule rule, float angle) {
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t s : seeds_in) {
        if (face_alive(mesh, s)) seeds.push_back(s);
    }
    if (seeds.empty()) return {};
    std::vector<std::uint32_t> out;
    switch (rule) {
    case StRule::connected_coplanar:
    case StRule::connected_parallel:
    case StRule::connected_perpendicular:
    case StRule::connected_material:
    case StRule::connected_layer:
    case StRule::connected_by_area:
        for (std::uint32_t s : seeds) flood_from_seed(mesh, s, rule, out);
        break;
    case StRule::parallel:
    case StRule::perpendicular:
    case StRule::same_direction: whole_mesh_by_normal(mesh, seeds, rule, out); break;
    case StRule::same_layer: {
        std::unordered_set<std::int32_t> layers;
        for (std::uint32_t s : seeds) layers.insert(mesh.faces()[s].layer);
        // A face qualifies if its layer matches that of at least one seed, connected or not.
        scan_whole_mesh(mesh, out, [&](std::uint32_t f) { return layers.count(mesh.faces()[f].layer) > 0; });
        break;
    }
    case StRule::same_area: whole_mesh_by_area(mesh, seeds, out); break;
    case StRule::connected_by_angle: flood_by_angle(mesh, seeds, angle, out); break;
    default: break;
    }
    // Sorting first is what lets unique remove all repeats, and the seed lookup below depends on
    // it too.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (std::uint32_t s : seeds) {
        const auto it = std::lower_bound(out.begin(), out.end(), s);
        // A seed can be missing because it is hidden or fails its own rule, as no face with a unit
        // normal is perpendicular to itself. With seed 7 and matches 2 and 9 the result is 2, 7,
        // 9; inserting at the found position keeps the order.
        if (it == out.end() || *it != s) out.insert(it, s);
    }
    return out;
}

// Finds the nearest visible face behind the given one that points the other way, or nothing if
// there is none. The given face has to be alive but may be hidden.
std::optional<std::uint32_t> st_opposite_face(const Mesh& mesh, std::uint32_t face) {
    if (!face_alive(mesh, face)) return std::nullopt;
    const Vec3 n = mesh.faces()[face].normal;
    const Vec3 c = mesh.face_center(face);
    double best = 1e30;
    std::optional<std::uint32_t> result;
    const std::uint64_t nf = mesh.faces().size();
    for (std::uint64_t g = 0; g < nf; ++g) {
        if (g == face || !face_taken_whole(mesh, std::uint32_t(g))) continue;
        if (!(dot(n, mesh.faces()[g].normal) <= -0.9999f)) continue;
        // Distance between the centres measured against the normal: with n pointing up, a centre
        // at height 3 and another at height 1 give 2. Sideways offset plays no part.
        const double d = -double(dot(mesh.face_center(std::uint32_t(g)) - c, n));
        // Rejects faces in front of or level with the start face. On a tie the lower index wins,
        // as only a strictly smaller distance replaces the best.
        if (d > 1e-6 && d < best) {
            best = d;
            result = std::uint32_t(g);
        }
    }
    return result;
}

std::vector<SceneNode*> st_instances_of(const Document& document,
                                        const std::vector<SceneNode*>& selected) {
    std::vector<SceneNode*> out;
    std::unordered_set<const SceneNode*> in;
    std::unordered_set<std::string> names;
    for (SceneNode* node : selected) {
        // Membership is tested before the node's fields are read, so a pointer that is no longer
        // in the document is dropped without being followed here.
        if (node == nullptr || !document.contains_node(node)) continue;
        if (node->kind == SceneNode::ComponentInstance && !node->definition_id.empty())
            names.insert(node->definition_id);
        // Selected nodes of any kind are kept, not just instances, and they come first in the
        // result.
        add_once(out, in, node);
    }
    // With no named instance selected there is nothing to match, and the walk over the document is
    // saved.
    if (names.empty()) return out;
    walk_below(document.root(), false, [&](const SceneNode* node) {
        if (node->kind == SceneNode::ComponentInstance && names.count(node->definition_id) > 0)
            add_once(out, in, node);
    });
    return out;
}

std::vector<SceneNode*> st_instances_where(const Document& document, const SceneNode* scope,
                                           const std::vector<SceneNode*>& selected,
                                           bool this_level_only, bool by_name, bool by_tag) {
    std::vector<SceneNode*> out;
    std::unordered_set<const SceneNode*> in;
    std::unordered_set<std::string> names;
    std::unordered_set<std::int32_t> tags;
    for (SceneNode* node : selected) {
        if (node == nullptr || !document.contains_node(node)) continue;
        if (node->kind == SceneNode::ComponentInstance) {
            names.insert(node->definition_id);
            tags.insert(node->tag);
        }
        add_once(out, in, node);
    }
    // A null scope means the whole document. The scope node itself is not tested, and selected
    // nodes outside it stay in the result.
    const SceneNode* top = scope != nullptr ? scope : document.root();
    walk_below(top, this_level_only, [&](const SceneNode* node) {
        if (node->kind != SceneNode::ComponentInstance) return;
        // Name and tag are checked separately: with A on tag 1 and B on tag 2 selected, an
        // instance of A on tag 2 passes both. With neither flag set, each instance reached is
        // added; with a flag set but no instance selected, none is.
        if (by_name && names.count(node->definition_id) == 0) return;
        if (by_tag && tags.count(node->tag) == 0) return;
        add_once(out, in, node);
    });
    return out;
}

}  // namespace zelkor
