// The CAD drawing records, their name indexes, the unit table and the polyline builder.
// Building is linear in the points given plus the triangulation of each ring that may become
// a face; rings above 2048 points become triangles merged over their own edges only.
#include "exchange/cad_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/polygon2d.h"
#include "core/math/finite.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Resolves names and unit codes for a drawing and turns its polylines into mesh geometry. Lookups
// bring their name index up to date with the public lists before searching it, so readers may
// append blocks directly between calls. Building runs one polyline at a time: points are
// optionally transformed, range-checked, tested for planarity, then cleaned, triangulated and
// compared by area before a face is made. Whatever fails a face test falls back to a curve, so a
// valid outline is not lost. Scratch buffers are shared across the polylines of one call.
Mat4 CadInsert::copy_transform(std::uint32_t column, std::uint32_t row) const {
    if (column == 0 && row == 0) return transform;
    const float c = static_cast<float>(column);
    const float r = static_cast<float>(row);
    Mat4 m = transform;
    // Elements 12 to 14 hold the translation, so a copy differs from the base in position only.
    // Each offset is computed from the base, not from the previous copy, so rounding does not
    // build up. With steps (3,0,0) and (0,5,0), copy (2,1) moves by (6,5,0).
    m.m[12] += c * column_step.x + r * row_step.x;
    m.m[13] += c * column_step.y + r * row_step.y;
    m.m[14] += c * column_step.z + r * row_step.z;
    return m;
}

CadInsert place_cad_insert(const OcsFrame& frame, Vec3 origin, float rotation, Vec3 scale,
                           std::int32_t columns, std::int32_t rows, float column_spacing,
                           float row_spacing) {
    const Mat4 turn_z = Mat4::rotation_z(rotation);
    const Mat4 turn = frame.identity ? turn_z : frame.to_matrix() * turn_z;
    CadInsert insert;
    insert.transform = Mat4::translation(origin) * turn * Mat4::scale(scale);
    // Compared while still signed: a count of -1 becomes 1 here instead of wrapping to about four
    // billion in the cast.
    insert.columns = columns > 1 ? static_cast<std::uint32_t>(columns) : 1;
    insert.rows = rows > 1 ? static_cast<std::uint32_t>(rows) : 1;
    // Uses `turn` without the scale: in an identity frame, a spacing of 3 under a quarter turn
    // gives a step of about (0,3,0), whatever the block's scale.
    if (insert.columns > 1) insert.column_step = turn.transform_vector({column_spacing, 0.0f, 0.0f});
    if (insert.rows > 1) insert.row_step = turn.transform_vector({0.0f, row_spacing, 0.0f});
    return insert;
}

void CadDrawing::add_warning(std::string message) {
    if (warnings.size() < kCadMaxWarnings) warnings.push_back(std::move(message));
}

// The map iterates in name order, so {HATCH: 2, TEXT: 5} gives "2 HATCH, 5 TEXT" and returns 7. A
// second call replaces the text, but an earlier warning stays in the list.
std::uint64_t CadDrawing::note_not_imported(const std::map<std::string, std::uint64_t>& counts) {
    std::uint64_t total = 0;
    not_imported.clear();
    for (const auto& [name, count] : counts) {
        if (!not_imported.empty()) not_imported += ", ";
        not_imported += std::to_string(count) + " " + name;
        total += count;
    }
    if (!not_imported.empty()) add_warning(not_imported_text(*this) + ".");
    return total;
}

std::string not_imported_text(const CadDrawing& drawing) {
    return drawing.source_label +
           " entities not imported (no Zelkor equivalent yet): " + drawing.not_imported;
}

// Although const, this updates the mutable index, so concurrent calls on one drawing need outside
// locking.
std::int32_t CadDrawing::find_block(std::string_view name) const {
    auto lookup = [&]() -> std::int32_t {
        auto it = block_index_.find(std::string(name));
        return it == block_index_.end() ? -1 : it->second;
    };
    if (blocks_indexed_ > blocks.size()) {  // the list was replaced: start again
        block_index_.clear();
        blocks_indexed_ = 0;
    }
    for (; blocks_indexed_ < blocks.size(); ++blocks_indexed_) {
        // emplace leaves an existing key alone, which is what makes the first of several equal
        // names win.
        block_index_.emplace(blocks[blocks_indexed_].name,
                             static_cast<std::int32_t>(blocks_indexed_));
    }
    std::int32_t found = lookup();
    // The catch-up above keeps each stored index below blocks.size(), so this access stays in
    // range even when the entry is stale.
    if (found >= 0 && blocks[static_cast<std::size_t>(found)].name != name) {
        // A stale entry (the list was changed in place): rebuild once, first match wins.
        block_index_.clear();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            block_index_.emplace(blocks[i].name, static_cast<std::int32_t>(i));
        }
        found = lookup();
    }
    return found;
}

