/*
 * Decides in screen space what a box or lasso catches, which point a cursor snaps to, and which
 * parts of a point or segment the model hides. Box and lasso selection share one path: projected
 * vertices are gathered into a pixel box per edge or face, a test object accepts or rejects that
 * box, and chunks of elements run in parallel before their lists are joined in order. Snap
 * candidates are offered one at a time to a caller's state, which keeps the best so far.
 * Visibility casts a ray towards a point and looks for a nearer hit, and segments are sampled that
 * way and cut into visible and hidden runs. While a section plane is active, geometry it takes
 * away neither enlarges a box nor hides a point.
 */
#include "app/selection/screen_hit_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "app/app_state.h"
#include "app/selection/screen_picking.h"
#include "app/selection/vertex_projection.h"
#include "app/view/view_frame.h"
#include "core/edit/close_run.h"
#include "core/foundation/parallel.h"
#include "core/mesh/mesh.h"
#include "core/mesh/ray_queries.h"
#include "tools/select_tool.h"

namespace zelkor {

namespace {

constexpr std::uint64_t kMarqueeChunk = 32768;
// Marks an edge without a usable vertex pair; it has to be tested before the value is split into
// two vertex ids.
constexpr std::uint64_t kNoPair = ~std::uint64_t(0);

// The running pixel box of some projected vertices.
struct IntBox {
    // The limits start inverted, so the first point added sets all four sides. An empty box would
    // pass a window test, which is why face collection checks any before testing.
    std::int32_t x0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t y0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t x1 = std::numeric_limits<std::int32_t>::min();
    std::int32_t y1 = std::numeric_limits<std::int32_t>::min();
    bool any = false;
    void add(const VertexScreenProjection& p, std::uint32_t v) {
        x0 = std::min(x0, p.x[v]);
        y0 = std::min(y0, p.y[v]);
        x1 = std::max(x1, p.x[v]);
        y1 = std::max(y1, p.y[v]);
        any = true;
    }
    void add_pixel(std::int32_t x, std::int32_t y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        any = true;
    }
};

// Accepts any nonzero mark, so it does not tell a cut-away vertex from a shown one; the paths for
// a section use shown() and cut_away() instead. An id beyond the table counts as not projected.
bool projected(const VertexScreenProjection& p, std::uint32_t v) {
    return v < p.visible.size() && p.visible[v];
}
// Projected in front of the eye and not taken away by the section cut.
bool shown(const VertexScreenProjection& p, std::uint32_t v) {
    return v < p.visible.size() && p.visible[v] == 1;
}
bool cut_away(const VertexScreenProjection& p, std::uint32_t v) {
    return v < p.visible.size() && p.visible[v] == kVertexCutAway;
}

// Where the side from the shown vertex A to the cut-away vertex B meets the section plane,
// added to BOX as the pixel it projects to: the part of an element the cut leaves counts in
// a box, the part it takes away does not.
void add_cut_crossing(const Mesh& mesh, const VertexScreenProjection& p, const ViewFrame& frame,
                      std::uint32_t a, std::uint32_t b, IntBox& box) {
    // Reads p.cut without a check, so this may run only when the projection has a section.
    // Distances are measured along the plane's normal, and the cut-away end must have the larger
    // one.
    const Vec3 pa = mesh.vertices()[a].position(), pb = mesh.vertices()[b].position();
    const float da = dot(pa - p.cut->point, p.cut->normal),
                db = dot(pb - p.cut->point, p.cut->normal);
    if (!(db > da)) return;
    // Aims at the point 1e-4 along the normal from the plane. With da = -3 and db = 1, t is 3.0001
    // / 4, about 0.75, so the crossing lies three quarters of the way from a to b. The clamp keeps
    // it on the side when a itself is already past that distance.
    const float t = std::clamp((1e-4f - da) / (db - da), 0.0f, 1.0f);
    int column = 0, row = 0;
    if (frame.project(pa + (pb - pa) * t, column, row)) box.add_pixel(column, row);
}

// Chunk k covers lower element indices than chunk k + 1 and each list is filled in ascending
// order, so joining them in chunk order gives an ascending result without a sort, whichever chunk
// finished first.
std::vector<std::uint32_t> join_chunks(std::vector<std::vector<std::uint32_t>>& lists) {
    std::size_t total = 0;
    for (const auto& l : lists) total += l.size();
    std::vector<std::uint32_t> out;
    out.reserve(total);
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

float pixel_distance(int x, int y, float cx, float cy) {
    const float dx = static_cast<float>(x) - cx;
    const float dy = static_cast<float>(y) - cy;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool marquee_box_caught(const MarqueeRect& r, bool crossing, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1) {
    // Borders count in both modes. For a rectangle with left 10 and right 20, a box from 20 to 30
    // is caught by a crossing test, since it shares column 20, but not by a window test.
    if (crossing) return x1 >= r.left && x0 <= r.right && y1 >= r.top && y0 <= r.bottom;
    return x0 >= r.left && x1 <= r.right && y0 >= r.top && y1 <= r.bottom;
}

namespace {

// The edges and faces of [first, last) as below while a section cuts the view: what the cut
// takes away is no box corner, and a side it crosses counts up to where it meets the plane.
template <class BoxTest>
void collect_cut_edges(const Mesh& mesh, const std::vector<std::uint64_t>& pairs,
                       const VertexScreenProjection& projection, const BoxTest& test,
                       std::vector<std::uint32_t>& list, std::uint64_t first, std::uint64_t last) {
    // Made once per chunk rather than per edge, and used only to project the points where sides
    // meet the plane.
    const ViewFrame frame;
    for (std::uint64_t i = first; i < last; ++i) {
        const auto e = static_cast<std::uint32_t>(i);
        if (!mesh.is_edge_shown(e) || e >= pairs.size() || pairs[e] == kNoPair) continue;
        // One vertex id sits in the low 32 bits and the other in the high 32: a pair of
        // 0x0000000500000002 gives a = 2 and b = 5.
        auto a = static_cast<std::uint32_t>(pairs[e] & 0xFFFFFFFFu);
        auto b = static_cast<std::uint32_t>(pairs[e] >> 32);
        // Puts the shown end first, because add_cut_crossing walks from the shown vertex to the
        // cut-away one and adds nothing when they come the other way round.
        if (shown(projection, b) && cut_away(projection, a)) std::swap(a, b);
        IntBox box;
        if (shown(projection, a) && cut_away(projection, b)) {
            box.add(projection, a);
            add_cut_crossing(mesh, projection, frame, a, b, box);
        } else {
            // Drops the edge if both ends are cut away or either end did not project; there is
            // then no shown end with a cut-away partner to build a box from.
            if (!shown(projection, a) || !shown(projection, b)) continue;
            box.add(projection, a);
            box.add(projection, b);
        }
        if (test(box)) list.push_back(e);
    }
}

template <class BoxTest>
void collect_cut_faces(const Mesh& mesh, const Mesh::FaceRings& rings,
                       const VertexScreenProjection& projection, const BoxTest& test,
                       std::vector<std::uint32_t>& list, std::uint64_t first, std::uint64_t last) {
    const ViewFrame frame;
    for (std::uint64_t i = first; i < last; ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        if (i + 1 >= rings.offsets.size() || !mesh.is_face_visible(f)) continue;
        IntBox box;
        const std::uint32_t begin = rings.offsets[i], end = rings.offsets[i + 1];
        for (std::uint32_t k = begin; k < end; ++k) {
            const std::uint32_t v = rings.vertex_ids[k];
            // The last corner is joined back to the first, so a ring of 4, 7, 9 gives the sides
            // 4-7, 7-9 and 9-4.
            const std::uint32_t w = rings.vertex_ids[k + 1 == end ? begin : k + 1];
            // Only v is added here, as w gets its turn as v on the next step. The two crossing
            // calls below cover a side leaving the kept part and one entering it, so the order of
            // the ring does not matter.
            if (shown(projection, v)) box.add(projection, v);
            if (shown(projection, v) && cut_away(projection, w))
                add_cut_crossing(mesh, projection, frame, v, w, box);
            if (shown(projection, w) && cut_away(projection, v))
                add_cut_crossing(mesh, projection, frame, w, v, box);
        }
        // A face with no shown corner leaves the box in its inverted start state, which a window
        // test would accept, so any has to be checked first.
        if (box.any && test(box)) list.push_back(f);
    }
}

// The edges of [first, last) whose box (both ends projected) TEST accepts, into out[chunk].
template <class BoxTest>
void collect_edges(const Mesh& mesh, const std::vector<std::uint64_t>& pairs,
                   const VertexScreenProjection& projection, const BoxTest& test,
                   std::vector<std::vector<std::uint32_t>>& out, std::uint64_t first,
                   std::uint64_t last, std::uint64_t chunk) {
    // A chunk writes to its own list alone, so chunks need no lock. The outer vector must already
    // hold an entry for this chunk and must not be resized while they run.
    std::vector<std::uint32_t>& list = out[chunk];
    if (projection.cut) return collect_cut_edges(mesh, pairs, projection, test, list, first, last);
    for (std::uint64_t i = first; i < last; ++i) {
        const auto e = static_cast<std::uint32_t>(i);
        if (!mesh.is_edge_shown(e) || e >= pairs.size() || pairs[e] == kNoPair) continue;
        const auto a = static_cast<std::uint32_t>(pairs[e] & 0xFFFFFFFFu);
        const auto b = static_cast<std::uint32_t>(pairs[e] >> 32);
        // An edge needs both ends projected, unlike a face, which is boxed from whichever corners
        // did project.
        if (!projected(projection, a) || !projected(projection, b)) continue;
        IntBox box;
        box.add(projection, a);
        box.add(projection, b);
        if (test(box)) list.push_back(e);
    }
}

// The visible faces of [first, last) whose box of projected ring vertices TEST accepts.
template <class BoxTest>
void collect_faces(const Mesh& mesh, const Mesh::FaceRings& rings,
                   const VertexScreenProjection& projection, const BoxTest& test,
                   std::vector<std::vector<std::uint32_t>>& out, std::uint64_t first,
                   std::uint64_t last, std::uint64_t chunk) {
    std::vector<std::uint32_t>& list = out[chunk];
    if (projection.cut) return collect_cut_faces(mesh, rings, projection, test, list, first, last);
    for (std::uint64_t i = first; i < last; ++i) {
        const auto f = static_cast<std::uint32_t>(i);
        // Face i spans offsets[i] up to offsets[i + 1], so the entry after it must exist before
        // the ring can be read.
        if (i + 1 >= rings.offsets.size() || !mesh.is_face_visible(f)) continue;
        IntBox box;
        for (std::uint32_t k = rings.offsets[i]; k < rings.offsets[i + 1]; ++k)
            if (projected(projection, rings.vertex_ids[k]))
                box.add(projection, rings.vertex_ids[k]);
        if (box.any && test(box)) list.push_back(f);
    }
}

template <class BoxTest>
std::vector<std::uint32_t> select_edges(Mesh& mesh, const VertexScreenProjection& projection, const BoxTest& test) {
    const std::uint64_t n = mesh.edges().size();
    // Fetched once before the chunks start and held here, so the table they read by reference
    // stays alive until all of them are done.
    const std::shared_ptr<std::vector<std::uint64_t>> pairs = mesh.edge_vertex_pairs();
    if (n == 0 || !pairs) return {};
    // Rounds up so that a partly filled last chunk gets a list too: 32768 edges need one list,
    // 32769 need two.
    std::vector<std::vector<std::uint32_t>> lists((n + kMarqueeChunk - 1) / kMarqueeChunk);
    parallel_chunks(n, kMarqueeChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        collect_edges(mesh, *pairs, projection, test, lists, first, last, k);
    });
    return join_chunks(lists);
}

template <class BoxTest>
std::vector<std::uint32_t> select_faces(Mesh& mesh, const VertexScreenProjection& projection, const BoxTest& test) {
    const std::uint64_t n = mesh.faces().size();
    const std::shared_ptr<Mesh::FaceRings> rings = mesh.face_rings();
    // Returning early for an empty mesh also avoids starting parallel work with no chunk lists to
    // write to.
    if (n == 0 || !rings) return {};
    std::vector<std::vector<std::uint32_t>> lists((n + kMarqueeChunk - 1) / kMarqueeChunk);
    parallel_chunks(n, kMarqueeChunk, [&](std::uint64_t first, std::uint64_t last, std::uint64_t k) {
        collect_faces(mesh, *rings, projection, test, lists, first, last, k);
    });
    return join_chunks(lists);
}

// The lasso's test of a box (lasso_box_test) answered from two indexes of the lasso's sides
// when the lasso is long, with the same answer side for side: whether a side touches the box
// looks only at the sides bucketed in the grid cells the box overlaps (no other side's box
// can meet it), and whether a corner (whole pixels) lies inside counts, by parity, the side
// crossings of the corner's pixel row that lie right of it, each worked by the same float
// expression as the plain test. A lasso whose indexes would pass a fixed size is tested side
// by side, as are short ones.
class LassoIndex {
  public:
    // Keeps a reference to the points, so they must outlive the index. Each early return leaves
    // ok() false, and the caller must then use the plain test, because touches() and contains()
    // rely on tables that were not built.
    LassoIndex(const std::vector<Vec2>& lasso, const MarqueeRect& bounds) : lasso_(lasso) {
        if (lasso.size() < kMinSides) return;
        // The negated comparisons also turn away NaN. The limit of 1e9 keeps the later casts of
        // floored and ceiled coordinates inside the 32-bit range.
        for (const Vec2& p : lasso)
            if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate)) return;
        // Widened to 64 bits before subtracting, since bounds at opposite ends of the 32-bit range
        // would overflow. Past this check the plain 32-bit differences in build_rows and
        // build_cells cannot overflow.
        if (std::int64_t{bounds.right} - bounds.left > kMaxSpan ||
            std::int64_t{bounds.bottom} - bounds.top > kMaxSpan)
            return;
        // Rows are built first, and cells are skipped if the rows grew past the limit; ok() needs
        // both.
        ok_ = build_rows(bounds) && build_cells(bounds);
    }
    bool ok() const { return ok_; }

    // Call only while ok() is true. A side listed in several cells may be tested more than once,
    // which costs time but cannot change the answer, since the first contact ends the search.
    bool touches(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
        const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
        const std::int64_t c0 = cell_x(x0), c1 = cell_x(x1), r0 = cell_y(y0), r1 = cell_y(y1);
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c) {
                const std::size_t cell = static_cast<std::size_t>(r * cols_ + c);
                for (std::uint32_t k = cell_offsets_[cell]; k < cell_offsets_[cell + 1]; ++k) {
                    const std::size_t i = cell_sides_[k];
                    // Side i runs from point i - 1 to point i, and side 0 closes the loop: with
                    // 100 points it joins point 99 to point 0.
                    if (lasso_side_meets_box(lasso_[i == 0 ? lasso_.size() - 1 : i - 1], lasso_[i],
                                             fx0, fy0, fx1, fy1))
                        return true;
                }
            }
        return false;
    }

