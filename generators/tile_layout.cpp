// The tile layout: validation, the pattern plane, the cell range under its budget, and the
// cell loop with insets, clips and emission. A grid over the face's triangles answers which
// triangles a tile's box can meet, in index order, so the result is that of a scan over all.
#include "generators/tile_layout.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"
#include "generators/tile_polygon.h"

namespace zelkor {

namespace {

struct Triangle {
    std::vector<Vec2> points;
    Bounds2d box;
};

// Buckets of triangle indices over the face's box. A query returns every triangle whose box
// the query box does not miss, ascending, as a scan in index order would meet them.
class TriangleGrid {
  public:
    TriangleGrid(const std::vector<Triangle>& triangles, const Bounds2d& face)
        : triangles_(triangles), face_(face) {
        const std::size_t n = triangles.size();
        const float w = face.max_x - face.min_x;
        const float h = face.max_y - face.min_y;
        if (n > 16 && w > 0.0f && h > 0.0f) {
            // Cells about the size of the mean triangle box, at most about 4 per triangle,
            // so a triangle lands in a few cells whatever its shape.
            double mean_w = 0.0, mean_h = 0.0;
            for (const Triangle& t : triangles) {
                mean_w += double(t.box.max_x - t.box.min_x);
                mean_h += double(t.box.max_y - t.box.min_y);
            }
            mean_w = std::max(mean_w / double(n), 1e-12);
            mean_h = std::max(mean_h / double(n), 1e-12);
            double nx = std::clamp(std::ceil(double(w) / mean_w), 1.0, 65536.0);
            double ny = std::clamp(std::ceil(double(h) / mean_h), 1.0, 65536.0);
            const double cap = 4.0 * double(n) + 16.0;
            if (nx * ny > cap) {
                const double shrink = std::sqrt(cap / (nx * ny));
                nx = std::max(1.0, std::floor(nx * shrink));
                ny = std::max(1.0, std::floor(ny * shrink));
            }
            side_x_ = static_cast<std::int32_t>(nx);
            side_y_ = static_cast<std::int32_t>(ny);
        }
        cell_w_ = w > 0.0f ? w / static_cast<float>(side_x_) : 1.0f;
        cell_h_ = h > 0.0f ? h / static_cast<float>(side_y_) : 1.0f;
        cells_.resize(static_cast<std::size_t>(side_x_) * static_cast<std::size_t>(side_y_));
        for (std::size_t t = 0; t < n; ++t) {
            const Bounds2d& b = triangles[t].box;
            const auto [x0, x1] = span(b.min_x, b.max_x, face.min_x, cell_w_, side_x_);
            const auto [y0, y1] = span(b.min_y, b.max_y, face.min_y, cell_h_, side_y_);
            for (std::int32_t y = y0; y <= y1; ++y)
                for (std::int32_t x = x0; x <= x1; ++x)
                    cells_[index(x, y)].push_back(static_cast<std::uint32_t>(t));
        }
        seen_.assign(n, 0);
    }

