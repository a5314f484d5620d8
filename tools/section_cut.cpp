// Section cut: per face the signed distances of its corners, the crossing points sorted
// along the cut direction and paired into oriented segments (solid material on the left in
// the plane frame); then chaining by the nearest unused segment start within 2 tol through a
// table of cells 4 tol wide, so every continuation lies in the eight cells around an end.
#include "tools/section_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "tools/ring_box_index.h"

namespace zelkor {

namespace {

struct CellKey {
    std::int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellHash {
    // FNV-1a over the 24 bytes of the key, low byte first by shifting, so the result does not
    // depend on the machine's byte order.
    std::size_t operator()(const CellKey& k) const {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::int64_t v : {k.x, k.y, k.z}) {
            for (int b = 0; b < 8; ++b) h = (h ^ ((std::uint64_t(v) >> (8 * b)) & 0xff)) * 0x100000001b3ull;
        }
        return std::size_t(h);
    }
};

// Floor, not truncation, keeps cells equally wide across zero: -0.5 in cells of 4 gives -1, where
// a cast would give 0. Values beyond the 64-bit range are clamped, because converting them would
// be undefined; NaN fails the first test and lands in the lowest cell.
std::int64_t cell_index(float v, double cell) {
    const double c = std::floor(double(v) / cell);
    if (!(c > -9.2e18)) return INT64_MIN;
    if (!(c < 9.2e18)) return INT64_MAX;
    return std::int64_t(c);
}

// Segment starts filed by cell; the nearest unused start within 2 tol of a point (lowest
// index on equal distances). Cells are 4 tol wide, so the ball around a point touches at
// most two cells per axis: eight lookups. The starts are sorted by cell once and each cell's
// run is found through a flat open-addressed table, so a lookup is a probe or two in
// contiguous memory rather than a walk of per-cell lists.
class StartIndex {
  public:
    // Keeps a reference to segs, so the vector must outlive the index and stay unchanged. With tol
    // 0.001 cells are 0.004 wide and the search reaches 0.002 each way. The lower bound on the
    // cell width prevents a division by zero when tol is 0.
    StartIndex(const std::vector<std::pair<Vec3, Vec3>>& segs, float tol)
        : segs_(segs), cell_(std::max(4.0 * double(tol), 4e-7)), reach_(2.0f * tol),
          reach2_(4.0f * tol * tol) {
        std::vector<std::pair<CellKey, std::uint32_t>> keyed(segs.size());
        for (std::size_t i = 0; i < segs.size(); ++i) keyed[i] = {key_of(segs[i].first), std::uint32_t(i)};
        // Sorting by cell puts the starts of one cell side by side; the index as last key makes
        // the order the same on every run.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first.x != b.first.x) return a.first.x < b.first.x;
            if (a.first.y != b.first.y) return a.first.y < b.first.y;
            if (a.first.z != b.first.z) return a.first.z < b.first.z;
            return a.second < b.second;
        });
        order_.resize(keyed.size());
        std::size_t runs = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            order_[i] = keyed[i].second;
            if (i == 0 || !(keyed[i].first == keyed[i - 1].first)) ++runs;
        }
        // A power of two lets the mask stand in for a modulo, and at least twice as many slots as
        // runs keeps the table half empty or more. 20 runs give 64 slots.
        std::size_t size = 16;
        while (size < runs * 2) size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{});
        // Files each run of equal keys as a half-open range into order_, stepping to the next slot
        // while one is taken.
        for (std::size_t i = 0; i < keyed.size();) {
            std::size_t j = i + 1;
            while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
            std::size_t h = CellHash{}(keyed[i].first) & mask_;
            while (slots_[h].end != 0) h = (h + 1) & mask_;
            slots_[h] = Slot{keyed[i].first, std::uint32_t(i), std::uint32_t(j)};
            i = j;
        }
    }

    // Returns the number of segments when no unused start is in reach, so callers compare against
    // that before indexing.
    std::size_t nearest_segment_start(Vec3 q, const std::vector<std::uint8_t>& used) const {
        std::size_t best = segs_.size();
        float best_d = 0.0f;
        const CellKey lo = key_of(q - Vec3{reach_, reach_, reach_});
        const CellKey hi = key_of(q + Vec3{reach_, reach_, reach_});
        std::int64_t xs[3], ys[3], zs[3];
        const int nx = axis_cells(lo.x, hi.x, xs), ny = axis_cells(lo.y, hi.y, ys);
        const int nz = axis_cells(lo.z, hi.z, zs);
        for (int a = 0; a < nx; ++a) {
            for (int b = 0; b < ny; ++b) {
                for (int c = 0; c < nz; ++c) {
                    const Slot* slot = find(CellKey{xs[a], ys[b], zs[c]});
                    if (slot == nullptr) continue;
                    for (std::uint32_t k = slot->begin; k < slot->end; ++k) {
                        const std::size_t i = order_[k];
                        if (used[i]) continue;
                        const float d = length_squared(segs_[i].first - q);
                        // Written as a negation so that a NaN distance is skipped as well.
                        if (!(d <= reach2_)) continue;
                        // The tie on the lower index makes the result independent of the order in
                        // which cells are visited.
                        if (best == segs_.size() || d < best_d || (d == best_d && i < best)) {
                            best = i;
                            best_d = d;
                        }
                    }
                }
            }
        }
        return best;
    }

  private:
    struct Slot {
        CellKey key{0, 0, 0};
        std::uint32_t begin = 0;
        std::uint32_t end = 0;  // 0: an empty slot (every run is non-empty)
    };

    // The cells lo..hi of one axis, at most three (the ball spans two; rounding may add one),
    // stepping without overflow at the clamped ends.
    static int axis_cells(std::int64_t lo, std::int64_t hi, std::int64_t out[3]) {
        int n = 0;
        for (std::int64_t v = lo; n < 3; ++v) {
            out[n++] = v;
            if (v >= hi || v == INT64_MAX) break;
        }
        return n;
    }
    const Slot* find(const CellKey& k) const {
        // Probes the way the constructor did. The loop ends because the table always has empty
        // slots.
        for (std::size_t h = CellHash{}(k) & mask_;; h = (h + 1) & mask_) {
            const Slot& s = slots_[h];
            if (s.end == 0) return nullptr;
            if (s.key == k) return &s;
        }
    }
    CellKey key_of(Vec3 p) const {
        return CellKey{cell_index(p.x, cell_), cell_index(p.y, cell_), cell_index(p.z, cell_)};
    }
    const std::vector<std::pair<Vec3, Vec3>>& segs_;
    double cell_;
    float reach_;
    float reach2_;
    // Segment indices in cell order; the begin and end of a slot point into this list.
    std::vector<std::uint32_t> order_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Appends the segments of one face to out. The other vectors are scratch space, overwritten for
