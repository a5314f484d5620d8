// Orthographic sheets: classify each alive face against the view direction, project the ring
// edges of the faces that stay, drop degenerate lines and duplicates (equal quantised keys,
// the earliest line kept), then bound what is left.
#include "cli/commands/ortho_set.h"

#include <array>
#include <bit>
#include <cmath>

#include "core/document/node_mesh.h"
#include "core/view/scene_pick.h"

namespace zelkor {
namespace {

struct Frame {
    Vec3 d, r, u;
};

Frame frame_of(OrthoView view) {
    switch (view) {
        case OrthoView::back:
            return {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}};
        case OrthoView::left:
            return {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        case OrthoView::right:
            return {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        case OrthoView::top:
            return {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
        case OrthoView::front:
        default:
            return {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    }
}

bool known_view(OrthoView view) {
    return static_cast<std::uint8_t>(view) <= static_cast<std::uint8_t>(OrthoView::top);
}

using LineKey = std::array<std::int64_t, 6>;

std::int64_t quantise(float value, double tol) {
    const double q = static_cast<double>(value) / tol;
    if (!std::isfinite(q) || q > 4e18 || q < -4e18) return 0;
    return std::llround(q);
}

// x1, y1, x2, y2, depth1, depth2 keys with the ends ordered by (x key, y key).
LineKey line_key(const OrthoLine& line, double tol) {
    LineKey k = {quantise(line.x1, tol),     quantise(line.y1, tol), quantise(line.x2, tol),
                 quantise(line.y2, tol),     quantise(line.depth1, tol),
                 quantise(line.depth2, tol)};
    if (k[0] > k[2] || (k[0] == k[2] && k[1] > k[3])) {
        std::swap(k[0], k[2]);
        std::swap(k[1], k[3]);
        std::swap(k[4], k[5]);
    }
    return k;
}

std::uint64_t hash_key(const LineKey& k) {
    std::uint64_t h = 0;
    for (const std::int64_t v : k) h = hash_combine(h, static_cast<std::uint64_t>(v));
    // The combine alone leaves near keys in near slots; spread them over the table.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Keeps the first line of every key, in creation order, and counts the others. Equal keys
// sorted with ties by creation order keep exactly the earliest line, which is what a table
// of the keys seen so far keeps too. The table holds the index of a kept line and 32 bits of
// its hash; a key is recomputed from the kept line only when those bits match.
void drop_duplicates(OrthoSheet& sheet, double tol) {
    const std::size_t n = sheet.lines.size();
    if (n < 2) return;
    const std::size_t capacity = std::bit_ceil(n * 2);
    const std::size_t mask = capacity - 1;
    constexpr std::uint32_t kEmpty = 0xffffffffu;
    std::vector<std::uint32_t> table(capacity, kEmpty);
    std::vector<std::uint32_t> tags(capacity, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LineKey key = line_key(sheet.lines[i], tol);
        const std::uint64_t h = hash_key(key);
        const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
        std::size_t slot = static_cast<std::size_t>(h) & mask;
        bool seen = false;
        while (table[slot] != kEmpty) {
            if (tags[slot] == tag && line_key(sheet.lines[table[slot]], tol) == key) {
                seen = true;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (seen) {
            ++sheet.duplicate;
            continue;
        }
        table[slot] = static_cast<std::uint32_t>(kept);
        tags[slot] = tag;
        sheet.lines[kept++] = sheet.lines[i];
    }
    sheet.lines.resize(kept);
}

void bound_lines(OrthoSheet& sheet) {
    if (sheet.lines.empty()) return;
    const OrthoLine& f = sheet.lines.front();
    sheet.min_x = sheet.max_x = f.x1;
    sheet.min_y = sheet.max_y = f.y1;
    sheet.depth_min = sheet.depth_max = f.depth1;
    for (const OrthoLine& l : sheet.lines) {
        for (const float x : {l.x1, l.x2}) {
            sheet.min_x = std::min(sheet.min_x, x);
            sheet.max_x = std::max(sheet.max_x, x);
        }
        for (const float y : {l.y1, l.y2}) {
            sheet.min_y = std::min(sheet.min_y, y);
            sheet.max_y = std::max(sheet.max_y, y);
        }
        for (const float z : {l.depth1, l.depth2}) {
            sheet.depth_min = std::min(sheet.depth_min, z);
            sheet.depth_max = std::max(sheet.depth_max, z);
        }
    }
    sheet.has_bounds = true;
}

bool finite_tolerance(float tol) {
    return std::isfinite(tol) && tol > 0.0f;
}

}  // namespace

std::string_view ortho_view_name(OrthoView view) {
    switch (view) {
        case OrthoView::back:
            return "back";
        case OrthoView::left:
            return "left";
        case OrthoView::right:
            return "right";
        case OrthoView::top:
            return "top";
        case OrthoView::front:
        default:
            return "front";
    }
}

OrthoSet::OrthoSet() = default;

OrthoSheet build_ortho_sheet(const Mesh& mesh, OrthoView view, const OrthoSetOptions& options) {
    OrthoSheet sheet;
    sheet.view = known_view(view) ? view : OrthoView::front;
    const Frame frame = frame_of(sheet.view);
    sheet.d = frame.d;
    sheet.r = frame.r;
    sheet.u = frame.u;
    const float tol = finite_tolerance(options.weld_tol) ? options.weld_tol : 0.0001f;
    const float tol2 = tol * tol;
    const auto& vertices = mesh.vertices();
    const auto& faces = mesh.faces();
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    std::vector<std::uint32_t> drawn;  // faces whose ring edges become lines, ascending
    std::size_t corners = 0;
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive) continue;
        ++sheet.faces_considered;
        // Mesh::face_normal's plane, from the one ring fetch this face needs.
        mesh.face_vertices_into(f, ring);
        points.clear();
        for (const std::uint32_t v : ring) {
            if (v < vertices.size()) points.push_back(vertices[v].position());
        }
        Vec3 n = newell_plane(points.data(), points.size()).normal;
        if (!(dot(n, n) > 0.5f)) n = faces[f].normal;
        const float nd = dot(n, frame.d);
        const bool front = nd < -1e-6f;
        if (front) {
            ++sheet.front;
        } else if (nd > 1e-6f) {
            ++sheet.back;
        } else {
            ++sheet.edge_on;
        }
        if (options.cull_backfaces && !front) continue;
        if (ring.size() < 2) continue;
        bool usable = true;
        for (const std::uint32_t v : ring) {
            if (v >= vertices.size() || !vertices[v].alive) {
                usable = false;
                break;
            }
        }
        if (!usable) continue;
        drawn.push_back(f);
        corners += ring.size();
    }
    // The lines are made in a second pass, into a list sized once: growing a list of
    // millions of lines would copy it again and again.
    sheet.lines.reserve(corners);
    for (const std::uint32_t f : drawn) {
        mesh.face_vertices_into(f, ring);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            ++sheet.raw_lines;
            const Vec3 a = vertices[ring[i]].position();
            const Vec3 b = vertices[ring[(i + 1) % ring.size()]].position();
            OrthoLine line{dot(a, frame.r), dot(a, frame.u), dot(b, frame.r), dot(b, frame.u),
                           dot(a, frame.d), dot(b, frame.d), f};
            const float dx = line.x2 - line.x1;
            const float dy = line.y2 - line.y1;
            if (!std::isfinite(line.x1) || !std::isfinite(line.y1) || !std::isfinite(line.x2) ||
                !std::isfinite(line.y2) || !std::isfinite(line.depth1) ||
                !std::isfinite(line.depth2) || dx * dx + dy * dy <= tol2) {
                ++sheet.degenerate;
                continue;
            }
            sheet.lines.push_back(line);
        }
    }
    drop_duplicates(sheet, static_cast<double>(tol));
    bound_lines(sheet);
    return sheet;
}

OrthoSet build_ortho_set(const Mesh& mesh, const OrthoSetOptions& options) {
    OrthoSet set;
    if (mesh.count_alive_faces() == 0) {
        set.error = "the mesh has no alive faces";
        return set;
    }
    Aabb box;
    if (!mesh.compute_aabb(box) || box.is_empty()) {
        set.bounds = Aabb{};
        set.error = "the mesh has no alive vertices to bound";
        return set;
    }
    set.bounds = box;
    if (!finite_tolerance(options.weld_tol)) {
        set.error = "weld tolerance must be finite and positive";
        return set;
    }
    if (options.include_plan && !std::isfinite(options.plan.section_z)) {
        set.error = "the plan cut height must be finite";
        return set;
    }
    const OrthoView views[4] = {OrthoView::front, OrthoView::back, OrthoView::left,
                                OrthoView::right};
    for (int i = 0; i < 4; ++i) set.sheets[i] = build_ortho_sheet(mesh, views[i], options);
    if (options.include_plan) {
        set.plan = build_plan(mesh, options.plan);
        set.has_plan = true;
    }
    set.source_faces = mesh.count_alive_faces();
    set.ok = true;
    return set;
}

OrthoSet build_ortho_set_for_node(const Document& document, const SceneNode* node,
                                  const OrthoSetOptions& options) {
    if (!document.contains_node(node)) {
        OrthoSet set;
        set.error = "the node is not in this document";
        return set;
    }
    const Mesh world = node_world_mesh(document, *node);
    if (world.count_alive_faces() == 0) {
        OrthoSet set;
        set.error = "the node contributes no visible geometry";
        return set;
    }
    return build_ortho_set(world, options);
}

}  // namespace zelkor
