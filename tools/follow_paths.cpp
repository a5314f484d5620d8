#include "tools/follow_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/commands/history.h"
#include "core/commands/solid_commands.h"
#include "core/geometry/path_sampling.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"
#include "generators/ring_sweep.h"

namespace zelkor {

namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t(a) << 32) | b;
}

// Walks the pairs (point ids below count) into one chain of ids: each step takes the first
// untaken pair, in list order, at the current point. False on branches, on other than zero
// or two ends and on more than one piece.
bool walk_pairs(const std::vector<Pair>& pairs, std::uint32_t count, std::vector<std::uint32_t>& walk,
                bool& closed) {
    if (pairs.empty()) return false;
    // Per point its pairs in list order (at most two, else a branch).
    std::vector<std::array<std::uint32_t, 2>> at(count, {kNoId, kNoId});
    std::vector<std::uint8_t> uses(count, 0);
    for (std::uint32_t i = 0; i < pairs.size(); ++i) {
        for (std::uint32_t v : {pairs[i].first, pairs[i].second}) {
            if (uses[v] >= 2) return false;
            at[v][uses[v]++] = i;
        }
    }
    std::uint32_t first_end = kNoId;
    std::uint32_t ends = 0;
    // The first point met in pair order that is an end starts an open chain.
    for (const Pair& p : pairs) {
        for (std::uint32_t v : {p.first, p.second}) {
            if (uses[v] == 1) {
                if (first_end == kNoId) first_end = v;
            }
        }
    }
    for (std::uint32_t v = 0; v < count; ++v) ends += uses[v] == 1 ? 1 : 0;
    if (ends != 0 && ends != 2) return false;
    closed = ends == 0;
    std::uint32_t current = closed ? pairs[0].first : first_end;
    std::vector<std::uint8_t> taken(pairs.size(), 0);
    walk.assign(1, current);
    for (std::size_t step = 0; step < pairs.size(); ++step) {
        std::uint32_t next_pair = kNoId;
        for (std::uint32_t i : at[current]) {
            if (i != kNoId && !taken[i]) {
                next_pair = i;
                break;
            }
        }
        if (next_pair == kNoId) return false;  // more than one piece
        taken[next_pair] = 1;
        const Pair& p = pairs[next_pair];
        current = p.first == current ? p.second : p.first;
        walk.push_back(current);
    }
    if (closed) walk.pop_back();
    return walk.size() >= 2;
}

// Welds points within 1e-4, the first stored match (lowest id) winning, as a scan would.
// Cells are ten tolerances wide and only the cells the tolerance ball reaches are read
// (usually one), so a weld costs about one hash lookup.
class PointWeld {
  public:
    explicit PointWeld(std::size_t expected) { cells_.reserve(expected); }
    std::uint32_t weld(Vec3 p) {
        const auto cell = [](float c) { return std::int64_t(std::floor(c / kCell)); };
        const std::int64_t x0 = cell(p.x - kTolerance), x1 = cell(p.x + kTolerance);
        const std::int64_t y0 = cell(p.y - kTolerance), y1 = cell(p.y + kTolerance);
        const std::int64_t z0 = cell(p.z - kTolerance), z1 = cell(p.z + kTolerance);
        std::uint32_t best = kNoId;
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t y = y0; y <= y1; ++y) {
                for (std::int64_t z = z0; z <= z1; ++z) {
                    const auto it = cells_.find(key(x, y, z));
                    if (it == cells_.end()) continue;
                    for (std::uint32_t id : it->second) {
                        if (id < best && distance(points[id], p) <= kTolerance) best = id;
                    }
                }
            }
        }
        if (best != kNoId) return best;
        const std::uint32_t id = std::uint32_t(points.size());
        points.push_back(p);
        cells_[key(cell(p.x), cell(p.y), cell(p.z))].push_back(id);
        return id;
    }
    std::vector<Vec3> points;

  private:
    static constexpr float kTolerance = 1e-4f;
    static constexpr float kCell = 1e-3f;
    // Distinct cells may share a key; the distance test keeps the result exact.
    static std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z) {
        std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// The closest point of segment a-b to c, the parameter clamped to [0, 1].
Vec3 closest_on_segment(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 d = b - a;
    const float dd = length_squared(d);
    const float t = dd > 0.0f ? std::clamp(dot(c - a, d) / dd, 0.0f, 1.0f) : 0.0f;
    return a + d * t;
}

// Hands the history a command whose edit has already been applied: the first redo is
// skipped, later ones and every undo go to the command.
class AppliedCommand : public Command {
  public:
    explicit AppliedCommand(std::unique_ptr<Command> inner) : inner(std::move(inner)) {}
    std::string label() const override { return inner->label(); }
    void redo() override {
        if (std::exchange(first, false)) return;
        inner->redo();
    }
    void undo() override { inner->undo(); }
    std::unique_ptr<Command> inner;
    bool first = true;
};

}  // namespace