// each face and passed in so their memory is reused.
void face_segments(const Mat4& m, const Mesh& mesh, std::uint32_t face, Vec3 p, Vec3 n, float tol,
                   std::vector<std::uint32_t>& ids, std::vector<Vec3>& w, std::vector<float>& s,
                   std::vector<Vec3>& cross_points, std::vector<std::pair<Vec3, Vec3>>& out) {
    mesh.face_vertices_into(face, ids);
    const std::size_t k = ids.size();
    if (k < 3) return;
    w.clear();
    s.clear();
    bool pos = false, neg = false;
    for (std::uint32_t v : ids) {
        if (v >= mesh.vertices().size()) return;
        w.push_back(m.transform_point(mesh.vertices()[v].position()));
        float d = dot(w.back() - p, n);
        // Snapping tiny distances to exactly 0 lets the code below treat such a corner as lying on
        // the plane, so it is not crossed once on each adjoining edge.
        if (std::fabs(d) <= 1e-6f) d = 0.0f;
        pos = pos || d > 0.0f;
        neg = neg || d < 0.0f;
        s.push_back(d);
    }
    // A face that only touches the plane, or lies in it, has no corners on both sides and adds
    // nothing.
    if (!pos || !neg) return;
    const Vec3 f = normalize(m.transform_vector(mesh.faces()[face].normal));
    // The cut runs along the line shared by both planes. With n = (0,0,1) and f = (1,0,0), d is
    // (0,1,0), whose left side seen from the tip of n is -x, behind the face. Parallel planes give
    // a near-zero product and no direction.
    Vec3 d = cross(n, f);
    if (length_squared(d) < 1e-12f) return;
    d = normalize(d);
    cross_points.clear();
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t j = (i + 1) % k;
        if (s[i] == 0.0f) {
            // A corner on the plane counts as a crossing only if the nearest corners off the plane
            // before and after it lie on opposite sides; one that merely touches with its tip does
            // not.
            float before = 0.0f, after = 0.0f;
            for (std::size_t step = 1; step < k && before == 0.0f; ++step) before = s[(i + k - step) % k];
            for (std::size_t step = 1; step < k && after == 0.0f; ++step) after = s[(i + step) % k];
            if ((before > 0.0f) != (after > 0.0f) && before != 0.0f && after != 0.0f) {
                cross_points.push_back(w[i]);
            }
        } else if (s[j] != 0.0f && (s[i] > 0.0f) != (s[j] > 0.0f)) {
            // Linear interpolation along the edge: distances 3 and -1 put the crossing at 3 / 4 of
            // the way from corner i to corner j.
            cross_points.push_back(w[i] + (w[j] - w[i]) * (s[i] / (s[i] - s[j])));
        }
    }
    if (cross_points.size() < 2) return;
    std::stable_sort(cross_points.begin(), cross_points.end(),
                     [&](const Vec3& a, const Vec3& b) { return dot(a, d) < dot(b, d); });
    // Sorted crossings alternately enter and leave the face. A U-shaped face cut through both arms
    // at 0, 1, 3 and 4 gives 0 to 1 and 3 to 4, leaving the gap open.
    for (std::size_t i = 0; i + 1 < cross_points.size(); i += 2) {
        Vec3 a = cross_points[i];
        Vec3 b = cross_points[i + 1];
        // The gap left by a dropped segment is shorter than tol, within the 2 tol that chaining
        // can bridge.
        if (distance(a, b) < tol) continue;
        if (dot(cross(n, b - a), f) > 0.0f) std::swap(a, b);
        out.emplace_back(a, b);
    }
}

