// The tile layout: validation, the pattern plane, the cell range under its budget, and the
// cell loop with insets, clips and emission. A grid over the face's triangles answers which
// triangles a tile's box can meet, in index order, so the result is that of a scan over all.
#include "generators/tile_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/foundation/parallel.h"
#include "core/mesh/bulk_build.h"
#include "core/mesh/mesh.h"
#include "generators/tile_polygon.h"

namespace zelkor {

namespace {

struct Triangle {
    std::vector<Vec2> points;
    Bounds2d box;
};

// Buckets of triangle indices over the face's box, cells about a tile's size. A triangle is
// listed in every cell that it comes within a margin of (rasterised row by row, not by its
// box, so a long diagonal sliver lands only in the cells along it). The margin is far wider
// than float rounding, so a triangle left out of every cell a tile's box covers lies clear of
// the tile, and clipping the tile to it would have given nothing. A query returns every
// listed triangle whose box the query box does not miss, ascending, as a scan in index order
// would meet the ones that matter.
class TriangleGrid {
  public:
    // Per-thread state of the queries (one stamp a query, one mark a triangle).
    struct Scratch {
        std::vector<std::uint32_t> seen;
        std::uint32_t stamp = 0;
    };

    TriangleGrid(const std::vector<Triangle>& triangles, const Bounds2d& face, float cell_hint,
                 bool scan_all)
        : triangles_(triangles), face_(face) {
        const std::size_t n = triangles.size();
        const double w = double(face.max_x) - double(face.min_x);
        const double h = double(face.max_y) - double(face.min_y);
        if (!scan_all && n > 16 && w > 0.0 && h > 0.0 && cell_hint > 0.0f) {
            double nx = std::clamp(std::ceil(w / double(cell_hint)), 1.0, 65536.0);
            double ny = std::clamp(std::ceil(h / double(cell_hint)), 1.0, 65536.0);
            constexpr double kCap = double(1u << 20);
            if (nx * ny > kCap) {
                const double shrink = std::sqrt(kCap / (nx * ny));
                nx = std::max(1.0, std::floor(nx * shrink));
                ny = std::max(1.0, std::floor(ny * shrink));
            }
            side_x_ = static_cast<std::int32_t>(nx);
            side_y_ = static_cast<std::int32_t>(ny);
        }
        cell_w_ = w > 0.0 ? static_cast<float>(w / side_x_) : 1.0f;
        cell_h_ = h > 0.0 ? static_cast<float>(h / side_y_) : 1.0f;
        if (side_x_ == 1 && side_y_ == 1) return;  // queries scan every triangle
        float scale = 1.0f;
        for (float v : {face.min_x, face.min_y, face.max_x, face.max_y})
            scale = std::max(scale, std::fabs(v));
        margin_ = 4e-5 * double(scale);
        const std::size_t cells = static_cast<std::size_t>(side_x_) * side_y_;
        offsets_.assign(cells + 1, 0);
        for (std::size_t t = 0; t < n; ++t)
            rasterise(triangles[t].points, [&](std::size_t cell) { ++offsets_[cell + 1]; });
        for (std::size_t k = 0; k < cells; ++k) offsets_[k + 1] += offsets_[k];
        items_.resize(offsets_[cells]);
        std::vector<std::uint64_t> fill(offsets_.begin(), offsets_.end() - 1);
        for (std::size_t t = 0; t < n; ++t)
            rasterise(triangles[t].points, [&](std::size_t cell) {
                items_[fill[cell]++] = static_cast<std::uint32_t>(t);
            });
    }

