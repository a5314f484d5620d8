// Roof records and helpers: the footprint check, part hand-over, the face-set volume and the
// wall-top outline (boundary edges of the union of tops chained into loops, the largest kept).
#include "generators/roof_common.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

// Checks the input of roof builders, collects the faces they make and derives a roof outline from
// existing wall tops. RoofResult::faces is the shared state: record_roof_face and append_part add
// to it, emit_soffit_and_fascia fills in the underside through record_roof_face, and
// finish_roof_shell counts and measures the list, so it must run after the last face is recorded.
// Refusal texts are constants because the result holds only a pointer to them.
// roof_outline_from_walls stands apart and only reads the mesh.
bool check_footprint(const std::vector<Vec2>& footprint, const char** message) {
    if (footprint.size() < 3) {
        *message = "a footprint needs three distinct points";
        return false;
    }
    for (const Vec2& p : footprint) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            *message = "footprint has a non-finite point";
            return false;
        }
    }
    // The finite check has to come first: a NaN area would compare false here and be accepted.
    if (std::fabs(signed_area_2d(footprint)) <= 1e-6f) {
        *message = "footprint has zero area";
        return false;
    }
    return true;
}

RoofResult refused_roof(const char* message) {
    RoofResult refused;
    refused.message = message;
    return refused;
}

const char* check_footprint_and_pitch(const std::vector<Vec2>& footprint, float pitch) {
    const char* message = "";
    if (!check_footprint(footprint, &message)) return message;
    // Both ends are excluded, so 0 and 85 are refused while 84.9 passes.
    if (!std::isfinite(pitch) || !(pitch > 0.0f && pitch < 85.0f))
        return "pitch must be between 0 and 85 degrees";
    return nullptr;
}

void append_part(RoofResult& result, const ExtrudeResult& part, std::uint64_t& counter) {
    result.faces.insert(result.faces.end(), part.faces.begin(), part.faces.end());
    counter += part.faces.size();
    result.solids += 1;
}

// Bevels are added per corner, but an offset counts as collapsed once however many edges reversed:
// three reversed edges still add 1.
void count_roof_offset(RoofResult& result, const RingOffsetResult& offset) {
    result.bevelled += offset.bevelled_corners;
    if (offset.reversed_edges != 0) result.collapsed_offsets += 1;
}

// Returns the table's own pointer rather than the offset's text, so the result stays valid after
// the offset is gone. A sentence missing from the table is reported as the general failure, so the
// entries must match the offset's wording exactly.
const char* offset_message(const RingOffsetResult& offset) {
    static const char* const known[] = {
        "distance or mitre limit is not finite", "ring has a non-finite point",
        "a ring needs three distinct points",    "ring has zero area",
        "the offset crosses itself",             "the offset consumed the ring",
    };
    for (const char* text : known)
        if (offset.message == text) return text;
    return offset.ok ? "" : "the offset failed";
}

bool record_roof_face(Mesh& mesh, RoofResult& result, const RoofOptions& options,
                      std::optional<std::uint32_t> face) {
    if (!face) return false;
    mesh.set_face_material(*face, static_cast<std::int32_t>(options.material));
    mesh.set_face_layer(*face, static_cast<std::int32_t>(options.layer));
    result.faces.push_back(*face);
    return true;
}