    bool contains(std::int32_t x, std::int32_t y) const {
        // Rows outside the table lie above or below the lasso's bounds, where no side can cross,
        // so the corner is outside. The table has one more offset than rows, hence the minus one.
        if (std::int64_t{y} < row0_ ||
            std::int64_t{y} >= row0_ + static_cast<std::int64_t>(row_offsets_.size()) - 1)
            return false;
        const std::size_t row = static_cast<std::size_t>(y - row0_);
        const auto first = row_x_.begin() + row_offsets_[row],
                   last = row_x_.begin() + row_offsets_[row + 1];
        // The row's crossings are sorted, so a binary search counts those strictly right of x.
        // With crossings at 10, 40, 60 and 90, x = 70 has one to its right and is inside, while x
        // = 50 has two and is outside.
        return (last - std::upper_bound(first, last, static_cast<float>(x))) % 2 == 1;
    }

  private:
    static constexpr std::size_t kMinSides = 64;
    static constexpr float kMaxCoordinate = 1e9f;
    static constexpr std::int64_t kMaxSpan = 8192;
    // Caps each index at 16,777,216 entries, which bounds its memory and also keeps the running
    // offsets within 32 bits.
    static constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 24;
    static constexpr std::int32_t kCell = 16;

    std::int64_t cell_x(std::int32_t x) const {
        // The clamp sends coordinates outside the bounds to the border cells, so a box reaching
        // past the lasso still reads valid cells. With left_ = 100, x = 131 falls in column 1 and
        // x = 90 in column 0.
        return std::clamp<std::int64_t>((std::int64_t{x} - left_) / kCell, 0, cols_ - 1);
    }
    std::int64_t cell_y(std::int32_t y) const {
        return std::clamp<std::int64_t>((std::int64_t{y} - top_) / kCell, 0, rows_ - 1);
    }