    // The triangles whose boxes do not miss `box`, ascending, into `out`.
    void query(const Bounds2d& box, std::vector<std::uint32_t>& out) {
        out.clear();
        if (side_x_ == 1 && side_y_ == 1) {
            for (std::size_t t = 0; t < triangles_.size(); ++t)
                if (!boxes_miss(triangles_[t].box, box)) out.push_back(static_cast<std::uint32_t>(t));
            return;
        }
        const auto [x0, x1] = span(box.min_x, box.max_x, face_.min_x, cell_w_, side_x_);
        const auto [y0, y1] = span(box.min_y, box.max_y, face_.min_y, cell_h_, side_y_);
        ++stamp_;
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                for (std::uint32_t t : cells_[index(x, y)]) {
                    if (seen_[t] == stamp_) continue;
                    seen_[t] = stamp_;
                    if (!boxes_miss(triangles_[t].box, box)) out.push_back(t);
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

  private:
    // Cells covering [lo, hi] along one axis, clamped to the grid (a box outside the face's
    // box still lands on the border cells, which hold every triangle that reaches there).
    std::pair<std::int32_t, std::int32_t> span(float lo, float hi, float origin, float cell,
                                               std::int32_t count) const {
        const auto clamp_cell = [&](float v) {
            const float c = std::floor((v - origin) / cell);
            if (!(c >= 0.0f)) return 0;
            if (c >= static_cast<float>(count - 1)) return count - 1;
            return static_cast<std::int32_t>(c);
        };
        return {clamp_cell(lo), clamp_cell(hi)};
    }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(side_x_) +
               static_cast<std::size_t>(x);
    }

    const std::vector<Triangle>& triangles_;
    Bounds2d face_;
    std::int32_t side_x_ = 1;
    std::int32_t side_y_ = 1;
    float cell_w_ = 1.0f;
    float cell_h_ = 1.0f;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
};

float abs_area(const std::vector<Vec2>& polygon) {
    return std::fabs(signed_area_2d(polygon));
}

}  // namespace

TileLayoutResult layout_tiles(const Mesh& mesh, std::uint32_t face, const TileSpec& spec) {
    TileLayoutResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        result.tiles.clear();
        return result;
    };
    const float L = spec.length;
    const float W = spec.width;
    const float J = spec.joint;
    for (float v : {L, W, J, spec.row_offset, spec.chevron_angle, spec.tweed_angle, spec.rotation,
                    spec.relief, spec.origin.x, spec.origin.y}) {
        if (!std::isfinite(v)) return refuse("a tile spec value is not finite");
    }
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return refuse("no such face");
    if (!(L > 0.0f) || !(W > 0.0f)) return refuse("tile length and width must be positive");
    if (J < 0.0f) return refuse("joint must not be negative");
    if (J >= std::min(L, W)) return refuse("joint is at least as wide as the tile");
    const float tol = std::max(L, 1.0f) * 1e-5f;
    const std::int32_t slats = spec.slats < 2 ? 2 : (spec.slats > 4 ? 4 : spec.slats);
    const bool two_to_one = spec.pattern == kTileHerringbone ||
                            (spec.pattern == kTileBasketweave && slats == 2);
    if (two_to_one && std::fabs(L - 2.0f * W) > tol)
        return refuse("herringbone and basketweave need length == 2 * width");
    if (spec.pattern == kTileBasketweave && slats > 2 &&
        std::fabs(L - static_cast<float>(slats) * W) > tol)
        return refuse("basketweave needs length == slats * width");
    if (spec.pattern == kTileIBlock && J / 2.0f > L / 16.0f)
        return refuse("joint is too wide for an I_Block of this size");
    const std::vector<std::uint32_t> ring = mesh.face_vertices(face);
    if (ring.size() < 3) return refuse("face ring has fewer than three vertices");
    std::vector<Vec3> positions;
    positions.reserve(ring.size());
    for (std::uint32_t v : ring)
        positions.push_back(v < mesh.vertices().size() ? mesh.vertices()[v].position() : Vec3{});
    const PlaneFrame frame = PlaneFrame::from_ring(positions);
    if (!(length_squared(frame.normal) > 0.5f)) return refuse("face is degenerate (no usable plane)");
    result.frame = frame;

    // The pattern plane: rotated and moved so the pattern's origin is at (0, 0).
    const float theta = spec.rotation * 3.1415927f / 180.0f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    std::vector<Vec2> local;
    local.reserve(positions.size());
    for (const Vec3& p : positions) local.push_back(frame.to_local(p));
    Vec2 o = spec.origin;
    if (spec.centre_origin) {
        const Bounds2d b = bounds_2d(local);
        o = {(b.min_x + b.max_x) / 2.0f, (b.min_y + b.max_y) / 2.0f};
    }
    std::vector<Vec2> polygon;
    polygon.reserve(local.size());
    for (const Vec2& q : local) {
        const float du = q.x - o.x;
        const float dv = q.y - o.y;
        polygon.push_back({du * c + dv * s, dv * c - du * s});
    }
    const float A = signed_area_2d(polygon);
    result.face_area = std::fabs(A);
    if (std::fabs(A) <= 1e-9f) return refuse("face has no area");
    if (A < 0.0f) std::reverse(polygon.begin(), polygon.end());
    const std::vector<TriangleIndices> tris = triangulate_with_holes(polygon, {});
    if (tris.empty()) return refuse("face could not be triangulated");
    std::vector<Triangle> triangles;
    triangles.reserve(tris.size());
    for (const TriangleIndices& t : tris) {
        Triangle tri{{polygon[t.a], polygon[t.b], polygon[t.c]}, {}};
        tri.box = bounds_2d(tri.points);
        triangles.push_back(std::move(tri));
    }
    const Bounds2d FB = bounds_2d(polygon);

