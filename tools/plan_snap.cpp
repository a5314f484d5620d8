// The plan cache and the plan-view snaps: endpoint and midpoint samples, intersections of
// the segments near the query (also a little beyond their ends), the nearest point on a
// line, the sticky memory of the last kept snap, and the pick on the storey's work plane.
// A snap looks only at the samples and segments filed in the cells around its query, in
// index order, so it keeps the full scan's answers and ties; it pairs only the near segments.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mesh/mesh.h"
#include "tools/plan.h"

namespace zelkor {

namespace {

// One FNV-1a pass over n raw bytes, xor first and then multiply. The running hash goes in as h and
// comes back out, so plan_view_key can chain many small fields into one value, and the order of
// the calls counts.
std::uint64_t fnv_mix(std::uint64_t h, const void* data, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

int priority_of(PlanSnapKind kind) {
    switch (kind) {
        case 1: return 40;
        case 2: return 35;
        case 3: return 30;
        case 4: return 20;
        default: return 0;
    }
}

bool finite2(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

std::uint64_t plan_view_key(const Mesh& mesh) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const Face& f : mesh.faces()) {
        const std::uint8_t flags[2] = {f.alive, f.visible};
        h = fnv_mix(h, flags, 2);
        h = fnv_mix(h, &f.layer, sizeof(f.layer));
    }
    // The bit count goes in beside the words, so two layer sets with equal words but different
    // lengths still get different keys.
    const std::uint64_t bits = mesh.layer_bits().size();
    h = fnv_mix(h, &bits, sizeof(bits));
    for (std::uint64_t w : mesh.layer_bits().words()) h = fnv_mix(h, &w, sizeof(w));
    for (const Guide& g : mesh.guides()) {
        const float v[6] = {g.a.x, g.a.y, g.a.z, g.b.x, g.b.y, g.b.z};
        h = fnv_mix(h, v, sizeof(v));
        h = fnv_mix(h, &g.infinite, 1);
    }
    return h;
}

// Only marks the plan as stale. The work waits for the next refresh, which then rebuilds even if
// the mesh has not changed.
void PlanCache::set_settings(const PlanSettings& s) {
    settings = s;
    built = false;
}

// Rebuilds only when the mesh content, the view key or the settings differ from those of the last
// build, and returns true only then. Both hashes are taken on every call, so a call that finds
// nothing new still walks the faces and guides.
bool PlanCache::refresh(const Mesh& mesh) {
    ++refreshes;
    const std::uint64_t print = mesh.content_fingerprint();
    const std::uint64_t key = plan_view_key(mesh);
    if (built && print == fingerprint && key == view_key) return false;
    plan = build_plan(mesh, settings);
    fingerprint = print;
    view_key = key;
    built = true;
    ++rebuilds;
    return true;
}

// The engine gets the lines only when the plan was rebuilt, so its samples and sticky memory
// survive calls that change nothing. It has to be the engine that took the last rebuild; another
// one passed in while the plan is unchanged receives no lines.
bool PlanCache::sync(PlanSnapEngine& engine, const Mesh& mesh) {
    if (!refresh(mesh)) return false;
    engine.sync(plan.lines);
    return true;
}

// Kind 0 matches no candidate that snap offers, so it alone switches the memory off.
void PlanSnapEngine::clear_sticky() {
    sticky_kind = 0;
    sticky_x = 0.0f;
    sticky_y = 0.0f;
}

// Replaces all samples and segments with those of the given lines. Each line of usable length
// gives its start, end and midpoint in that order, with parameters 0, 1 and 0.5, plus one segment.
// The sticky point is dropped because it belonged to the earlier lines.
void PlanSnapEngine::sync(const std::vector<PlanLine>& lines) {
    samples.clear();
    segments.clear();
    near.clear();
    clear_sticky();
    degenerate_lines = 0;
    pairs_tested = 0;
    const float merge = merge_radius > 0.0f ? merge_radius : 1e-4f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PlanLine& l = lines[i];
        const std::int32_t id = std::int32_t(i);
        const float len = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
        samples.push_back(PlanSnapPoint{l.x0, l.y0, 1, "Endpoint", id, 0.0f, l.kind});
        // A line shorter than the merge radius keeps just its start sample, as its other two would
        // fall on nearly the same spot and its direction would come from a division by almost
        // nothing. The negated test also catches a NaN length.
        if (!(len >= merge)) {
            ++degenerate_lines;
            continue;
        }
        samples.push_back(PlanSnapPoint{l.x1, l.y1, 1, "Endpoint", id, 1.0f, l.kind});
        samples.push_back(PlanSnapPoint{(l.x0 + l.x1) * 0.5f, (l.y0 + l.y1) * 0.5f, 3, "Midpoint",
                                        id, 0.5f, l.kind});
        segments.push_back(PlanSnapSegment{l.x0, l.y0, l.x1, l.y1, (l.x1 - l.x0) / len,
                                           (l.y1 - l.y0) / len, len, id, l.kind});
    }
    // Must come last: the grid stores indices into samples and segments and records their sizes,
    // which snap compares before it uses the grid.
    file_in_grid();
}

namespace {

// Cells a segment's box may cover before it is tried by every snap instead.
constexpr std::int64_t kMaxCellsPerSegment = 256;

// Counting sort of (cell, id) pairs into per-cell runs; ids stay ascending within a cell.
void fill_cells(std::size_t cells, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& ids) {
    // The counts go one slot up, so that the running sum leaves start[c] as the first id of cell c
    // and start[c + 1] as its end. With 3 cells and the pairs (0,5), (2,6), (2,7), start becomes
    // 0, 1, 1, 3 and ids 5, 6, 7; cell 1 is an empty run.
    start.assign(cells + 1, 0);
    for (const auto& [cell, id] : pairs) ++start[cell + 1];
    for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    ids.assign(pairs.size(), 0);
    // A separate write position per cell, so start itself keeps the run bounds that snap reads.
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const auto& [cell, id] : pairs) ids[at[cell]++] = id;
}

}  // namespace