    // Side i joins A = lasso[i] and B = the point before it, as the plain test's parity loop
    // takes them; the whole pixel rows Y it crosses are those with (Y < A.y) != (Y < B.y).
    template <class Visit>
    void for_each_crossing(const MarqueeRect& bounds, Visit&& visit) const {
        const std::size_t n = lasso_.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec2 ai = lasso_[i], aj = lasso_[j];
            const float lo = std::min(ai.y, aj.y), hi = std::max(ai.y, aj.y);
            // Rows run from ceil(lo) to ceil(hi) - 1, so the upper end is left out and a shared
            // corner is not counted twice: a side from y = 2.3 to 5 crosses rows 3 and 4, and a
            // level side crosses none. Limiting them to the bounds keeps row indices inside the
            // table.
            const std::int64_t first =
                std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(lo)), bounds.top);
            const std::int64_t last =
                std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(hi)) - 1, bounds.bottom);
            for (std::int64_t y = first; y <= last; ++y) {
                const float py = static_cast<float>(y);
                // Applies the parity rule itself to the row as a float, so rounding in the range
                // above cannot admit a row that the rule would refuse.
                if ((py < ai.y) == (py < aj.y)) continue;
                visit(y, ring_side_crossing_x(ai, aj, py));
            }
        }
    }

    // Works in two passes: the first counts the crossings per row, the second places them in one
    // flat array. Both passes must visit the same crossings, or the second would write into a
    // neighbouring row's slots.
    bool build_rows(const MarqueeRect& bounds) {
        row0_ = bounds.top;
        const std::size_t rows = static_cast<std::size_t>(bounds.bottom - bounds.top) + 1;
        std::vector<std::uint64_t> counts(rows + 1, 0);
        std::uint64_t total = 0;
        for_each_crossing(bounds, [&](std::int64_t y, float) {
            ++counts[static_cast<std::size_t>(y - row0_) + 1];
            ++total;
        });
        // Checked before the flat array is allocated, so an oversized lasso costs only the
        // counting pass.
        if (total > kMaxEntries) return false;
        row_offsets_.assign(rows + 1, 0);
        // Running sums turn counts into start positions: rows holding 2, 0 and 3 crossings give
        // offsets 0, 2, 2, 5, and an empty row has equal start and end.
        for (std::size_t r = 0; r < rows; ++r)
            row_offsets_[r + 1] = static_cast<std::uint32_t>(row_offsets_[r] + counts[r + 1]);
        row_x_.assign(total, 0.0f);
        // A separate copy serves as the write cursors, because row_offsets_ must keep the starts
        // for later lookups.
        std::vector<std::uint32_t> fill(row_offsets_.begin(), row_offsets_.end() - 1);
        for_each_crossing(bounds, [&](std::int64_t y, float x) {
            row_x_[fill[static_cast<std::size_t>(y - row0_)]++] = x;
        });
        // contains() searches each row by bisection, which needs its crossings in ascending order.
        for (std::size_t r = 0; r < rows; ++r)
            std::sort(row_x_.begin() + row_offsets_[r], row_x_.begin() + row_offsets_[r + 1]);
        return true;
    }

    bool build_cells(const MarqueeRect& bounds) {
        // These four fields must be set before cell_range runs, as cell_x and cell_y read them.
        // Bounds 100 pixels wide give 100 / 16 + 1 = 7 columns, so the right border at offset 100
        // falls in the last one, column 6.
        left_ = bounds.left;
        top_ = bounds.top;
        cols_ = (bounds.right - bounds.left) / kCell + 1;
        rows_ = (bounds.bottom - bounds.top) / kCell + 1;
        // Takes every cell under the side's bounding box rather than just those the line passes
        // through. That lists some sides needlessly but misses none, and rounding outwards keeps
        // fractional ends covered.
        const auto cell_range = [&](std::size_t i, std::int64_t& c0, std::int64_t& c1,
                                    std::int64_t& r0, std::int64_t& r1) {
            const Vec2 a = lasso_[i == 0 ? lasso_.size() - 1 : i - 1], b = lasso_[i];
            c0 = cell_x(static_cast<std::int32_t>(std::floor(std::min(a.x, b.x))));
            c1 = cell_x(static_cast<std::int32_t>(std::ceil(std::max(a.x, b.x))));
            r0 = cell_y(static_cast<std::int32_t>(std::floor(std::min(a.y, b.y))));
            r1 = cell_y(static_cast<std::int32_t>(std::ceil(std::max(a.y, b.y))));
        };
        const std::size_t cells = static_cast<std::size_t>(cols_ * rows_);
        std::vector<std::uint64_t> counts(cells + 1, 0);
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < lasso_.size(); ++i) {
            std::int64_t c0, c1, r0, r1;
            cell_range(i, c0, c1, r0, r1);
            for (std::int64_t r = r0; r <= r1; ++r)
                for (std::int64_t c = c0; c <= c1; ++c)
                    ++counts[static_cast<std::size_t>(r * cols_ + c) + 1];
            total += static_cast<std::uint64_t>((c1 - c0 + 1) * (r1 - r0 + 1));
            // Tested inside the loop so that a lasso with many long diagonal sides stops early
            // instead of being counted to the end.
            if (total > kMaxEntries) return false;
        }
        cell_offsets_.assign(cells + 1, 0);
        for (std::size_t k = 0; k < cells; ++k)
            cell_offsets_[k + 1] = static_cast<std::uint32_t>(cell_offsets_[k] + counts[k + 1]);
        cell_sides_.assign(total, 0);
        std::vector<std::uint32_t> fill(cell_offsets_.begin(), cell_offsets_.end() - 1);
        // Repeats the same cell ranges as the counting loop, so each cell receives exactly the
        // number of sides its slots were sized for.
        for (std::size_t i = 0; i < lasso_.size(); ++i) {
            std::int64_t c0, c1, r0, r1;
            cell_range(i, c0, c1, r0, r1);
            for (std::int64_t r = r0; r <= r1; ++r)
                for (std::int64_t c = c0; c <= c1; ++c)
                    cell_sides_[fill[static_cast<std::size_t>(r * cols_ + c)]++] =
                        static_cast<std::uint32_t>(i);
        }
        return true;
    }

    // A reference, not a copy: the point list must stay alive and unchanged as long as the index
    // is in use.
    const std::vector<Vec2>& lasso_;
    bool ok_ = false;
    std::int64_t row0_ = 0;
    std::vector<std::uint32_t> row_offsets_;
    std::vector<float> row_x_;
    std::int32_t left_ = 0, top_ = 0;
    std::int64_t cols_ = 1, rows_ = 1;
    std::vector<std::uint32_t> cell_offsets_;
    std::vector<std::uint32_t> cell_sides_;
};