    // The listed triangles whose boxes do not miss `box`, ascending, into `out`.
    void query(const Bounds2d& box, Scratch& scratch, std::vector<std::uint32_t>& out) const {
        out.clear();
        if (side_x_ == 1 && side_y_ == 1) {
            for (std::size_t t = 0; t < triangles_.size(); ++t)
                if (!boxes_miss(triangles_[t].box, box)) out.push_back(static_cast<std::uint32_t>(t));
            return;
        }
        if (scratch.seen.size() != triangles_.size()) {
            scratch.seen.assign(triangles_.size(), 0);
            scratch.stamp = 0;
        }
        const auto [x0, x1] = span(box.min_x, box.max_x, face_.min_x, cell_w_, side_x_);
        const auto [y0, y1] = span(box.min_y, box.max_y, face_.min_y, cell_h_, side_y_);
        const std::uint32_t stamp = ++scratch.stamp;
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                const std::size_t cell = index(x, y);
                for (std::uint64_t k = offsets_[cell]; k < offsets_[cell + 1]; ++k) {
                    const std::uint32_t t = items_[k];
                    if (scratch.seen[t] == stamp) continue;
                    scratch.seen[t] = stamp;
                    if (!boxes_miss(triangles_[t].box, box)) out.push_back(t);
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

  private:
    // Cells covering [lo, hi] along one axis, clamped to the grid (a box outside the face's
    // box still lands on the border cells, which hold every triangle that reaches there).
    static std::pair<std::int32_t, std::int32_t> span(double lo, double hi, double origin,
                                                      double cell, std::int32_t count) {
        const auto clamp_cell = [&](double v) {
            const double c = std::floor((v - origin) / cell);
            if (!(c >= 0.0)) return 0;
            if (c >= static_cast<double>(count - 1)) return count - 1;
            return static_cast<std::int32_t>(c);
        };
        return {clamp_cell(lo), clamp_cell(hi)};
    }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(side_x_) +
               static_cast<std::size_t>(x);
    }

    // Calls add(cell) once for every cell the triangle comes within the margin of: row by
    // row, the triangle's x extent over the row's band widened by the margin.
    template <class Add>
    void rasterise(const std::vector<Vec2>& p, Add&& add) const {
        double min_y = 1e300, max_y = -1e300;
        for (const Vec2& q : p) {
            min_y = std::min(min_y, double(q.y));
            max_y = std::max(max_y, double(q.y));
        }
        const auto [y0, y1] = span(min_y - margin_, max_y + margin_, face_.min_y, cell_h_, side_y_);
        for (std::int32_t y = y0; y <= y1; ++y) {
            // The band of this row, open to the outside on the border rows (span clamps).
            double lo = double(face_.min_y) + double(y) * double(cell_h_) - margin_;
            double hi = double(face_.min_y) + double(y + 1) * double(cell_h_) + margin_;
            if (y == 0) lo = -1e300;
            if (y == side_y_ - 1) hi = 1e300;
            double min_x = 1e300, max_x = -1e300;
            for (std::size_t e = 0; e < p.size(); ++e) {
                const Vec2 a = p[e];
                const Vec2 b = p[(e + 1) % p.size()];
                const double ay = a.y, by = b.y, ax = a.x, bx = b.x;
                if (std::max(ay, by) < lo || std::min(ay, by) > hi) continue;
                if (ay == by) {
                    min_x = std::min({min_x, ax, bx});
                    max_x = std::max({max_x, ax, bx});
                    continue;
                }
                // The part of the edge inside the band, by its parameter along the edge.
                double t0 = (lo - ay) / (by - ay);
                double t1 = (hi - ay) / (by - ay);
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::clamp(t0, 0.0, 1.0);
                t1 = std::clamp(t1, 0.0, 1.0);
                for (double t : {t0, t1}) {
                    const double x = ax + (bx - ax) * t;
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                }
            }
            if (min_x > max_x) continue;
            const auto [x0, x1] =
                span(min_x - margin_, max_x + margin_, face_.min_x, cell_w_, side_x_);
            for (std::int32_t x = x0; x <= x1; ++x) add(index(x, y));
        }
    }

    const std::vector<Triangle>& triangles_;
    Bounds2d face_;
    std::int32_t side_x_ = 1;
    std::int32_t side_y_ = 1;
    float cell_w_ = 1.0f;
    float cell_h_ = 1.0f;
    double margin_ = 0.0;
    std::vector<std::uint64_t> offsets_;
    std::vector<std::uint32_t> items_;
};

float abs_area(const std::vector<Vec2>& polygon) {
    return std::fabs(signed_area_2d(polygon));
}

}  // namespace

namespace {

TileLayoutResult lay_out(const Mesh& mesh, std::uint32_t face, const TileSpec& spec,
                         bool scan_all) {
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
    // A tile vastly larger than the face is cut against it at coordinates where a 32-bit
    // float no longer holds the face's own size (a 1e7 m tile on a 3 m face covered 115 %
    // of it): refused rather than laid wrong.
    const float face_side = std::max(FB.max_x - FB.min_x, FB.max_y - FB.min_y);
    if (std::max(L, W) > 1e4f * face_side)
        return refuse("tile is too large for this face (more than 10000 times its size)");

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

    // The prototiles' mean box side: the grid's cells are about one tile wide.
    double side_sum = 0.0;
    std::size_t prototiles = 0;
    for (const auto* list : {&lattice.even, &lattice.odd}) {
        for (const auto& prototile : *list) {
            const Bounds2d pb = bounds_2d(prototile);
            side_sum += std::max(double(pb.max_x) - pb.min_x, double(pb.max_y) - pb.min_y);
            ++prototiles;
        }
    }
    const TriangleGrid grid(triangles, FB, static_cast<float>(side_sum / double(prototiles)),
                            scan_all);

    // Rows are laid in parallel runs, each into its own list; the lists are joined in row order
    // and the covered area summed in emission order, so the result is that of one loop.
    struct RowRun {
        std::vector<TileRecord> tiles;
        std::uint64_t whole = 0;
        std::uint64_t trimmed = 0;
    };
    const std::uint64_t rows = static_cast<std::uint64_t>(std::int64_t{i1} - i0 + 1);
    const std::uint64_t run_rows =
        scan_all ? rows : std::max<std::uint64_t>(1, rows / (8 * parallel_thread_count()));
    std::vector<RowRun> runs(static_cast<std::size_t>((rows + run_rows - 1) / run_rows));
    const bool has_split = !lattice.split.empty();
    const float half_joint = J * 0.5f;
    parallel_chunks(rows, run_rows, [&](std::uint64_t first, std::uint64_t last, std::uint64_t n) {
        RowRun& run = runs[n];
        TriangleGrid::Scratch scratch;
        std::vector<std::uint32_t> near;
        std::vector<std::vector<Vec2>> pieces;
        std::vector<std::vector<Vec2>> collected;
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
            if (trimmed) {
                ++run.trimmed;
            } else {
                ++run.whole;
            }
            run.tiles.push_back(std::move(record));
        };
        for (std::uint64_t row = first; row < last; ++row) {
            const auto i = static_cast<std::int32_t>(std::int64_t{i0} + std::int64_t(row));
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
                    grid.query(tb, scratch, near);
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
    });
    std::size_t total = 0;
    for (const RowRun& run : runs) total += run.tiles.size();
    result.tiles.reserve(total);
    for (RowRun& run : runs) {
        for (TileRecord& record : run.tiles) {
            result.covered += record.area;
            result.tiles.push_back(std::move(record));
        }
        result.whole += run.whole;
        result.trimmed += run.trimmed;
        run = RowRun{};
    }
    result.ok = true;
    return result;
}

}  // namespace

TileLayoutResult layout_tiles(const Mesh& mesh, std::uint32_t face, const TileSpec& spec) {
    return lay_out(mesh, face, spec, false);
}

TileLayoutResult layout_tiles_by_scan(const Mesh& mesh, std::uint32_t face, const TileSpec& spec) {
    return lay_out(mesh, face, spec, true);
}

std::vector<std::uint32_t> tile_face(Mesh& mesh, std::uint32_t face, const TileSpec& spec,
                                     TileLayoutResult* out) {
    TileLayoutResult result = layout_tiles(mesh, face, spec);
    std::vector<std::uint32_t> ids;
    if (result.ok && !result.tiles.empty()) {
        // Every record is a ring of three or more points of its own, which the one-face
        // builder would take whole: the vertices and faces are built in bulk, in parallel,
        // giving the records of adding each ring in turn, its material and the layer set.
        const std::int32_t layer = mesh.faces()[face].layer;
        const std::vector<TileRecord>& tiles = result.tiles;
        const std::uint64_t n = tiles.size();
        std::vector<std::uint64_t> start(n + 1, 0);
        for (std::uint64_t k = 0; k < n; ++k) start[k + 1] = start[k] + tiles[k].points.size();
        constexpr std::uint64_t kChunk = std::uint64_t{1} << 14;
        if (mesh.vertices().size() + start[n] < kNoId) {
            const std::uint32_t first_vertex = append_fresh_vertices(mesh, start[n]);
            Vertex* vertices = mesh.vertices().raw_data() + first_vertex;
            std::vector<RingPart> parts((n + kChunk - 1) / kChunk);
            parallel_chunks(n, kChunk, [&](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
                RingPart& part = parts[c];
                part.ids.reserve(start[b] - start[a]);
                part.sizes.reserve(b - a);
                part.attributes.reserve(b - a);
                for (std::uint64_t k = a; k < b; ++k) {
                    const TileRecord& record = tiles[k];
                    for (std::size_t j = 0; j < record.points.size(); ++j) {
                        Vertex vertex;
                        vertex.set_position(record.points[j]);
                        vertices[start[k] + j] = vertex;
                        part.ids.push_back(static_cast<std::uint32_t>(first_vertex + start[k] + j));
                    }
                    part.sizes.push_back(static_cast<std::uint32_t>(record.points.size()));
                    FaceAttributes attributes;
                    attributes.material = static_cast<std::int32_t>(record.material);
                    attributes.layer = layer;
                    part.attributes.push_back(attributes);
                }
            });
            std::uint32_t first_face = 0;
            if (add_faces_from_ring_parts(mesh, parts, first_face)) {
                ids.resize(n);
                std::iota(ids.begin(), ids.end(), first_face);
            }
        }
    }
    if (result.ok) mesh.touch(kDirtyAll);
    if (out != nullptr) *out = std::move(result);
    return ids;
}

}  // namespace zelkor