// Files each sample in one cell and each segment in all the cells of its bounding box. What cannot
// be filed, through a non-finite coordinate or too large a box, goes to the loose lists, which
// every search through the grid adds to its candidates.
void PlanSnapEngine::file_in_grid() {
    PlanSnapGrid& g = grid_;
    g = PlanSnapGrid{};
    g.samples = samples.size();
    g.segments = segments.size();
    float lx = std::numeric_limits<float>::infinity(), ly = lx, hx = -lx, hy = -lx;
    const auto take = [&](float x, float y) {
        lx = std::min(lx, x);
        ly = std::min(ly, y);
        hx = std::max(hx, x);
        hy = std::max(hy, y);
    };
    for (const PlanSnapPoint& s : samples) {
        if (finite2(s.x, s.y)) take(s.x, s.y);
    }
    for (const PlanSnapSegment& s : segments) {
        if (finite2(s.x0, s.y0) && finite2(s.x1, s.y1)) {
            take(s.x0, s.y0);
            take(s.x1, s.y1);
        }
    }
    const std::size_t items = samples.size() + segments.size();
    // With no finite point the bounds keep their starting infinities, lx above hx. Everything then
    // goes loose and no cells are laid out.
    if (!(lx <= hx) || items == 0) {
        for (std::uint32_t i = 0; i < samples.size(); ++i) g.loose_samples.push_back(i);
        for (std::uint32_t i = 0; i < segments.size(); ++i) g.loose_segments.push_back(i);
        return;
    }
    // About two items per cell, square cells, at most 2048 a side.
    const double extent = std::max(double(hx) - lx, double(hy) - ly);
    // For example 12 samples and 4 segments are 16 items: sqrt(8) is 2.83, so 3 cells along the
    // longer side. The floor of 1e-6 on the cell size keeps the divisions below off zero when all
    // points coincide.
    const double per_side = std::clamp(std::ceil(std::sqrt(double(items) / 2.0)), 1.0, 2048.0);
    g.cell = float(std::max(extent / per_side, 1e-6));
    g.x0 = lx;
    g.y0 = ly;
    // The extra cell holds points on the upper edge: an extent of 6 with cells of 2 gives 4
    // columns, and x = 6 falls in column 3. The clamps in cx and cy catch what rounding pushes
    // past either end.
    g.nx = std::int64_t((double(hx) - lx) / g.cell) + 1;
    g.ny = std::int64_t((double(hy) - ly) / g.cell) + 1;
    const auto cx = [&](float x) {
        return std::clamp<std::int64_t>(std::int64_t(std::floor((double(x) - g.x0) / g.cell)), 0, g.nx - 1);
    };
    const auto cy = [&](float y) {
        return std::clamp<std::int64_t>(std::int64_t(std::floor((double(y) - g.y0) / g.cell)), 0, g.ny - 1);
    };
    const std::size_t cells = std::size_t(g.nx * g.ny);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    pairs.reserve(samples.size());
    for (std::uint32_t i = 0; i < samples.size(); ++i) {
        const PlanSnapPoint& s = samples[i];
        // A NaN or infinite coordinate has no cell, and casting it to an integer would be
        // undefined, so it must be sorted out before cx and cy see it.
        if (!finite2(s.x, s.y)) {
            g.loose_samples.push_back(i);
            continue;
        }
        pairs.emplace_back(std::uint32_t(cy(s.y) * g.nx + cx(s.x)), i);
    }
    fill_cells(cells, pairs, g.sample_start, g.sample_ids);
    pairs.clear();
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
        const PlanSnapSegment& s = segments[i];
        if (!finite2(s.x0, s.y0) || !finite2(s.x1, s.y1)) {
            g.loose_segments.push_back(i);
            continue;
        }
        const std::int64_t a = cx(std::min(s.x0, s.x1)), b = cx(std::max(s.x0, s.x1));
        const std::int64_t c = cy(std::min(s.y0, s.y1)), d = cy(std::max(s.y0, s.y1));
        // A long diagonal would otherwise fill the grid with copies of its index. A box of 16 by
        // 16 cells is still filed; one of 17 by 16, 272 cells, goes loose.
        if ((b - a + 1) * (d - c + 1) > kMaxCellsPerSegment) {
            g.loose_segments.push_back(i);
            continue;
        }
        // The whole box is filed, including cells the segment does not cross. That only adds
        // candidates, which the exact distance tests in snap sort out.
        for (std::int64_t y = c; y <= d; ++y) {
            for (std::int64_t x = a; x <= b; ++x) pairs.emplace_back(std::uint32_t(y * g.nx + x), i);
        }
    }
    fill_cells(cells, pairs, g.segment_start, g.segment_ids);
}