// The lasso's test of a box, after the cheap test against the lasso's own bounds (a box
// the lasso's bounds do not catch cannot be caught by the lasso either).
struct LassoBoxTest {
    const std::vector<Vec2>& lasso;
    MarqueeRect bounds;
    bool crossing;
    LassoIndex index;
    // The index refers to the caller's points rather than to a member of this object, so the test
    // can be handed on by value without leaving the index dangling.
    LassoBoxTest(const std::vector<Vec2>& points, MarqueeRect box, bool cross)
        : lasso(points), bounds(box), crossing(cross), index(points, box) {}
    bool operator()(const IntBox& b) const {
        // Most useful for large meshes, where boxes far from the gesture are dropped here by four
        // comparisons before any side is looked at.
        if (!marquee_box_caught(bounds, crossing, b.x0, b.y0, b.x1, b.y1)) return false;
        if (!index.ok())
            return lasso_box_test(crossing, lasso, static_cast<float>(b.x0),
                                  static_cast<float>(b.y0), static_cast<float>(b.x1),
                                  static_cast<float>(b.y1));
        // A side touching the box settles both modes at once: a crossing test has its contact, and
        // a window test fails because the outline runs through or along the box.
        const bool contact = index.touches(b.x0, b.y0, b.x1, b.y1);
        if (crossing && contact) return true;
        if (!crossing && contact) return false;
        int inside = 0;
        inside += index.contains(b.x0, b.y0) ? 1 : 0;
        inside += index.contains(b.x1, b.y0) ? 1 : 0;
        inside += index.contains(b.x1, b.y1) ? 1 : 0;
        inside += index.contains(b.x0, b.y1) ? 1 : 0;
        // Without contact the corners decide. One inside is enough for a crossing test, while a
        // window test wants all four.
        return crossing ? inside > 0 : inside == 4;
    }
};