    const TileLattice lattice = build_tile_lattice(spec);
    const Vec2 a = lattice.a;
    const Vec2 b = lattice.b;
    const float det = a.x * b.y - a.y * b.x;
    if (std::fabs(det) < 1e-12f) return refuse("degenerate pattern lattice");
    Bounds2d PB;
    for (const auto* list : {&lattice.even, &lattice.odd}) {
        for (const auto& prototile : *list) {
            const Bounds2d pb = bounds_2d(prototile);
            PB.min_x = std::min(PB.min_x, pb.min_x);
            PB.min_y = std::min(PB.min_y, pb.min_y);
            PB.max_x = std::max(PB.max_x, pb.max_x);
            PB.max_y = std::max(PB.max_y, pb.max_y);
        }
    }
    if (lattice.even.empty() && lattice.odd.empty()) return refuse("pattern has no cells");
    const Vec2 corners[4] = {{FB.min_x - PB.max_x, FB.min_y - PB.max_y},
                             {FB.max_x - PB.min_x, FB.min_y - PB.max_y},
                             {FB.max_x - PB.min_x, FB.max_y - PB.min_y},
                             {FB.min_x - PB.max_x, FB.max_y - PB.min_y}};
    float u_min = 1e30f, u_max = -1e30f, v_min = 1e30f, v_max = -1e30f;
    for (const Vec2& p : corners) {
        const float u = (p.x * b.y - p.y * b.x) / det;
        const float v = (p.y * a.x - p.x * a.y) / det;
        u_min = std::min(u_min, u);
        u_max = std::max(u_max, u);
        v_min = std::min(v_min, v);
        v_max = std::max(v_max, v);
    }
    // The range is counted in double and bounded before it becomes 32-bit indices: tiny tiles
    // on a large face would otherwise overflow the conversion.
    const bool wood = spec.pattern == kTileWood;
    const double j_first = std::floor(double(u_min)) - (wood ? 1.0 : 0.0);
    const double j_last = std::ceil(double(u_max)) + (wood ? 1.0 : 0.0);
    const double i_first = std::floor(double(v_min));
    const double i_last = std::ceil(double(v_max));
    const double cells = (j_last - j_first + 1.0) * (i_last - i_first + 1.0);
    if (!(cells > 0.0 && cells <= kTileCellBudget))
        return refuse("tile is too small for this face (cell budget exceeded)");
    // Every prototile of every cell may become a record: bound them before any is made (the
    // hopscotch4 pattern at the cell budget would hold 8.4 million records, about 4 GB).
    const double per_cell = static_cast<double>(std::max(lattice.even.size(), lattice.odd.size()));
    if (cells * per_cell > kTileRecordBudget)
        return refuse("the layout would need more than 4000000 tiles");
    const auto j0 = static_cast<std::int32_t>(j_first);
    const auto j1 = static_cast<std::int32_t>(j_last);
    const auto i0 = static_cast<std::int32_t>(i_first);
    const auto i1 = static_cast<std::int32_t>(i_last);

    const Face& source = mesh.faces()[face];
    const auto m0 = static_cast<std::uint32_t>(source.material);
    const bool flipped = dot(source.normal, frame.normal) < 0.0f;
    const Vec3 lift = (flipped ? -frame.normal : frame.normal) * spec.relief;

    const auto emit = [&](const std::vector<Vec2>& tile, std::uint32_t material, float area,
                          bool trimmed, std::int32_t j, std::int32_t i, std::uint32_t k) {
        TileRecord record;
        record.points.reserve(tile.size());
        for (const Vec2& p : tile) {
            const Vec2 plane{p.x * c - p.y * s + o.x, p.y * c + p.x * s + o.y};
            record.points.push_back(frame.to_world(plane) + lift);
        }
        if (flipped) std::reverse(record.points.begin(), record.points.end());
        record.material = material;
        record.area = area;
        record.trimmed = trimmed;
        record.j = j;
        record.i = i;
        record.k = k;
        result.covered += area;
        if (trimmed) {
            ++result.trimmed;
        } else {
            ++result.whole;
        }
        result.tiles.push_back(std::move(record));
    };