// Solves a0 + u * da = b0 + w * db for the unit directions da and db, so u and w are distances
// from each start. Take a from (0,0) to (2,0), b from (3,-1) to (3,1) and extension 1: v is 1, u
// is 3 and w is 1. The hit is at (3,0), with parameter_a 1.5 and extended_a set, as u lies past
// the length 2 but within 2 + 1.
PlanSegmentHit intersect_plan_segments(const PlanSnapSegment& a, const PlanSnapSegment& b,
                                       float extension, float threshold) {
    PlanSegmentHit hit;
    const float la = std::hypot(a.x1 - a.x0, a.y1 - a.y0);
    const float lb = std::hypot(b.x1 - b.x0, b.y1 - b.y0);
    if (!(la >= 1e-6f) || !(lb >= 1e-6f)) return hit;
    const float dax = (a.x1 - a.x0) / la, day = (a.y1 - a.y0) / la;
    const float dbx = (b.x1 - b.x0) / lb, dby = (b.y1 - b.y0) / lb;
    const float v = dax * dby - day * dbx;
    // The sine is stored before the parallel test, so a pair refused as too parallel still reports
    // how close it was.
    hit.sine = std::fabs(v);
    // The divisor v never gets below 1e-6, even if the caller passes a zero, negative or NaN
    // threshold.
    const float s = std::isfinite(threshold) && threshold > 1e-6f ? threshold : 1e-6f;
    if (!(std::fabs(v) > s)) return hit;
    const float ex = b.x0 - a.x0, ey = b.y0 - a.y0;
    const float u = (ex * dby - ey * dbx) / v;
    const float w = (ex * day - ey * dax) / v;
    if (!std::isfinite(u) || !std::isfinite(w)) return hit;
    const float e = extension > 0.0f && std::isfinite(extension) ? extension : 0.0f;
    // The slack of 1e-4 lets lines that merely touch at their ends count as meeting despite
    // rounding. The same slack at the extended flags keeps such a touch from being labelled as
    // extended.
    if (u < -(e + 1e-4f) || u > la + e + 1e-4f) return hit;
    if (w < -(e + 1e-4f) || w > lb + e + 1e-4f) return hit;
    hit.hit = true;
    hit.x = a.x0 + u * dax;
    hit.y = a.y0 + u * day;
    hit.parameter_a = u / la;
    hit.parameter_b = w / lb;
    hit.extended_a = u < -1e-4f || u > la + 1e-4f;
    hit.extended_b = w < -1e-4f || w > lb + 1e-4f;
    return hit;
}