LassoBoxTest make_lasso_test(const std::vector<Vec2>& lasso, bool crossing) {
    // Pixel boxes are whole pixels: the bounds widen to whole pixels outwards.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (const Vec2& p : lasso) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // The limits are the largest floats that still fit a signed 32-bit integer, since 2147483647
    // itself would round up to 2147483648 and make the cast undefined.
    const auto whole = [](float v) {
        return static_cast<std::int32_t>(std::clamp(v, -2147483520.0f, 2147483520.0f));
    };
    return {lasso, {whole(std::floor(x0)), whole(std::floor(y0)), whole(std::ceil(x1)), whole(std::ceil(y1))}, crossing};
}

}  // namespace

// Handles one range for a caller that splits the work itself. It appends to out[chunk], so out
// must be sized beforehand and that list should start empty.
void edge_marquee_chunk(const Mesh& mesh, const std::vector<std::uint64_t>& pairs,
                        const VertexScreenProjection& projection, const MarqueeRect& rect, bool crossing,
                        std::vector<std::vector<std::uint32_t>>& out, std::uint64_t first, std::uint64_t last,
                        std::uint64_t chunk) {
    collect_edges(
        mesh, pairs, projection,
        [&](const IntBox& b) { return marquee_box_caught(rect, crossing, b.x0, b.y0, b.x1, b.y1); }, out, first, last,
        chunk);
}