// The triangulation's indices refer to positions in eaves, so eaves_ids must list the matching
// vertices in the same order. With base_z 3.0 and fascia 0.2, the underside lies at 2.8.
void emit_soffit_and_fascia(Mesh& mesh, RoofResult& result, const RoofOptions& options,
                            const std::vector<Vec2>& eaves, const std::vector<std::uint32_t>& eaves_ids,
                            float base_z, float fascia) {
    const bool has_fascia = fascia > 1e-6f;
    std::vector<std::uint32_t> under_ids;
    if (has_fascia)
        for (const Vec2& p : eaves) under_ids.push_back(mesh.add_vertex({p.x, p.y, base_z - fascia}));
    const std::vector<std::uint32_t>& under = has_fascia ? under_ids : eaves_ids;
    // Swapping b and c reverses each triangle, which turns the soffit downwards.
    for (const TriangleIndices& t : triangulate_with_holes(eaves, {}))
        record_roof_face(mesh, result, options, mesh.add_triangle(under[t.a], under[t.c], under[t.b]));
    if (!has_fascia) return;
    const std::size_t n = eaves.size();
    // Each quad runs along the lower edge and back along the eaves, which faces outwards for a
    // counter-clockwise ring: an edge from (0,0) to (4,0) gets a normal towards negative y, away
    // from the interior.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        record_roof_face(mesh, result, options,
                         mesh.add_quad(under_ids[i], under_ids[j], eaves_ids[j], eaves_ids[i]));
    }
}

RoofResult& finish_roof_shell(Mesh& mesh, RoofResult& result, const RoofOptions& options) {
    // Assigned, not added: the whole shell is one solid, whereas append_part adds one per part.
    result.solids = 1;
    result.body_faces = result.faces.size();
    if (options.link_shared_edges) result.linked_edges = mesh.link_shared_edges();
    mesh.touch(kDirtyAll);
    result.volume = faces_volume(mesh, result.faces);
    result.ok = true;
    return result;
}

// The first pass finds the box and the second sums signed tetrahedra from its centre. Working from
// a nearby point keeps the products small for a roof far from the origin. The sum is an enclosed
// volume only when the faces form a closed, consistently wound shell.
float faces_volume(const Mesh& mesh, const std::vector<std::uint32_t>& faces) {
    if (faces.empty()) return 0.0f;
    Aabb box;
    bool any = false;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size()) continue;
        mesh.face_vertices_into(f, ring);
        for (std::uint32_t v : ring) {
            box.include_point(mesh.vertices()[v].position());
            any = true;
        }
    }
    if (!any) return 0.0f;
    const double cx = (double(box.min.x) + box.max.x) / 2.0;
    const double cy = (double(box.min.y) + box.max.y) / 2.0;
    const double cz = (double(box.min.z) + box.max.z) / 2.0;
    double sum = 0.0;
    for (std::uint32_t f : faces) {
        if (f >= mesh.faces().size()) continue;
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        auto at = [&](std::size_t k) {
            const Vec3 p = mesh.vertices()[ring[k]].position();
            return std::array<double, 3>{p.x - cx, p.y - cy, p.z - cz};
        };
        const auto p0 = at(0);
        // Fans the ring from its first vertex; each triangle adds six times its tetrahedron's
        // signed volume. For a cube of side 2, each of the 12 triangles adds 4, and 48 / 6 gives
        // 8.
        for (std::size_t i = 2; i < ring.size(); ++i) {
            const auto a = at(i - 1), b = at(i);
            const double cxp = a[1] * b[2] - a[2] * b[1];
            const double cyp = a[2] * b[0] - a[0] * b[2];
            const double czp = a[0] * b[1] - a[1] * b[0];
            sum += p0[0] * cxp + p0[1] * cyp + p0[2] * czp;
        }
    }
    return static_cast<float>(sum / 6.0);
}