// Offers every candidate within tolerance to one running best, in the order samples,
// intersections, points on lines, then stores the winner as the sticky point for the next call. If
// nothing is accepted, the query point itself comes back.
PlanSnap PlanSnapEngine::snap(float qx, float qy, float r) {
    PlanSnap result;
    result.x = qx;
    result.y = qy;
    pairs_tested = 0;
    // An unusable radius or query also ends the hold, so an old snap cannot reach across it into
    // the next valid call.
    if (!(r > 0.0f) || !std::isfinite(r) || !finite2(qx, qy)) {
        clear_sticky();
        return result;
    }
    const float merge = merge_radius > 0.0f ? merge_radius : 1e-4f;
    int best_priority = 0;
    float best_distance = std::numeric_limits<float>::infinity();
    // Keeps the candidate if its rank is higher, or if the rank is equal and it is strictly
    // closer. On an equal distance the first one offered stays, which is why the candidate lists
    // have to run in ascending order.
    auto offer = [&](PlanSnapKind kind, float x, float y, float d, float tolerance, const char* label,
                     std::int32_t line_a, std::int32_t line_b, float parameter, bool extended) {
        const int p = priority_of(kind);
        if (d > tolerance || p < best_priority || (p == best_priority && !(d < best_distance))) return;
        best_priority = p;
        best_distance = d;
        result.kind = kind;
        result.x = x;
        result.y = y;
        result.label = label;
        result.line_a = line_a;
        result.line_b = line_b;
        result.parameter = parameter;
        result.distance = d;
        // Beyond the plain radius only the sticky allowance can have let a candidate in. With r =
        // 0.1 a kept endpoint is held out to 0.185; on the way in it is caught only at 0.1.
        result.held = kind != 4 && d > r;
        result.extended = extended;
    };
    // Matches by kind and position, not by line index, so the shared corner of two lines stays
    // held whichever line offers it.
    auto near_sticky = [&](PlanSnapKind kind, float x, float y) {
        return sticky && sticky_kind == kind && std::hypot(x - sticky_x, y - sticky_y) <= merge;
    };

    // Square of the widest tolerance, with a little slack so that rounding in the squared test
    // cannot drop a sample that the exact distance would accept.
    const float wide2 = (r * 1.85f) * (r * 1.85f) * 1.001f;
    const float e = extension > 0.0f && std::isfinite(extension) ? extension : 0.0f;
    const float c = sticky ? r * 1.85f : r;

    // The candidates: every index when the grid cannot narrow the search, else the indices
    // filed in the cells within reach of the query, ascending, each once.
    const std::vector<std::uint32_t>* sample_list = nullptr;
    const std::vector<std::uint32_t>* segment_list = nullptr;
    PlanSnapGrid& g = grid_;
    // Must cover the farthest of the tests below: the sample allowance, and for intersections the
    // tolerance plus the extension. A smaller reach would make the grid lose hits that the full
    // scan finds.
    const double reach = std::max(double(std::sqrt(wide2)), double(c) + e + 1e-4) * 1.001 + 1e-4;
    const auto cell_of = [&](double v, double lo, std::int64_t n) {
        // Clamping to -1 and n, one step outside the grid, leaves a query far off the plan with an
        // empty cell range instead of the nearest border cells.
        return std::clamp<std::int64_t>(std::int64_t(std::floor((v - lo) / g.cell)), -1, n);
    };
    const std::int64_t x0 = cell_of(qx - reach, g.x0, g.nx), x1 = cell_of(qx + reach, g.x0, g.nx);
    const std::int64_t y0 = cell_of(qy - reach, g.y0, g.ny), y1 = cell_of(qy + reach, g.y0, g.ny);
    const double cells_in_reach = double(x1 - x0 + 1) * double(y1 - y0 + 1);
    // The sizes must match the ones filed, or the stored indices could point at the wrong items.
    // Gathering and sorting cells also has to pay off: with 300 items the grid is used only below
    // 75 cells in reach.
    if (g.samples == samples.size() && g.segments == segments.size() && g.nx > 0 &&
        cells_in_reach * 4.0 < double(samples.size() + segments.size())) {
        g.scratch_samples.assign(g.loose_samples.begin(), g.loose_samples.end());
        g.scratch_segments.assign(g.loose_segments.begin(), g.loose_segments.end());
        for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min(y1, g.ny - 1); ++y) {
            for (std::int64_t x = std::max<std::int64_t>(x0, 0); x <= std::min(x1, g.nx - 1); ++x) {
                const std::size_t cell = std::size_t(y * g.nx + x);
                g.scratch_samples.insert(g.scratch_samples.end(), g.sample_ids.begin() + g.sample_start[cell],
                                         g.sample_ids.begin() + g.sample_start[cell + 1]);
                g.scratch_segments.insert(g.scratch_segments.end(),
                                          g.segment_ids.begin() + g.segment_start[cell],
                                          g.segment_ids.begin() + g.segment_start[cell + 1]);
            }
        }
        // Cells are visited row by row, so the indices arrive out of order, and sorting restores
        // the order of the full scan. A segment filed in several cells shows up several times and
        // has to be made unique, or it would be paired with itself below; a sample sits in just
        // one cell.
        std::sort(g.scratch_samples.begin(), g.scratch_samples.end());
        std::sort(g.scratch_segments.begin(), g.scratch_segments.end());
        g.scratch_segments.erase(std::unique(g.scratch_segments.begin(), g.scratch_segments.end()),
                                 g.scratch_segments.end());
        sample_list = &g.scratch_samples;
        segment_list = &g.scratch_segments;
    }
    const auto each = [](const std::vector<std::uint32_t>* list, std::size_t n, auto&& body) {
        if (list == nullptr) {
            for (std::uint32_t i = 0; i < n; ++i) body(i);
        } else {
            for (const std::uint32_t i : *list) body(i);
        }
    };

    // 1. Endpoints and midpoints.
    each(sample_list, samples.size(), [&](std::uint32_t index) {
        const PlanSnapPoint& s = samples[index];
        if (cut_only && s.line_kind != kPlanLineCut) return;
        if ((s.kind == 1 && !endpoints) || (s.kind == 3 && !midpoints)) return;
        // A sample beyond the widest allowance is skipped before the exact distance.
        const float dx = s.x - qx, dy = s.y - qy;
        if (dx * dx + dy * dy > wide2) return;
        float tolerance = r;
        // Only the remembered sample gets the wider tolerance, 1.85 times r for an endpoint and
        // 1.6 for a midpoint; its neighbours of the same kind still need to be within r.
        if (near_sticky(s.kind, s.x, s.y)) tolerance = r * (s.kind == 1 ? 1.85f : 1.6f);
        offer(s.kind, s.x, s.y, std::hypot(s.x - qx, s.y - qy), tolerance, s.label, s.line, -1,
              s.parameter, false);
    });

    // 2. Intersections of the segments near the query.
    if (intersections && segments.size() >= 2) {
        near.clear();
        each(segment_list, segments.size(), [&](std::uint32_t i) {
            const PlanSnapSegment& s = segments[i];
            if (cut_only && s.line_kind != kPlanLineCut) return;
            // Distance from the query to the segment's infinite line. An accepted intersection
            // lies on both lines and within c of the query, so a line farther off than c cannot
            // take part in one.
            if (!(std::fabs((qx - s.x0) * s.uy - (qy - s.y0) * s.ux) <= c)) return;
            const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const float l2 = dx * dx + dy * dy;
            float t = 0.0f;
            if (l2 >= 1e-12f) t = std::clamp(((qx - s.x0) * dx + (qy - s.y0) * dy) / l2, 0.0f, 1.0f);
            // The nearest point of the segment itself may be farther than c, because the
            // intersection may sit up to the extension past its end; hence c + e.
            if (std::hypot(s.x0 + dx * t - qx, s.y0 + dy * t - qy) <= c + e + 1e-4f) near.push_back(i);
        });
        // Each pair is tried once with the lower index first, so line_a and parameter_a belong to
        // the earlier segment.
        for (std::size_t i = 0; i < near.size(); ++i) {
            for (std::size_t j = i + 1; j < near.size(); ++j) {
                ++pairs_tested;
                const PlanSnapSegment& a = segments[near[i]];
                const PlanSnapSegment& b = segments[near[j]];
                const PlanSegmentHit h = intersect_plan_segments(a, b, e, parallel_threshold);
                if (!h.hit) continue;
                const float tolerance = near_sticky(2, h.x, h.y) ? r * 1.85f : r;
                const bool extended = h.extended_a || h.extended_b;
                offer(2, h.x, h.y, std::hypot(h.x - qx, h.y - qy), tolerance,
                      extended ? "Intersection (extended)" : "Intersection", a.line, b.line,
                      h.parameter_a, extended);
            }
        }
    }

    // 3. The nearest point on a line.
    if (on_line) {
        // Points on a line get the plain radius and are never sticky, so the cursor slides along
        // the line freely.
        each(segment_list, segments.size(), [&](std::uint32_t i) {
            const PlanSnapSegment& s = segments[i];
            if (cut_only && s.line_kind != kPlanLineCut) return;
            const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const float l2 = dx * dx + dy * dy;
            float t = 0.0f;
            if (l2 >= 1e-12f) t = std::clamp(((qx - s.x0) * dx + (qy - s.y0) * dy) / l2, 0.0f, 1.0f);
            const float x = s.x0 + dx * t, y = s.y0 + dy * t;
            if ((x - qx) * (x - qx) + (y - qy) * (y - qy) > wide2) return;
            offer(4, x, y, std::hypot(x - qx, y - qy), r, "On Line", s.line, -1, t, false);
        });
    }

    // 4. Sticky memory.
    if (sticky && (result.kind == 1 || result.kind == 2 || result.kind == 3)) {
        sticky_kind = result.kind;
        sticky_x = result.x;
        sticky_y = result.y;
    } else {
        clear_sticky();
    }
    return result;
}