void face_marquee_chunk(const Mesh& mesh, const Mesh::FaceRings& rings, const VertexScreenProjection& projection,
                        const MarqueeRect& rect, bool crossing, std::vector<std::vector<std::uint32_t>>& out,
                        std::uint64_t first, std::uint64_t last, std::uint64_t chunk) {
    collect_faces(
        mesh, rings, projection,
        [&](const IntBox& b) { return marquee_box_caught(rect, crossing, b.x0, b.y0, b.x1, b.y1); }, out, first, last,
        chunk);
}

std::vector<std::uint32_t> marquee_select_edges(Mesh& mesh, const VertexScreenProjection& projection,
                                                const MarqueeRect& rect, bool crossing) {
    return select_edges(mesh, projection,
                        [&](const IntBox& b) { return marquee_box_caught(rect, crossing, b.x0, b.y0, b.x1, b.y1); });
}

std::vector<std::uint32_t> marquee_select_faces(Mesh& mesh, const VertexScreenProjection& projection,
                                                const MarqueeRect& rect, bool crossing) {
    return select_faces(mesh, projection,
                        [&](const IntBox& b) { return marquee_box_caught(rect, crossing, b.x0, b.y0, b.x1, b.y1); });
}

std::vector<std::uint32_t> lasso_select_faces(Mesh& mesh, const VertexScreenProjection& projection,
                                              const std::vector<Vec2>& lasso, bool crossing) {
    if (lasso.size() < 3) return {};
    // The lasso index is built once here, before the chunks start; after that they share it and
    // only read it, through const methods.
    return select_faces(mesh, projection, make_lasso_test(lasso, crossing));
}

// Takes the ends by value, so the clipping moves copies and the caller's segment stays as it was.
bool segment_meets_rect(Vec2 a, Vec2 b, float left, float right, float top, float bottom) {
    return clip_segment_to_rect(a, b, left, right, top, bottom);
}

// Liang-Barsky clipping: t0 and t1 bound the part of the segment inside the borders tried so far.
// From (0, 5) to (20, 5) against left 5, right 15, top 0, bottom 10, the left border gives t0 =
// 0.25 and the right one t1 = 0.75, so the ends become (5, 5) and (15, 5). On false, a and b are
// unchanged.
bool clip_segment_to_rect(Vec2& a, Vec2& b, float left, float right, float top, float bottom) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this border, so there is no crossing to compute and
        // dividing would be by zero; it is either wholly outside or not limited by this border.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the segment is entering past this border and can only raise t0; a
        // positive one means it is leaving and can only lower t1.
        if (p[i] < 0.0f) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    if (!(t0 <= t1)) return false;
    // Both new ends are worked out from the original start, which the next line overwrites.
    const Vec2 start = a;
    a = {start.x + t0 * dx, start.y + t0 * dy};
    b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

void offer_vertex_snap(Vec3 point, const ViewFrame& frame, VertexSnapState& s) {
    const float d = length(point - frame.eye);
    // Skips points clearly deeper than the limit, with some slack for rounding: a limit of 100
    // lets distances up to 102.001 through.
    if (d > s.limit * 1.02f + 0.001f) return;
    int x = 0, y = 0;
    if (!frame.project(point, x, y)) return;
    const float e = pixel_distance(x, y, s.cursor_x, s.cursor_y);
    // Until something is found, the starting value of best acts as the reach in pixels around the
    // cursor, plus this half pixel.
    if (e > s.best + 0.5f) return;
    // Within half a pixel of the best, the point nearer the eye wins.
    if (s.found && e > s.best - 0.5f && d >= s.best_eye_distance) return;
    // Keeps the smallest distance even when a slightly farther point wins by depth, so the band
    // cannot creep. If 3.0 is followed by a nearer-to-eye point at 3.4, best stays 3.0 and a later
    // one at 3.8 is refused.
    s.best = std::min(s.best, e);
    s.best_eye_distance = d;
    s.best_point = point;
    s.found = true;
}