bool chain_edges(const Mesh& mesh, const std::vector<std::uint32_t>& edges, std::vector<Vec3>& points,
                 bool& closed) {
    std::vector<Pair> pairs;
    std::unordered_set<std::uint64_t> seen;
    for (std::uint32_t e : edges) {
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive) continue;
        std::uint32_t a = kNoId;
        std::uint32_t b = kNoId;
        if (!mesh.edge_endpoints(e, a, b) || a == b) continue;
        if (a >= mesh.vertices().size() || b >= mesh.vertices().size()) continue;
        if (!seen.insert(pair_key(a, b)).second) continue;
        pairs.emplace_back(a, b);
    }
    // Dense ids for the touched vertices keep the walk's lists small.
    std::unordered_map<std::uint32_t, std::uint32_t> dense;
    std::vector<std::uint32_t> original;
    for (Pair& p : pairs) {
        for (std::uint32_t* v : {&p.first, &p.second}) {
            const auto [it, fresh] = dense.emplace(*v, std::uint32_t(original.size()));
            if (fresh) original.push_back(*v);
            *v = it->second;
        }
    }
    std::vector<std::uint32_t> walk;
    if (!walk_pairs(pairs, std::uint32_t(original.size()), walk, closed)) return false;
    points.clear();
    for (std::uint32_t v : walk) points.push_back(mesh.vertices()[original[v]].position());
    return true;
}

bool chain_segments(const std::vector<PathSegment>& segments, std::vector<Vec3>& points, bool& closed) {
    PointWeld weld(2 * segments.size());
    std::vector<Pair> pairs;
    std::unordered_set<std::uint64_t> seen;
    for (const PathSegment& s : segments) {
        const std::uint32_t a = weld.weld(s[0]);
        const std::uint32_t b = weld.weld(s[1]);
        if (a == b || !seen.insert(pair_key(a, b)).second) continue;
        pairs.emplace_back(a, b);
    }
    std::vector<std::uint32_t> walk;
    if (!walk_pairs(pairs, std::uint32_t(weld.points.size()), walk, closed)) return false;
    points.clear();
    for (std::uint32_t v : walk) points.push_back(weld.points[v]);
    return true;
}

std::vector<Vec3> orient_closed_path(const std::vector<Vec3>& points, Vec3 normal,
                                     std::optional<Vec3> center) {
    const std::size_t m = points.size();
    if (m == 0) return {};
    auto seg_start = [&](std::size_t i) { return points[i % m]; };
    auto seg_end = [&](std::size_t i) { return points[(i + 1) % m]; };
    auto abs_cos = [&](std::size_t i) {
        const Vec3 d = seg_end(i) - seg_start(i);
        const float l = length(d);
        return l > 0.0f ? std::fabs(dot(d * (1.0f / l), normal)) : 0.0f;
    };
    if (center && m >= 3) {
        std::size_t c = m;
        float best = std::numeric_limits<float>::infinity();
        Vec3 foot;
        for (std::size_t i = 0; i < m; ++i) {
            if (length_squared(seg_end(i) - seg_start(i)) < 1e-12f) continue;
            const Vec3 f = closest_on_segment(seg_start(i), seg_end(i), *center);
            const float d = distance(f, *center);
            if (d < best) {
                best = d;
                c = i;
                foot = f;
            }
        }
        if (c < m && distance(seg_start(c), seg_end(c)) > 1e-5f && abs_cos(c) > 0.5f) {
            std::vector<Vec3> out{foot};
            for (std::size_t k = 1; k <= m; ++k) {
                const Vec3 p = points[(c + k) % m];
                if (distance(p, out.back()) > 1e-5f) out.push_back(p);
            }
            if (distance(out.back(), foot) > 1e-5f) out.push_back(foot);
            return out;
        }
    }
    std::size_t chosen = 0;
    float best = -1.0f;
    for (std::size_t i = 0; i < m; ++i) {
        if (distance(seg_start(i), seg_end(i)) <= 1e-5f) continue;
        const float a = abs_cos(i);
        if (a > best) {
            best = a;
            chosen = i;
        }
    }
    std::vector<Vec3> out;
    out.reserve(m + 1);
    for (std::size_t k = 0; k < m; ++k) out.push_back(points[(chosen + k) % m]);
    out.push_back(out.front());
    return out;
}