std::uint32_t CadDrawing::layer_index(std::string_view name) {
    if (name.empty()) return 0;
    if (layers_indexed_ > layers.size()) {
        layer_index_.clear();
        layers_indexed_ = 0;
    }
    for (; layers_indexed_ < layers.size(); ++layers_indexed_) {
        layer_index_.emplace(layers[layers_indexed_], static_cast<std::uint32_t>(layers_indexed_));
    }
    auto it = layer_index_.find(std::string(name));
    if (it != layer_index_.end() && it->second < layers.size() && layers[it->second] == name) {
        return it->second;
    }
    layers.emplace_back(name);
    const auto index = static_cast<std::uint32_t>(layers.size() - 1);
    layer_index_.emplace(layers.back(), index);
    // The new name was indexed just above, so the next call's catch-up loop must start after it.
    layers_indexed_ = layers.size();
    return index;
}

// For example, 12 units under code 1 become 12 * 0.0254 = 0.3048 metres.
bool cad_unit_factor(std::int32_t code, float& metres_per_unit) {
    switch (code) {
        case 0: metres_per_unit = 1.0f; return true;
        case 1: metres_per_unit = 0.0254f; return true;
        case 2: metres_per_unit = 0.3048f; return true;
        case 3: metres_per_unit = 1609.344f; return true;
        case 4: metres_per_unit = 0.001f; return true;
        case 5: metres_per_unit = 0.01f; return true;
        case 6: metres_per_unit = 1.0f; return true;
        case 7: metres_per_unit = 1000.0f; return true;
        case 10: metres_per_unit = 0.9144f; return true;
        case 14: metres_per_unit = 0.1f; return true;
        case 15: metres_per_unit = 10.0f; return true;
        case 16: metres_per_unit = 100.0f; return true;
        // The output is left untouched here, so callers must test the result before using the
        // factor.
        default: return false;
    }
}

namespace {

bool points_planar(const std::vector<Vec3>& p, float tolerance) {
    if (p.size() < 3) return false;
    bool have_reference = false;
    Vec3 reference;
    for (std::size_t i = 2; i < p.size(); ++i) {
        const Vec3 c = cross(p[i - 1] - p[0], p[i] - p[0]);
        const float len2 = length_squared(c);
        // Skips nearly collinear fan triangles (cross product shorter than 1e-6), whose direction
        // would be mostly rounding noise.
        if (len2 < 1e-12f) continue;
        const Vec3 unit = c * (1.0f / std::sqrt(len2));
        if (!have_reference) {
            reference = unit;
            // The absolute value accepts the flipped fan normals that a concave outline produces.
            // Comparing with the first normal, not the previous one, stops a slow twist from
            // passing; a tolerance of 0.001 allows about 2.6 degrees.
            have_reference = true;
        } else if (std::fabs(dot(reference, unit)) < 1.0f - tolerance) {
            return false;
        }
    }
    return have_reference;
}

}  // namespace

bool is_polyline_planar(const CadPolyline& polyline, float tolerance) {
    return points_planar(polyline.points, tolerance);
}

namespace {

constexpr std::size_t kMaxSingleFacePoints = 2048;
// Squared distance: points within 1e-7 of each other count as one.
constexpr float kSamePoint2 = 1e-14f;

// The ring of a closed outline: consecutive repeats dropped, then a tail that returns to the
// first point.
void clean_ring(const std::vector<Vec3>& points, std::vector<Vec3>& ring) {
    ring.clear();
    for (const Vec3& p : points) {
        if (ring.empty() || length_squared(p - ring.back()) > kSamePoint2) ring.push_back(p);
    }
    // A,B,C,D,A becomes A,B,C,D. The loop stops at three points, so A,B,A stays as it is and is
    // left for the area test to reject.
    while (ring.size() > 3 && length_squared(ring.back() - ring.front()) <= kSamePoint2) {
        ring.pop_back();
    }
}

double triangle_area(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Widened to double before subtracting, so small triangles far from the origin lose no further
    // precision.
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / 2.0;
}

// The ring's start for a one-face outline: the vertex before the lowest one in the
// projection that drops the normal's largest coordinate.
std::size_t face_start(const std::vector<Vec3>& ring, Vec3 n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    auto project = [&](const Vec3& p) -> std::pair<float, float> {
        // Each projection keeps the remaining axes in cyclic order, and dropping the largest
        // normal component means the outline cannot collapse to a line.
        if (az >= ax && az >= ay) return {p.x, p.y};
        if (ay < ax) return {p.y, p.z};
        return {p.z, p.x};
    };
    std::size_t lowest = 0;
    std::pair<float, float> best = project(ring[0]);
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const std::pair<float, float> q = project(ring[i]);
        if (q.first < best.first || (q.first == best.first && q.second < best.second)) {
            best = q;
            lowest = i;
        }
    }
    // Adding the size before subtracting avoids unsigned wrap: with four points and lowest 0, the
    // start is 3. The second vertex emitted is then an extreme point of the outline, never a
    // reflex corner.
    return (lowest + ring.size() - 1) % ring.size();
}

