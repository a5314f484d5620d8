// Clapboards: validation, the face frame, course lines, band tilts and the boards.
#include "generators/clapboards.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

namespace {

float coordinate(Vec2 p, int axis) {
    return axis == 0 ? p.x : p.y;
}

// No three consecutive points (cyclically) turn clockwise.
bool is_convex(const std::vector<Vec2>& ring) {
    // Expects a counter-clockwise ring, which lay_clapboards ensures by reversing a clockwise one
    // first; a clockwise polygon would fail here however convex it is.
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec2 p = ring[k];
        const Vec2 q = ring[(k + 1) % n];
        const Vec2 r = ring[(k + 2) % n];
        const float turn = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
        // The small negative tolerance lets corners in the middle of a straight side pass, so
        // rounding there does not send the face to triangulation.
        if (turn < -1e-7f) return false;
    }
    return true;
}

float squared_distance(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Walks the ring once, keeping the corners on the wanted side and adding a point where a side
// crosses the line. The result is a single ring, so callers pass convex pieces; it is empty when
// nothing lies on the wanted side.
std::vector<Vec2> clip_to_half_plane(const std::vector<Vec2>& ring, int axis, float value,
                                     float sign) {
    std::vector<Vec2> out;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p = ring[i];
        const Vec2 q = ring[(i + 1) % n];
        const float c = (coordinate(p, axis) - value) * sign;
        const float d = (coordinate(q, axis) - value) * sign;
        if (c >= 0.0f) out.push_back(p);
        // Both tests are strict, so a corner exactly on the line is added once by the check above
        // and not again as a crossing. With value 2 and sign 1, a side from y = 1 to y = 5 has c =
        // -1 and d = 3, so t = 0.25 and the new point lies at y = 2.
        if ((c > 0.0f && d < 0.0f) || (c < 0.0f && d > 0.0f)) {
            const float t = c / (c - d);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// Flattens the face into a 2D frame, cuts it into horizontal bands, clips each convex piece to
// each band and adds every remainder as a tilted prism. Every refusal happens before the first
// vertex is added, so a refused call adds nothing to the mesh.
ClapboardResult lay_clapboards(Mesh& mesh, std::uint32_t face, const ClapboardSpec& spec) {
    ClapboardResult result;
    const auto refuse = [&](std::string_view text) {
        result.message = text;
        return result;
    };
    if (!std::isfinite(spec.thickness) || !std::isfinite(spec.width) ||
        !std::isfinite(spec.overlap))
        return refuse("a clapboard value is not finite");
    if (face >= mesh.faces().size() || !mesh.faces()[face].alive) return refuse("no such face");
    if (spec.thickness <= 0.0f || spec.width <= 0.0f || spec.overlap < 0.0f)
        return refuse("board thickness and width must be positive and the overlap not negative");
    // The exposure, the part of a board left uncovered and so the spacing of the courses: the
    // defaults give 0.15 - 0.013 = 0.137.
    const float e = spec.width - spec.overlap;
    if (!(e > 1e-4f)) return refuse("the overlap must be smaller than the board width");
    const std::vector<std::uint32_t> ids = mesh.face_vertices(face);
    if (ids.size() < 3) return refuse("face ring has fewer than three vertices");
    const Face& source = mesh.faces()[face];
    if (length_squared(source.normal) < 0.5f) return refuse("face is degenerate (no usable plane)");

    // Frame: U is world up in the face's plane (world +Y for a face lying nearly flat).
    const Vec3 n = normalize(source.normal);
    // World Z minus its part along n; its squared length is 1 - n.z * n.z. Below 0.04 the face is
    // within about 11.5 degrees of flat and this direction becomes poorly defined, so +Y is
    // projected instead.
    Vec3 U{-n.x * n.z, -n.y * n.z, 1.0f - n.z * n.z};
    if (length_squared(U) < 0.04f) U = {-n.x * n.y, 1.0f - n.y * n.y, -n.y * n.z};
    U = normalize(U);
    // A, U and n form a right-handed frame, so a ring that is counter-clockwise in (A, U) faces
    // along n. For n = (0, -1, 0), U is +Z and A is +X.
    const Vec3 A = normalize(cross(U, n));
    const auto position = [&](std::uint32_t v) {
        return v < mesh.vertices().size() ? mesh.vertices()[v].position() : Vec3{};
    };
    const Vec3 O = position(ids.front());
    std::vector<Vec2> ring;
    ring.reserve(ids.size());
    for (std::uint32_t v : ids) {
        const Vec3 d = position(v) - O;
        ring.push_back({dot(d, A), dot(d, U)});
    }
    const float area = signed_area_2d(ring);
    // The convexity test and the winding of the prism faces below both rely on counter-clockwise
    // order.
    if (area < 0.0f) std::reverse(ring.begin(), ring.end());
    if (std::fabs(area) < 1e-9f) return refuse("face has no area");
    float y_min = ring.front().y;
    float y_max = ring.front().y;
    for (const Vec2& p : ring) {
        y_min = std::min(y_min, p.y);
        y_max = std::max(y_max, p.y);
    }
    if (!(y_max - y_min > 1e-4f)) return refuse("face has no height");

    // Pieces: the ring itself when convex, else one per triangle of its tiling.
    std::vector<std::vector<Vec2>> pieces;
    if (is_convex(ring)) {
        pieces.push_back(ring);
    } else {
        for (const TriangleIndices& t : triangulate_with_holes(ring, {}))
            pieces.push_back({ring[t.a], ring[t.b], ring[t.c]});
    }
    // A face far taller than the exposure asks for a board per course and piece: bound the
    // count before anything is made.
    const double courses = (double(y_max) - double(y_min)) / double(e) + 2.0;
    if (courses * static_cast<double>(std::max<std::size_t>(pieces.size(), 1)) > kMaxClapboards)
        return refuse("the clapboards would need more than 1000000 boards");

    // Course lines, on walls at world heights.
    float first = y_min + e;
    if (std::fabs(U.z) > 0.2f) {
        const float k = std::floor((y_min * U.z + O.z) / e);
        // Turns the world height k * e + width / 2 into a distance along U from O; the next line
        // moves it by whole exposures to the first line above y_min. On a vertical wall with O.z =
        // 0, y_min = 0 and the default sizes, k is 0 and the first line falls at 0.075, the second
        // at 0.212.
        const float y0 = (k * e + spec.width / 2.0f - O.z) / U.z;
        first = y0 + std::ceil((y_min + 1e-6f - y0) / e) * e;
    }
    std::vector<float> breaks{y_min};
    for (std::uint64_t step = 0;; ++step) {
        // Computed from the step number rather than by repeated addition, so rounding errors do
        // not build up over many courses.
        const float g = first + static_cast<float>(step) * e;
        if (!(g < y_max - 1e-4f)) break;
        if (g > breaks.back() + 1e-4f) breaks.push_back(g);
    }
    breaks.push_back(y_max);

    // The tilt that brings a board out by its thickness over one exposure: atan(0.025 / 0.137) is
    // about 10.3 degrees with the defaults.
    const float J0 = std::atan(spec.thickness / e);
    const std::int32_t material = spec.material != 0 ? spec.material : source.material;
    // Material and layer are copied out before the first board is added, so the loop does not read
    // through source while the face list grows.
    const std::int32_t layer = source.layer;
    const std::size_t bands = breaks.size() - 1;
    std::vector<Vec2> kept;
    std::vector<std::uint32_t> back;
    std::vector<std::uint32_t> front;
    for (std::size_t band = 0; band < bands; ++band) {
        const float M = breaks[band];
        const float N = breaks[band + 1];
        if (N - M < 1e-4f) continue;
        float J = 0.0f;
        // The bottom band lies flat because no board below carries it. Later bands take J0 while
        // their lower line is within one board width of world height 0, then the slightly steeper
        // middle tilt; the top band gets a tilt fitted to its own height, or none when it is
        // shorter than a third of a board.
        if (band == 0) {
            J = 0.0f;
        } else if (M * U.z + O.z <= spec.width) {
            J = J0;
        } else if (band + 1 < bands) {
            J = std::atan(spec.thickness / (std::cos(J0) * e));
        } else if (N - M < spec.width / 3.0f) {
            J = 0.0f;
        } else {
            const float o = spec.thickness * std::tan(J0);
            // When the thickness exceeds the exposure, tan(J0) is above 1 and o exceeds the
            // thickness; the inner max keeps the root at 0, which gives a flat board instead of
            // NaN.
            J = std::atan(std::sqrt(std::max(spec.thickness * spec.thickness - o * o, 0.0f)) /
                          std::max(N - M - o, 1e-4f));
        }
        const float cj = std::cos(J);
        const float sj = std::sin(J);
        for (const auto& piece : pieces) {
            const std::vector<Vec2> clipped =
                clip_to_half_plane(clip_to_half_plane(piece, 1, M, 1.0f), 1, N, -1.0f);
            kept.clear();
            // Clipping can leave corners closer than 1e-5 to each other. They are merged here, and
            // across the ring's closing point below, so that no side face collapses.
            for (const Vec2& p : clipped)
                if (kept.empty() || squared_distance(p, kept.back()) >= 1e-10f) kept.push_back(p);
            while (kept.size() >= 2 && squared_distance(kept.back(), kept.front()) < 1e-10f)
                kept.pop_back();
            if (kept.size() < 3 || std::fabs(signed_area_2d(kept)) < 1e-8f) continue;
            back.clear();
            front.clear();
            for (int side = 0; side < 2; ++side) {
                const float V = side == 0 ? 0.0f : spec.thickness;
                for (const Vec2& p : kept) {
                    float y = p.y;
                    // Only corners on the band's lower line are lowered, which makes the board
                    // reach over the one below; the first band has none below it to cover.
                    if (band > 0 && p.y <= M + 1e-5f) y = p.y - spec.overlap;
                    // Rotates the board about its upper line y = N on the face, so the lower edge
                    // swings outward along n. With the default sizes and J0, a back corner 0.15
                    // below N ends up about 0.027 off the face, clear of the 0.025 thick board
                    // below.
                    const float u = (y - N) * cj + N + V * sj;
                    const float w = V * cj - (y - N) * sj;
                    const std::uint32_t id = mesh.add_vertex(O + A * p.x + U * u + n * w);
                    (side == 0 ? back : front).push_back(id);
                }
            }
            const auto add = [&](const std::vector<std::uint32_t>& ring_ids) {
                const std::optional<std::uint32_t> made = mesh.add_ngon(ring_ids);
                if (!made) return;
                mesh.set_face_material(*made, material);
                mesh.set_face_layer(*made, layer);
                ++result.faces;
            };
            add(front);
            // The back ring is reversed so that it faces the wall while the front faces along n;
            // the side quads run back to front to face outward as well. All of them share this
            // board's own vertices, which closes the prism without joining it to its neighbours.
            add(std::vector<std::uint32_t>(back.rbegin(), back.rend()));
            const std::size_t m = kept.size();
            for (std::size_t k = 0; k < m; ++k) {
                const std::size_t next = (k + 1) % m;
                add({back[k], back[next], front[next], front[k]});
            }
            // Counts one per piece and band, so a concave face split into triangles reports more
            // boards than courses.
            ++result.boards;
        }
    }
    if (result.boards == 0) return refuse("no board fits on this face");
    mesh.touch(kDirtyAll);
    result.ok = true;
    return result;
}

}  // namespace zelkor