SnapResult guide_hit_to_snap(const GuideScreenHit& hit) {
    SnapResult r;
    r.position = hit.point;
    switch (hit.part) {
    case 0:
        r.kind = 3;
        r.text = "On Guide";
        break;
    case 1:
    case 2:
        r.kind = 1;
        r.text = "Guide";
        break;
    case 3:
        r.kind = 2;
        r.text = "Guide Mid";
        break;
    // An unknown part still carries the hit's position but gets kind 0 and no text of its own.
    default:
        r.kind = 0;
        break;
    }
    return r;
}

const std::array<AxisSnapLine, 3> kAxisSnapLines = {{
    {{1, 0, 0}, "On Red Axis", "From Point (red)"},
    {{0, 1, 0}, "On Green Axis", "From Point (green)"},
    {{0, 0, 1}, "On Blue Axis", "From Point (blue)"},
}};

// Tries the three axis lines through p. The state carries the best distance from call to call, so
// several points can compete, and the strict comparison lets the earlier candidate keep a tie.
void offer_axis_snaps(Vec3 p, SnapKind kind, int label_choice, const ViewFrame& frame, AxisSnapState& s) {
    for (const AxisSnapLine& row : kAxisSnapLines) {
        Vec3 q;
        if (!ray_closest_point_on_line(s.ray, p, row.direction, q)) continue;
        // A closest point that coincides with p shows no direction along the axis, so it is not
        // offered.
        if (length(q - p) <= 1e-4f) continue;
        int x = 0, y = 0;
        if (!frame.project(q, x, y)) continue;
        const float h = pixel_distance(x, y, s.cursor_x, s.cursor_y);
        if (!(h < s.best)) continue;
        s.best = h;
        // Starts from a fresh result so that nothing set by an earlier candidate survives in
        // fields not assigned here.
        s.result = SnapResult{};
        s.result.kind = kind;
        s.result.position = q;
        s.result.text = label_choice == 1 ? row.parallel_label : row.from_point_label;
        s.result.direction = row.direction;
    }
}

bool guide_point_visible(Vec3 point, bool in_context, Vec3 view_dir) {
    AppState& s = app();
    Vec3 p = point;
    if (in_context) {
        // A point given in the open group's coordinates has to be moved to world first, because
        // the eye and the picked scene are in world coordinates.
        const ContextFrame frame = edit_context_frame(s);
        if (!frame.is_identity) p = frame.world.transform_point(p);
    }
    // The scene is picked in world coordinates, so the ray starts at the world view camera's
    // eye even while an override camera works in the open group's coordinates.
    const Camera& view = s.view_camera;
    Ray ray;
    float e = 0.0f;
    if (view.ortho) {
        // In an orthographic view the depth is measured along view_dir, which must be a unit
        // vector in world coordinates, and the ray starts level with the eye, directly in line
        // with the point.
        e = dot(p - view.eye, view_dir);
        ray = {p - view_dir * e, view_dir};
    } else {
        e = length(p - view.eye);
        // A point at the eye has no direction to normalise, so it counts as visible.
        if (!(e > 1e-6f)) return true;
        ray = {view.eye, (p - view.eye) * (1.0f / e)};
    }
    const DocumentFaceHit hit = scene_pick_cache().pick(s.document, ray, s.root_mesh);
    // The slack keeps the surface a point lies on from hiding it: at e = 10 it is 0.011, so only a
    // hit nearer than 9.989 hides the point.
    return !(hit.found && hit.distance < e - (e * 0.001f + 0.001f));
}