    TriangleGrid grid(triangles, FB);
    std::vector<std::uint32_t> near;
    std::vector<std::vector<Vec2>> pieces;
    std::vector<std::vector<Vec2>> collected;
    const bool has_split = !lattice.split.empty();
    const float half_joint = J * 0.5f;
    for (std::int32_t i = i0; i <= i1; ++i) {
        const float shift = wood ? wood_row_shift(spec.seed, i, L) : 0.0f;
        for (std::int32_t j = j0; j <= j1; ++j) {
            std::vector<std::vector<Vec2>> irregular;
            Vec2 offset{0.0f, 0.0f};
            const std::vector<std::vector<Vec2>>* list = nullptr;
            if (spec.pattern == kTileIrregular) {
                irregular.push_back(irregular_cell(spec.seed, j, i, L));
                list = &irregular;
            } else {
                const float fj = static_cast<float>(j);
                const float fi = static_cast<float>(i);
                offset = {fj * a.x + fi * b.x + shift, fj * a.y + fi * b.y};
                list = (lattice.alternate && ((i + j) % 2 != 0)) ? &lattice.odd : &lattice.even;
            }
            for (std::size_t k = 0; k < list->size(); ++k) {
                std::vector<Vec2> T = (*list)[k];
                for (Vec2& p : T) {
                    p.x += offset.x;
                    p.y += offset.y;
                }
                pieces.clear();
                if (!has_split) {
                    T = clean_tile_ring(inset_convex_polygon(T, half_joint));
                    pieces.push_back(T);
                } else {
                    T = inset_polygon_mitre(T, half_joint);
                    for (const auto& indices : lattice.split) {
                        std::vector<Vec2> piece;
                        for (std::int32_t index : indices)
                            if (index >= 0 && static_cast<std::size_t>(index) < T.size())
                                piece.push_back(T[static_cast<std::size_t>(index)]);
                        pieces.push_back(std::move(piece));
                    }
                }
                if (T.size() < 3) continue;
                const Bounds2d tb = bounds_2d(T);
                if (boxes_miss(tb, FB)) continue;
                const float area_t = abs_area(T);
                if (area_t <= 1e-9f) continue;
                collected.clear();
                float sum = 0.0f;
                grid.query(tb, near);
                for (std::uint32_t t : near) {
                    for (const auto& piece : pieces) {
                        if (clearly_outside_convex(piece, triangles[t].points)) continue;
                        std::vector<Vec2> C =
                            clean_tile_ring(clip_polygon_to_convex(piece, triangles[t].points));
                        if (C.size() < 3) continue;
                        const float area_c = abs_area(C);
                        if (!(area_c > 1e-9f)) continue;
                        sum += area_c;
                        collected.push_back(std::move(C));
                    }
                }
                if (sum <= 1e-9f) continue;
                std::uint32_t material = m0;
                if (!spec.materials.empty())
                    material = spec.materials[tile_material_index(
                        spec.seed, j, i, static_cast<std::uint32_t>(k), spec.materials.size())];
                if (sum >= area_t * 0.9999f) {
                    emit(T, material, area_t, false, j, i, static_cast<std::uint32_t>(k));
                } else {
                    for (const auto& piece : collected)
                        emit(piece, material, abs_area(piece), true, j, i,
                             static_cast<std::uint32_t>(k));
                }
            }
        }
    }
    result.ok = true;
    return result;
}

std::vector<std::uint32_t> tile_face(Mesh& mesh, std::uint32_t face, const TileSpec& spec,
                                     TileLayoutResult* out) {
    TileLayoutResult result = layout_tiles(mesh, face, spec);
    std::vector<std::uint32_t> ids;
    if (result.ok) {
        const std::int32_t layer = mesh.faces()[face].layer;
        std::vector<std::uint32_t> ring;
        for (const TileRecord& record : result.tiles) {
            ring.clear();
            for (const Vec3& p : record.points) ring.push_back(mesh.add_vertex(p));
            const std::optional<std::uint32_t> made = mesh.add_ngon(ring);
            if (!made) continue;
            mesh.set_face_material(*made, static_cast<std::int32_t>(record.material));
            mesh.set_face_layer(*made, layer);
            ids.push_back(*made);
        }
        mesh.touch(kDirtyAll);
    }
    if (out != nullptr) *out = std::move(result);
    return ids;
}

}  // namespace zelkor