bool roof_outline_from_walls(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             std::vector<Vec2>& outline, float& top_height) {
    // Cleared at once, so the outline is empty on every false return, while top_height is written
    // only on success.
    outline.clear();
    std::vector<std::uint32_t> listed = faces;
    if (listed.empty()) {
        listed.resize(mesh.faces().size());
        for (std::size_t i = 0; i < listed.size(); ++i) listed[i] = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> candidates;
    float top = -1e30f;
    for (std::uint32_t f : listed) {
        if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        // Accepts faces within about 8 degrees of straight up; the negated test also refuses a NaN
        // normal.
        if (!(mesh.faces()[f].normal.z >= 0.99f)) continue;
        candidates.push_back(f);
        top = std::max(top, mesh.face_center(f).z);
    }
    if (candidates.empty()) return false;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<std::uint32_t> ring;
    for (std::uint32_t f : candidates) {
        mesh.face_vertices_into(f, ring);
        if (ring.size() < 3) continue;
        // One vertex more than 0.001 from the highest top rules the face out, so with a top at
        // 3.0, wall tops at 2.5 take no part.
        bool level = true;
        for (std::uint32_t v : ring)
            if (!(std::fabs(mesh.vertices()[v].z - top) <= 0.001f)) level = false;
        if (!level) continue;
        for (std::size_t i = 0; i < ring.size(); ++i)
            edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
    }
    // An edge is interior when its reverse is also present, which needs neighbours to share vertex
    // ids and winding. Rings 0-1-2-3 and 1-4-5-2 cancel 1→2 against 2→1 and leave six boundary
    // edges. The sort serves this search, and boundary inherits its order for the lookup below.
    std::sort(edges.begin(), edges.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> boundary;
    for (const auto& e : edges)
        if (!std::binary_search(edges.begin(), edges.end(), std::make_pair(e.second, e.first)))
            boundary.push_back(e);

    // Chain: the first untaken edge starting at a vertex, found through a sorted index.
    const std::size_t m = boundary.size();
    std::vector<std::uint8_t> taken(m, 0);
    std::vector<std::vector<Vec2>> loops;
    for (std::size_t s = 0; s < m; ++s) {
        if (taken[s]) continue;
        std::vector<Vec2> loop;
        const std::uint32_t start = boundary[s].first;
        std::size_t current = s;
        bool closed = false;
        for (std::size_t steps = 0; steps <= m; ++steps) {
            taken[current] = 1;
            const Vec3 p = mesh.vertices()[boundary[current].first].position();
            loop.push_back({p.x, p.y});
            const std::uint32_t end = boundary[current].second;
            if (end == start) {
                closed = true;
                break;
            }
            // Vertex 0 is the smallest possible second value, so the search lands on the first
            // edge that starts at end.
            auto it = std::lower_bound(boundary.begin(), boundary.end(),
                                       std::make_pair(end, std::uint32_t{0}));
            std::size_t next = m;
            for (; it != boundary.end() && it->first == end; ++it) {
                const auto k = static_cast<std::size_t>(it - boundary.begin());
                if (!taken[k]) {
                    next = k;
                    break;
                }
            }
            // A dead end abandons the chain; its edges stay taken and are not tried again.
            if (next == m) break;
            current = next;
        }
        if (closed && loop.size() >= 3) loops.push_back(std::move(loop));
    }
    // A ring of walls has an outer and an inner loop, so a single loop, such as a plain slab
    // gives, is not accepted as a room.
    if (loops.size() < 2) return false;
    std::size_t best = 0;
    float best_area = -1.0f;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        // The size is compared without sign, because a loop round a hole winds the opposite way.
        const float a = std::fabs(signed_area_2d(loops[i]));
        if (a > best_area) {
            best_area = a;
            best = i;
        }
    }
    std::vector<Vec2> out = loops[best];
    if (signed_area_2d(out) < 0.0f) std::reverse(out.begin(), out.end());

    bool dropped = true;
    // The scan restarts after each removal, since the neighbours have changed, and the size test
    // keeps at least three points.
    while (dropped && out.size() >= 4) {
        dropped = false;
        const std::size_t n = out.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 p = out[(i + n - 1) % n], q = out[i], r = out[(i + 1) % n];
            const float ax = q.x - p.x, ay = q.y - p.y, bx = r.x - q.x, by = r.y - q.y;
            const float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
            // The cross product divided by both lengths is the sine of the turn, so the limit does
            // not depend on edge length. In (0,0), (2,0), (4,0) it is 0 and the middle point goes.
            if (la < 1e-5f || lb < 1e-5f || std::fabs(ax * by - ay * bx) <= 1e-4f * la * lb) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
                break;
            }
        }
    }
    if (out.size() < 3) return false;
    outline = std::move(out);
    top_height = top;
    return true;
}

}  // namespace zelkor