bool point_inside_mesh(Mesh& mesh, Vec3 point) {
    const Vec3 direction = normalize(Vec3{0.1234f, 0.3456f, 0.9302f});
    return mesh.ray_hits(point, direction, 1e30f, 1e-4f).size() % 2 == 1;
}

bool carve_along_closed_path(ToolContext& context, std::uint32_t profile, const std::vector<Vec3>& path) {
    if (context.mesh == nullptr || path.empty()) return false;
    Mesh& mesh = *context.mesh;
    std::vector<Vec3> loop{path.front()};
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (distance(path[i], loop.back()) > 1e-5f) loop.push_back(path[i]);
    }
    // A point where the path runs straight on adds a station but no shape. Drawing the profile
    // on the solid splits the loop's edge exactly one profile width from the corner, and the
    // sweep would count the corner before that point as folded (its mitre shift reaches the
    // short segment), so such points go before the sweep.
    std::size_t kept = 1;
    for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
        const Vec3 in = normalize(loop[i] - loop[kept - 1]);
        const Vec3 out = normalize(loop[i + 1] - loop[i]);
        if (dot(in, out) > 0.0f && length(cross(in, out)) < 1e-6f) continue;
        loop[kept++] = loop[i];
    }
    if (loop.size() > 1) {
        loop[kept++] = loop.back();
        loop.resize(kept);
    }
    if (context.history == nullptr || loop.size() < 4 || distance(loop.back(), loop.front()) > 1e-4f) {
        return false;
    }
    if (profile >= mesh.faces().size() || !mesh.faces()[profile].alive ||
        !mesh.face_has_edge_neighbour(profile)) {
        return false;
    }
    std::vector<Vec3> ring;
    for (std::uint32_t v : mesh.face_vertices(profile)) {
        if (v < mesh.vertices().size()) ring.push_back(mesh.vertices()[v].position());
    }
    if (ring.size() < 3) return false;
    Mesh swept;
    SweepOptions options;
    options.closed = false;
    options.caps = true;
    options.link = true;
    const SweepResult sweep = sweep_ring_along_polyline(swept, ring, loop, options);
    if (!sweep.ok || sweep.pinched != 0 || swept.naked_edge_count() != 0) return false;
    const float carved = swept.compute_volume();
    if (!(carved > 1e-9f)) return false;

    // The direction through the profile: the nearest segment that crosses the profile's plane.
    // A profile at a corner of the loop lies nearer the segment running along its own face,
    // and probing along that one would test two points on the solid's surface (never inside);
    // segments within the plane count only when no segment crosses it.
    const Vec3 c = mesh.face_center(profile);
    const Vec3 profile_normal = normalize(newell_vector(ring));
    std::size_t nearest = 0;
    for (const bool crossing_only : {true, false}) {
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
            const Vec3 s = loop[i + 1] - loop[i];
            if (length_squared(s) < 1e-12f) continue;
            if (crossing_only && std::fabs(dot(normalize(s), profile_normal)) < 0.001f) continue;
            const float d = distance(closest_on_segment(loop[i], loop[i + 1], c), c);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        if (best < std::numeric_limits<float>::infinity()) break;
    }
    const Vec3 t = normalize(loop[nearest + 1] - loop[nearest]);
    if (!point_inside_mesh(mesh, c + t * 0.001f) && !point_inside_mesh(mesh, c - t * 0.001f)) return false;

    // The subtraction is judged before it reaches the history: a rejected one is taken back
    // in place and leaves neither an undo nor a redo entry.
    const float before = mesh.compute_volume();
    auto subtract = std::make_unique<SolidBooleanCommand>(&mesh, std::move(swept), 1);
    subtract->redo();
    if (!subtract->executed) return false;
    const float after = mesh.compute_volume();
    if (std::fabs(before - after - carved) > 0.2f * carved || mesh.naked_edge_count() != 0) {
        subtract->undo();
        return false;
    }
    context.history->execute(std::make_unique<AppliedCommand>(std::move(subtract)));
    return true;
}

}  // namespace zelkor
