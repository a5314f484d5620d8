// Stair geometry: flights planned in the first flight's frame, per-riser boards and treads,
// stringers drawn as profiles, the landing block, then shared edges linked and creases kept.
#include "generators/stair_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/document/material.h"

namespace zelkor {
namespace {

// Height after k risers counted over the whole stair, not the flight: 10 of 20 risers at 3.3 m
// give 1.65 m. The second flight therefore needs no z offset in its frame.
float level(const StairSolution& s, int k) {
    if (s.risers <= 0) return 0.0f;
    return static_cast<float>(k) * s.total_rise / static_cast<float>(s.risers);
}

Vec3 frame_point(const StairFrame& f, float x, float y, float w) {
    return {f.origin.x + x * f.run.x + w * f.side.x, f.origin.y + x * f.run.y + w * f.side.y,
            f.origin.z + x * f.run.z + w * f.side.z + y};
}

// The pitch of a flight of m >= 2 risers: foot and last tread level, their rise, the run of
// its goings and the stringer's depth below the pitch line.
struct StringerRun {
    float foot, top, rise, run, depth;
};

StringerRun stringer_run(const StairSpec& spec, const StairSolution& solution,
                         const StairFlight& flight) {
    const int m = flight.riser_count;
    StringerRun r;
    r.foot = level(solution, flight.first_riser);
    r.top = level(solution, flight.first_riser + m - 1);
    r.rise = r.top - r.foot;
    r.run = static_cast<float>(m - 1) * solution.going;
    // The cap is applied last and wins. Keeping depth below the rise keeps depth * run / rise,
    // where the lower edge meets foot level, short of run. A 19-riser flight with a rise of 3.126
    // m keeps 0.3 m, which lies between 0.156 and 2.657.
    r.depth = std::min(std::max(spec.stringer_depth, 0.05f * r.rise), 0.85f * r.rise);
    return r;
}

}  // namespace

bool extrude_stair_profile(Mesh& mesh, const StairFrame& frame, std::vector<Vec2> profile,
                           std::vector<TriangleIndices> triangles, float offset, float thickness,
                           const MaterialLibrary* materials, std::uint32_t material) {
    if (!(thickness > 1e-5f)) return false;
    // Repeated points are dropped only when the caps are single polygons; given triangles index
    // into the profile, so removing a point would shift them onto wrong corners.
    if (triangles.empty()) {
        std::vector<Vec2> kept;
        for (const Vec2& p : profile) {
            if (!kept.empty() && std::fabs(p.x - kept.back().x) <= 1e-5f &&
                std::fabs(p.y - kept.back().y) <= 1e-5f)
                continue;
            kept.push_back(p);
        }
        while (kept.size() > 1 && std::fabs(kept.back().x - kept.front().x) <= 1e-5f &&
               std::fabs(kept.back().y - kept.front().y) <= 1e-5f)
            kept.pop_back();
        profile = std::move(kept);
    }
    const std::size_t n = profile.size();
    if (n < 3) return false;
    const Vec3 up{0.0f, 0.0f, 1.0f};
    // In the planned frames run x up is opposite to side, so this is -1 and a profile of positive
    // area gets reversed. The far cap then faces along side and the near cap against it, both out
    // of the prism.
    const float handedness = dot(cross(frame.run, up), frame.side);
    if (signed_area_2d(profile) * handedness / 2.0f < 0.0f) {
        std::reverse(profile.begin(), profile.end());
        const auto last = static_cast<std::uint32_t>(n - 1);
        // Reversal sends index i to last - i, and swapping two corners turns the triangle to the
        // new winding: with n = 4, (0, 1, 2) becomes (3, 1, 2).
        for (TriangleIndices& t : triangles) t = {last - t.a, last - t.c, last - t.b};
    }
    std::vector<std::uint32_t> near(n), far(n);
    for (std::size_t i = 0; i < n; ++i) {
        near[i] = mesh.add_vertex(frame_point(frame, profile[i].x, profile[i].y, offset));
        far[i] = mesh.add_vertex(frame_point(frame, profile[i].x, profile[i].y, offset + thickness));
    }
    const bool stamp = materials != nullptr && material < materials->size();
    auto record = [&](std::optional<std::uint32_t> face) {
        if (face && stamp) mesh.set_face_material(*face, static_cast<std::int32_t>(material));
    };
    if (triangles.empty()) {
        record(mesh.add_ngon(far));
        record(mesh.add_ngon(std::vector<std::uint32_t>(near.rbegin(), near.rend())));
    } else {
        for (const TriangleIndices& t : triangles) {
            // This also catches indices that were too large before a reversal, since last - t.a
            // then wraps to a huge unsigned value.
            if (t.a >= n || t.b >= n || t.c >= n) continue;
            record(mesh.add_triangle(far[t.a], far[t.b], far[t.c]));
            record(mesh.add_triangle(near[t.a], near[t.c], near[t.b]));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // A side follows the near edge from i to j and returns along the far one, against the
        // caps' direction, so neighbouring faces agree in winding. The modulo joins the last point
        // to the first.
        record(mesh.add_quad(near[i], near[j], far[j], far[i]));
    }
    return true;
}

bool add_stair_block(Mesh& mesh, const StairFrame& frame, float x0, float x1, float y0, float y1,
                     float offset, float thickness, const MaterialLibrary* materials,
                     std::uint32_t material) {
    if (!(x1 - x0 > 1e-5f) || !(y1 - y0 > 1e-5f)) return false;
    return extrude_stair_profile(mesh, frame, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}, offset,
                                 thickness, materials, material);
}

void add_housed_stringer(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                         const StairFlight& flight, float offset, float thickness,
                         const MaterialLibrary* materials) {
    const int m = flight.riser_count;
    // A single riser has no going, so there is no pitch to follow and R would divide by zero.
    if (m < 2) return;
    const StringerRun r = stringer_run(spec, solution, flight);
    const float G = solution.going, f = r.foot, g = r.top, rise = r.rise, run = r.run;
    const float depth = r.depth;
    const float h = level(solution, flight.first_riser + m);
    const float R = rise / static_cast<float>(m - 1);
    const float cover = std::min((h - f - R) / 2.0f, std::max(spec.housed_cover, 0.0f));
    // The outline is convex, so no triangles are passed. Its upper edge is the line through the
    // riser tops raised by cover; it reaches h early by cover * G / R, about 0.098 m for cover
    // 0.06, G 0.2826 and R 0.1737. The lower edge runs parallel to it.
    const std::vector<Vec2> profile = {{0.0f, f},
                                       {0.0f, f + R + cover},
                                       {std::max(run - cover * G / R, 0.0f), h},
                                       {run, h},
                                       {run, g - depth},
                                       {depth * run / rise, f}};
    extrude_stair_profile(mesh, flight.frame, profile, {}, offset, thickness, materials,
                          kStairHousedMaterial);
}

void add_sawtooth_stringer(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                           const StairFlight& flight, float offset, float thickness,
                           const MaterialLibrary* materials) {
    const int m = flight.riser_count;
    if (m < 2) return;
    const StringerRun r = stringer_run(spec, solution, flight);
    const float G = solution.going, f = r.foot, top = r.top, rise = r.rise, run = r.run;
    const float depth = r.depth;
    const float t = run * depth / rise;
    std::vector<Vec2> profile = {{0.0f, f}};
    // Point 0 is the foot; step j adds its riser top as 2j + 1 and its tread back as 2j + 2. The
    // two points after the loop become 2m - 1 and 2m, and the triangles below rely on that
    // numbering.
    for (int j = 0; j <= m - 2; ++j) {
        const float y = level(solution, flight.first_riser + j + 1);
        profile.push_back({static_cast<float>(j) * G, y});
        profile.push_back({static_cast<float>(j + 1) * G, y});
    }
    profile.push_back({run, top - depth});
    profile.push_back({t, f});
    const auto M = static_cast<std::uint32_t>(m);
    std::vector<TriangleIndices> triangles;
    // The outline is concave, so it is cut into one triangle per step, a fan from point 2M along
    // the pitch line and one triangle at the upper end. For m = 3 that is (0, 1, 2), (2, 3, 4),
    // (6, 0, 2), (6, 2, 4), (6, 4, 5).
    for (std::uint32_t j = 0; j + 2 <= M; ++j) triangles.push_back({2 * j, 2 * j + 1, 2 * j + 2});
    for (std::uint32_t j = 0; j + 2 <= M; ++j) triangles.push_back({2 * M, 2 * j, 2 * j + 2});
    triangles.push_back({2 * M, 2 * M - 2, 2 * M - 1});
    extrude_stair_profile(mesh, flight.frame, std::move(profile), std::move(triangles), offset,
                          thickness, materials, kStairSawtoothMaterial);
}

StairLayout plan_stair_flights(const StairSpec& spec, const StairSolution& solution) {
    StairLayout layout;
    const int N = solution.risers;
    if (spec.shape == kStairStraight) {
        layout.flights.push_back({StairFrame{}, 0, N});
        return layout;
    }
    const int A = solution.landing_after;
    // The lower flight has one going fewer than risers, so its last riser stands at e, where the
    // landing begins.
    const float e = static_cast<float>(A - 1) * solution.going;
    layout.flights.push_back({StairFrame{}, 0, A});
    layout.has_landing = true;
    layout.landing.origin = {e, 0.0f, 0.0f};
    const float D = solution.landing_depth;
    if (spec.shape == kStairL) {
        layout.landing_width = D;
        // The second flight climbs along +y with its left towards -x, so side offsets 0 to width
        // cover x from e + width back to e. Its riser index starts at A, so its levels continue
        // from the landing.
        layout.flights.push_back(
            {StairFrame{{spec.width + e, D, 0.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, A,
             N - A});
    } else {
        // Any shape other than straight or L is laid out here. The second flight returns along -x
        // from the far side: width 0.9 and gap 0.15 give W = 1.95, with the flights at y 0 to 0.9
        // and 1.05 to 1.95.
        const float W = 2.0f * spec.width + std::max(spec.well_gap, 0.0f);
        layout.landing_width = W;
        layout.flights.push_back(
            {StairFrame{{e, W, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, A, N - A});
    }
    return layout;
}

void build_stair_flight(Mesh& mesh, const StairSpec& spec, const StairSolution& solution,
                        const StairFlight& flight, const MaterialLibrary* materials) {
    const int N = solution.risers;
    const float G = solution.going;
    const float rt = std::max(spec.riser_thickness, 0.005f);
    const float tt = std::max(spec.tread_thickness, 0.005f);
    const float c = std::max(spec.nosing, 0.0f);
    for (int i = 0; i < flight.riser_count; ++i) {
        const int k = flight.first_riser + i;
        const float x = static_cast<float>(i) * G;
        if (!spec.open_risers) {
            // Boards run from the middle of the tread below to the middle of the one above, so the
            // parts overlap. The stair's first board starts at the floor, and its last ends at
            // full height because no tread covers it.
            const float y0 = k == 0 ? 0.0f : level(solution, k) - tt / 2.0f;
            const float y1 = k + 1 == N ? level(solution, k + 1) : level(solution, k + 1) - tt / 2.0f;
            add_stair_block(mesh, flight.frame, x, x + rt, y0, y1, 0.0f, spec.width, materials,
                            kStairRiserMaterial);
        }
        // The flight's last riser arrives at the landing or the upper floor and gets no tread.
        if (i <= flight.riser_count - 2) {
            add_stair_block(mesh, flight.frame, x - c, x + G + rt / 2.0f,
                            level(solution, k + 1) - tt, level(solution, k + 1), 0.0f, spec.width,
                            materials, kStairTreadMaterial);
        }
    }
    const float s = std::max(spec.stringer_thickness, 0.01f);
    // Any nonzero kind except sawtooth is built as housed. The extra 0.01 m goes inwards: with s =
    // 0.05 the right one spans -0.05 to 0.01 and the left one width - 0.01 to width + 0.05, so
    // both overlap the tread ends.
    auto stringer = [&](StringerKind kind, float offset) {
        if (kind == kStringerSawtooth)
            add_sawtooth_stringer(mesh, spec, solution, flight, offset, s + 0.01f, materials);
        else
            add_housed_stringer(mesh, spec, solution, flight, offset, s + 0.01f, materials);
    };
    if (spec.stringer_right != 0) stringer(spec.stringer_right, -s);
    if (spec.stringer_left != 0) stringer(spec.stringer_left, spec.width - 0.01f);
}

Mesh build_stair_mesh(const StairSpec& spec, const StairSolution& solution,
                      const MaterialLibrary* materials) {
    Mesh mesh;
    if (!solution.ok || solution.risers <= 1) return mesh;
    const StairLayout layout = plan_stair_flights(spec, solution);
    for (const StairFlight& flight : layout.flights)
        build_stair_flight(mesh, spec, solution, flight, materials);
    if (layout.has_landing) {
        const float A_level = level(solution, solution.landing_after);
        add_stair_block(mesh, layout.landing, 0.0f, solution.landing_depth,
                        A_level - std::max(spec.landing_thickness, 0.02f), A_level, 0.0f,
                        layout.landing_width, materials, kStairTreadMaterial);
    }
    // Linking waits until the flights and the slab are in, because each prism brings its own
    // vertices and edges of different parts can coincide.
    mesh.link_shared_edges();
    mesh.soften_edges_by_angle(30.0f);
    return mesh;
}

}  // namespace zelkor