// Turns a radius in pixels into plan units, kept between 0.001 and 0.5: 0.02 per pixel and 10
// pixels give 0.2, while 0.1 per pixel would give 1 and is cut to 0.5. NaN and negative products
// fall to the lower bound.
float plan_snap_radius(float pixel_size, float pixels) {
    const float r = pixel_size * pixels;
    if (!(r >= 0.001f)) return 0.001f;
    return std::min(r, 0.5f);
}

// Meets the ray o + t * d with the plane z = h and snaps there. From (0,0,10) along (0.1,0,-1)
// with h = 3, t is 7 and the plane point is (0.7, 0). A ray almost level with the plane, or a
// non-finite result, returns before engine.snap, so the sticky memory stays as it was.
PlanPickHit plan_pick(PlanSnapEngine& engine, float h, Vec3 o, Vec3 d, float radius) {
    PlanPickHit hit;
    if (!(std::fabs(d.z) >= 1e-5f)) return hit;
    const float t = (h - o.z) / d.z;
    const float x = o.x + t * d.x;
    const float y = o.y + t * d.y;
    if (!std::isfinite(t) || !finite2(x, y)) return hit;
    hit.on_plane = true;
    hit.plane_x = x;
    hit.plane_y = y;
    hit.snap = engine.snap(x, y, radius);
    // The snap moves only x and y; the world point keeps the height h.
    hit.plan_x = hit.snap.kind != 0 ? hit.snap.x : x;
    hit.plan_y = hit.snap.kind != 0 ? hit.snap.y : y;
    hit.world = Vec3{hit.plan_x, hit.plan_y, h};
    return hit;
}

}  // namespace zelkor