bool box_cut_away(const Aabb& box, const CutAwayPlane& cut) {
    // The three bits of i choose max or min per axis: i = 5 gives max x, min y, max z. A single
    // kept corner is enough to keep the box.
    for (int i = 0; i < 8; ++i)
        if (!cut.cuts_away({(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                            (i & 4) ? box.max.z : box.min.z}))
            return false;
    return true;
}

bool face_cut_away(const Mesh& mesh, std::uint32_t face, const CutAwayPlane& cut) {
    std::vector<std::uint32_t> ring;
    mesh.face_vertices_into(face, ring);
    // The empty check is needed because all_of is true for an empty ring. A vertex id out of range
    // counts as kept, so such a face is not reported as cut away.
    return !ring.empty() && std::all_of(ring.begin(), ring.end(), [&](std::uint32_t v) {
        return v < mesh.vertices().size() && cut.cuts_away(mesh.vertices()[v].position());
    });
}

bool edge_cut_away(const Mesh& mesh, std::uint32_t edge, const CutAwayPlane& cut) {
    std::uint32_t a = 0, b = 0;
    // The endpoints are looked up first, and only on success are a and b used as indices; an edge
    // without endpoints is not cut away.
    return mesh.edge_endpoints(edge, a, b) && cut.cuts_away(mesh.vertices()[a].position()) &&
           cut.cuts_away(mesh.vertices()[b].position());
}

bool curve_cut_away(const Curve& curve, const CutAwayPlane& cut) {
    return !curve.points.empty() && std::all_of(curve.points.begin(), curve.points.end(),
                                                [&](Vec3 p) { return cut.cuts_away(p); });
}

bool point_visible_with_section(Vec3 point, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                                const CutAwayPlane* cut) {
    const ViewFrame view;
    // An orthographic view has no single eye point, so the ray starts 1000 units back from the
    // point against the view direction; surfaces farther back than that are not considered.
    const Vec3 reference = view.ortho ? point - view_dir * 1000.0f : view.eye;
    const float e = length(point - reference);
    // Also returns visible when the distance is NaN, as the negated comparison then holds.
    if (!(e >= 1e-6f)) return true;
    const Vec3 dir = (point - reference) * (1.0f / e);
    // At a distance of 100 the tolerance is 0.102, so a surface through the point itself does not
    // hide it.
    const float tolerance = e * 0.001f + 0.002f;
    for (const VisibleMesh& item : meshes) {
        if (!item.mesh) continue;
        // The ray is taken into the mesh's own coordinates. Since the transform may scale, hits
        // are brought back to world below and compared there, not by their local distance.
        const Mat4 inverse = item.world.inverse();
        // The hits build the mesh's lazy spatial index on first use; the geometry is not changed.
        Mesh& mesh = const_cast<Mesh&>(*item.mesh);
        for (const RayHit& hit : mesh.ray_hits(inverse.transform_point(reference), inverse.transform_vector(dir),
                                               1e30f, 1e-4f)) {
            const Vec3 world = item.world.transform_point({hit.x, hit.y, hit.z});
            // Stops at the first hit level with or beyond the point, which relies on the hits
            // coming in order from the ray's start.
            if (!(dot(world - reference, dir) < e - tolerance)) break;
            // A surface removed by the section cannot hide anything, so the search goes on to the
            // hit behind it.
            if (cut && cut->cuts_away(world)) continue;
            return false;
        }
    }
    return true;
}

bool point_visible_from_eye(Vec3 point, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                            const CutAwayPlane& cut) {
    return point_visible_with_section(point, view_dir, meshes, &cut);
}

// One sample per 8 pixels, from 1 to 48: 100 pixels give 12, 400 would give 50 and are held to 48.
// A segment without a screen length is treated as 64 pixels and gets 8.
std::uint32_t visibility_sample_count(bool both_projected, float screen_length) {
    const float length = both_projected ? screen_length : 64.0f;
    const float n = std::trunc(length * 0.125f);
    if (!(n >= 1.0f)) return 1;
    return n >= 48.0f ? 48u : static_cast<std::uint32_t>(n);
}

// Tests the middle of each of n equal pieces and merges neighbours in the same state. With four
// pieces seen, seen, hidden, seen, the runs are 0 to 0.5, 0.5 to 0.75 and 0.75 to 1. The runs are
// appended to out and cover the segment without gaps.
void split_segment_into_runs(Vec3 a, Vec3 b, std::uint32_t n, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                             const CutAwayPlane* cut, std::vector<SectionRun>& out) {
    if (n < 1) n = 1;
    const auto at = [&](float fraction) { return a + (b - a) * fraction; };
    const float count = static_cast<float>(n);
    bool state = point_visible_with_section(at(0.5f / count), view_dir, meshes, cut);
    std::uint32_t start = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
        const bool visible =
            point_visible_with_section(at((static_cast<float>(i) + 0.5f) / count), view_dir, meshes, cut);
        if (visible == state) continue;
        out.push_back({at(static_cast<float>(start) / count), at(static_cast<float>(i) / count), state});
        state = visible;
        start = i;
    }
    // Closes the last open run, so at least one is always written, and ends it at b itself rather
    // than at a recomputed point.
    out.push_back({at(static_cast<float>(start) / count), b, state});
}

bool segment_screen_length(Vec3 a, Vec3 b, float& length) {
    const ViewFrame view;
    int ax = 0, ay = 0, bx = 0, by = 0;
    // The second end is projected only if the first succeeded; on failure the length is 0, so
    // callers must go by the returned flag.
    const bool both = view.project(a, ax, ay) && view.project(b, bx, by);
    length = both ? pixel_distance(ax, ay, static_cast<float>(bx), static_cast<float>(by)) : 0.0f;
    return both;
}

void split_segment_by_visibility(Vec3 a, Vec3 b, Vec3 view_dir, const std::vector<VisibleMesh>& meshes,
                                 const CutAwayPlane* cut, std::uint64_t& budget, std::vector<SectionRun>& out) {
    float screen = 0.0f;
    const bool both = segment_screen_length(a, b, screen);
    std::uint32_t n = visibility_sample_count(both, screen);
    // When the budget cannot pay for all samples, the segment still gets one and becomes a single
    // run: a budget of 5 against 12 samples leaves 4.
    if (budget < n) n = 1;
    // The amount taken is capped at what remains, since an unsigned budget of 0 would otherwise
    // wrap to a huge number.
    budget -= std::min<std::uint64_t>(n, budget);
    split_segment_into_runs(a, b, n, view_dir, meshes, cut, out);
}

}  // namespace zelkor