// A closed chain in plane coordinates. The area is signed: positive for an outer ring, negative
// for a hole. parent has meaning only while hole is true.
struct Loop {
    std::vector<Vec2> points;
    float area = 0.0f;
    bool hole = false;
    std::size_t parent = 0;
};

}  // namespace

SectionCut build_section_cut(const std::vector<std::pair<Mat4, const Mesh*>>& meshes, Vec3 point,
                             Vec3 normal, float tol) {
    SectionCut cut;
    const Vec3 n = normalize(normal);
    // A unit vector has squared length 1, so 0.5 separates a proper normal from a degenerate one;
    // the negation also catches NaN.
    if (!(length_squared(n) > 0.5f)) return cut;

    std::vector<std::pair<Vec3, Vec3>> segs;
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> w, cross_points;
    std::vector<float> s;
    for (const auto& [m, mesh] : meshes) {
        if (mesh == nullptr) continue;
        for (std::uint32_t f = 0; f < mesh->faces().size(); ++f) {
            if (!mesh->is_face_visible(f)) continue;
            face_segments(m, *mesh, f, point, n, tol, ids, w, s, cross_points, segs);
        }
    }
    // The lines are written before chaining, so segments that never close into a loop are still
    // returned.
    cut.lines.reserve(segs.size() * 2);
    for (const auto& [a, b] : segs) {
        cut.lines.push_back(a);
        cut.lines.push_back(b);
    }
    if (segs.empty()) return cut;

    const StartIndex starts(segs, tol);
    const PlaneFrame frame = PlaneFrame::from_plane(point, n);
    // Marks segments already taken by a chain, so that none is used in two.
    std::vector<std::uint8_t> used(segs.size(), 0);
    std::vector<Loop> loops;
    std::vector<Vec3> chain;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (used[i]) continue;
        used[i] = 1;
        chain.clear();
        chain.push_back(segs[i].first);
        std::size_t current = i;
        bool closed = false;
        // The chain gains one point per step, so as many steps as segments are enough even when
        // one loop uses them all. A square pushes three ends and closes on the fourth step.
        for (std::size_t step = 0; step < segs.size(); ++step) {
            const Vec3 e = segs[current].second;
            // Closing is tested before searching on, since the first segment is already marked
            // used and could not be found. Requiring more than two points rules out a chain that
            // just runs there and back.
            if (distance(e, chain.front()) <= 2.0f * tol && chain.size() > 2) {
                Loop loop;
                for (const Vec3& q : chain) loop.points.push_back(frame.to_local(q));
                loop.area = signed_area_2d(loop.points);
                // A sliver with almost no area is dropped but still counts as closed, not as an
                // open chain.
                if (std::fabs(loop.area) >= 1e-10f) loops.push_back(std::move(loop));
                closed = true;
                break;
            }
            chain.push_back(e);
            const std::size_t next = starts.nearest_segment_start(e, used);
            if (next == segs.size()) break;
            used[next] = 1;
            current = next;
        }
        if (!closed) ++cut.open_chains;
    }

    for (Loop& l : loops) l.hole = l.area < 0.0f;
    std::vector<RingBox> boxes;
    boxes.reserve(loops.size());
    for (const Loop& l : loops) boxes.push_back(ring_box(l.points));
    RingBoxIndex index(boxes);
    for (std::size_t h = 0; h < loops.size(); ++h) {
        if (!loops[h].hole) continue;
        std::size_t parent = loops.size();
        for (const std::size_t o : index.candidates(loops[h].points[0].x, loops[h].points[0].y)) {
            if (loops[o].hole || o == h) continue;
            if (!ring_contains_point(loops[h].points[0], loops[o].points)) continue;
            if (parent == loops.size() || loops[o].area < loops[parent].area) parent = o;
        }
        // A negative loop with no outer ring around it has nothing to be cut from. Zeroing its
        // area keeps it out of the fill below.
        if (parent == loops.size()) {
            loops[h].hole = false;
            loops[h].area = 0.0f;
        } else {
            loops[h].parent = parent;
        }
    }
    // The holes of each loop, in loop order.
    std::vector<std::vector<std::size_t>> holes_of(loops.size());
    for (std::size_t h = 0; h < loops.size(); ++h) {
        if (loops[h].hole) holes_of[loops[h].parent].push_back(h);
    }
    std::vector<std::vector<Vec2>> holes;
    std::vector<Vec2> all;
    for (std::size_t o = 0; o < loops.size(); ++o) {
        if (loops[o].hole || !(loops[o].area > 0.0f)) continue;
        holes.clear();
        // Triangle indices count through the outer ring and then the holes in order, so all must
        // be joined in the same order. With an outer ring of 4 points, index 5 is the second point
        // of the first hole.
        all = loops[o].points;
        for (std::size_t h : holes_of[o]) {
            holes.push_back(loops[h].points);
            all.insert(all.end(), loops[h].points.begin(), loops[h].points.end());
        }
        for (const TriangleIndices& t : triangulate_with_holes(loops[o].points, holes)) {
            if (t.a >= all.size() || t.b >= all.size() || t.c >= all.size()) continue;
            cut.fill.push_back(frame.to_world(all[t.a]));
            cut.fill.push_back(frame.to_world(all[t.b]));
            cut.fill.push_back(frame.to_world(all[t.c]));
        }
        ++cut.regions;
    }
    return cut;
}

}  // namespace zelkor