// Tries to make the outline's face(s); appends the faces made to `made`.
void make_outline_faces(Mesh& mesh, const std::vector<Vec3>& points, std::vector<Vec3>& ring,
                        std::vector<std::uint32_t>& ids, std::vector<std::uint32_t>& made) {
    clean_ring(points, ring);
    if (ring.size() < 3) return;
    const Vec3 n = newell_sum(ring.data(), ring.size());
    const std::vector<TriangleIndices> triangles = triangulate_polygon3d(ring, {});
    // The Newell vector is twice the area long, hence the halving.
    const double area =
        std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z) / 2.0;
    double sum = 0.0;
    for (const TriangleIndices& t : triangles) {
        sum += triangle_area(ring[t.a], ring[t.b], ring[t.c]);
    }
    // A self-crossing outline triangulates into an area that differs from its Newell area.
    if (triangles.empty() || !(area > 0.0) ||
        !(std::fabs(sum - area) <= 0.001 * std::max(area, sum))) {
        return;
    }
    const std::size_t count = ring.size();
    ids.clear();
    // Counts the cleaned ring: 2049 points whose last repeats the first still make a single face.
    if (count <= kMaxSingleFacePoints) {
        const std::size_t start = face_start(ring, n);
        for (std::size_t k = 0; k < count; ++k) {
            ids.push_back(mesh.add_vertex(ring[(start + k) % count]));
        }
        if (auto face = mesh.add_ngon(ids)) made.push_back(*face);
        return;
    }
    // Both marks must be read before the triangles are added, because they limit the merge to this
    // outline's edges and faces.
    const std::uint64_t first_edge = mesh.edges().size();
    const auto first_face = static_cast<std::uint32_t>(mesh.faces().size());
    // Kept in ring order, without the rotated start used above, because the triangle indices refer
    // to positions in `ring`.
    for (const Vec3& p : ring) ids.push_back(mesh.add_vertex(p));
    const std::size_t before = made.size();
    for (const TriangleIndices& t : triangles) {
        if (auto face = mesh.add_triangle(ids[t.a], ids[t.b], ids[t.c])) made.push_back(*face);
    }
    // The triangles have vertices of their own, so merging their own edges gives what a
    // whole-mesh merge would, at the cost of this outline only.
    if (made.size() > before) mesh.merge_coplanar_faces_since(first_edge, first_face, 0.999f);
}

}  // namespace

void transform_cad_points(const Mat4& transform, const CadPolyline& polyline, std::vector<Vec3>& out) {
    const std::vector<Vec3>& in = polyline.points;
    const std::size_t n = in.size();
    // Cleared before the input is read, so `out` must not be the polyline's own point list.
    out.clear();
    out.reserve(n);
    if (n == 0) return;
    if (polyline.closed == 0 || !(transform.det3() < 0.0f)) {
        for (const Vec3& p : in) out.push_back(transform.transform_point(p));
        return;
    }
    out.push_back(transform.transform_point(in[0]));
    // A mirrored A,B,C,D comes out as A,D,C,B. The empty case returned earlier, so n - 1 cannot
    // wrap.
    for (std::size_t k = n - 1; k >= 1; --k) out.push_back(transform.transform_point(in[k]));
}

std::uint64_t add_cad_polylines(Mesh& mesh, const std::vector<CadPolyline>& polylines,
                                const Mat4* transform, std::uint64_t* out_of_range) {
    std::vector<Vec3> moved;
    std::vector<Vec3> ring;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> made;
    std::uint64_t faces = 0;
    for (const CadPolyline& polyline : polylines) {
        const std::vector<Vec3>* points = &polyline.points;
        if (transform != nullptr) {
            transform_cad_points(*transform, polyline, moved);
            points = &moved;
        }
        // Checked after the transform, since a placement can push good points out of range. One
        // bad point drops the whole polyline, before any curve or face is added.
        if (!std::all_of(points->begin(), points->end(), is_model_point)) {
            if (out_of_range != nullptr) ++*out_of_range;
            continue;
        }
        const std::size_t n = points->size();
        const bool closed = polyline.closed != 0;
        bool curve_added = false;
        if (polyline.keep_as_curve != 0 && n >= 2) {
            mesh.add_curve(*points, closed);
            curve_added = true;
        }
        // Emptied for each polyline, so the layer assignment and the count below cover this
        // outline's faces only.
        made.clear();
        if (closed && n >= 3 && points_planar(*points, 0.001f)) {
            make_outline_faces(mesh, *points, ring, ids, made);
            // A closed outline that gave no face, such as a self-crossing one, is kept as a closed
            // curve with its original points, unless keep_as_curve already recorded it.
            if (made.empty() && !curve_added) mesh.add_curve(*points, true);
        } else if (polyline.keep_as_curve == 0 && n >= 2) {
            // Reached by open, non-planar or two-point polylines; a single point leaves nothing in
            // the mesh.
            mesh.add_curve(*points, closed);
        }
        for (std::uint32_t f : made) mesh.set_face_layer(f, static_cast<std::int32_t>(polyline.layer));
        faces += made.size();
    }
    return faces;
}

}  // namespace zelkor
