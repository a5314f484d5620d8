// Resampling arcs and circles: a lone disc re-divided from its start, a halved disc whose
// seam vertices stay, spans spread between seams, loose circles, pushed circles, arcs shared
// by faces on both sides, arcs without faces, a far face keeping its attributes through the
// arc's rebuild, and every refusal word for word with the mesh left as it was.
#include "core/edit/curve_resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/mesh/curve_measure.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Builds discs, loose rings and arcs whose curve points match mesh vertices, resamples them with
// resample_circle or resample_arc, and checks both the curve and the faces around it. add_disc and
// arc_between_faces supply most of the scenes, and five_seams cuts a disc further. A seam here is
// a circle vertex where another face meets the circle; such vertices must survive, and they also
// limit which segment counts and radii are accepted. The refusal tests copy the mesh first and use
// expect_same to show that a refused call changed nothing.
constexpr float kResamplePi = 3.1415927f;

// Points run counterclockwise seen from +z, starting at (r, 0, 0), so a face built on them has a
// +z normal. The start is not repeated at the end; a closed curve supplies the last segment
// itself.
std::vector<Vec3> ring_points(float r, int n) {
    std::vector<Vec3> pts;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kResamplePi * float(i) / float(n);
        pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return pts;
}

// Entry i of vertices sits at point i of the curve, which lets the tests pick a seam by its index
// on the circle.
struct Disc {
    std::vector<std::uint32_t> vertices;
    std::uint32_t face = kNoId;
    std::uint64_t curve = 0;
};

Disc add_disc(Mesh& m, float r, int n) {
    Disc d;
    const std::vector<Vec3> pts = ring_points(r, n);
    for (const Vec3& p : pts) d.vertices.push_back(m.add_vertex(p));
    d.face = *m.add_ngon(d.vertices);
    d.curve = m.add_curve(pts, true);
    // Being closed is not enough to be accepted as a circle: the tests also set the bound flag by
    // hand, here and wherever a circle is built without this helper.
    m.curves()[d.curve].bound = 1;
    return d;
}

// Everything a refusal must leave alone.
void expect_same(const Mesh& a, const Mesh& b, const char* what) {
    // The sizes are asserted first because the loops index both meshes with the bounds of the
    // first. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(a.vertices().size(), b.vertices().size()) << what;
    ASSERT_EQ(a.half_edges().size(), b.half_edges().size()) << what;
    ASSERT_EQ(a.edges().size(), b.edges().size()) << what;
    ASSERT_EQ(a.faces().size(), b.faces().size()) << what;
    for (std::uint64_t v = 0; v < a.vertices().size(); ++v) {
        EXPECT_EQ(a.vertices()[v].position(), b.vertices()[v].position()) << what;
        EXPECT_EQ(a.vertices()[v].alive, b.vertices()[v].alive) << what;
    }
    for (std::uint32_t e = 0; e < a.edges().size(); ++e) {
        // Dead entries are compared as well, so a refusal that retired an element and appended a
        // replacement would show.
        EXPECT_EQ(a.edges()[e].alive, b.edges()[e].alive) << what;
    }
    for (std::uint32_t f = 0; f < a.faces().size(); ++f) {
        EXPECT_EQ(a.faces()[f].alive, b.faces()[f].alive) << what;
        EXPECT_EQ(a.face_vertices(f), b.face_vertices(f)) << what;
    }
    ASSERT_EQ(a.curves().size(), b.curves().size()) << what;
    for (std::size_t c = 0; c < a.curves().size(); ++c) {
        EXPECT_EQ(a.curves()[c].points, b.curves()[c].points) << what;
    }
}

TEST(ResampleCircle, LoneDiscStartsAtTheOldStart) {
    Mesh m;
    const Disc d = add_disc(m, 2, 24);
    const Vec3 start = m.curves()[d.curve].points[0];
    const CurveResampleResult r = resample_circle(m, d.curve, 12, 2.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.old_segments, 24);
    EXPECT_EQ(r.new_segments, 12);
    EXPECT_EQ(r.faces_redivided, 1u);
    ASSERT_EQ(m.count_alive_faces(), 1u);
    // The disc is looked up again among the living faces, since resampling may rebuild it under
    // another id.
    const std::uint32_t disc = m.alive_faces()[0];
    const std::vector<std::uint32_t> ring = m.face_vertices(disc);
    ASSERT_EQ(ring.size(), 12u);
    EXPECT_EQ(m.vertices()[ring[0]].position(), start);  // bit for bit
    EXPECT_GT(m.face_normal(disc).normal.z, 0.99f);
    EXPECT_EQ(m.count_alive_vertices(), 12u);  // the old circle's vertices retired
    EXPECT_EQ(m.curves()[d.curve].points.size(), 12u);
    EXPECT_EQ(m.curves()[d.curve].points[0], start);
    EXPECT_TRUE(measure_curve(m.curves()[d.curve]).ok);
    EXPECT_EQ(m.curve_edges(d.curve).size(), 12u);
    // The same through the arc entry, which hands a circle over.
    Mesh n;
    const Disc e = add_disc(n, 1, 10);
    // A closed bound curve is accepted by resample_arc too, here going from 10 to 20 segments.
    EXPECT_TRUE(resample_arc(n, e.curve, 20, 1.0f).ok);
    EXPECT_EQ(n.face_vertices(n.alive_faces()[0]).size(), 20u);
}

TEST(ResampleCircle, NewRadiusOnALoneDisc) {
    Mesh m;
    const Disc d = add_disc(m, 2, 16);
    // No other face meets this circle, so the radius may change together with the segments. The
    // same request on a halved disc is refused further down.
    const CurveResampleResult r = resample_circle(m, d.curve, 8, 3.0f);
    ASSERT_TRUE(r.ok) << r.message;
    const CurveMeasure after = measure_curve(m.curves()[d.curve]);
    ASSERT_TRUE(after.ok);
    EXPECT_NEAR(after.radius, 3.0f, 1e-4f);
    EXPECT_EQ(after.segments, 8);
    // A regular octagon of circumradius r has area 8 * r * r * sin(45 degrees) / 2, which is 2 *
    // sqrt(2) * r * r, or about 25.46 for r = 3.
    EXPECT_NEAR(m.face_area(m.alive_faces()[0]), 2.0f * std::sqrt(2.0f) * 9.0f, 1e-3f);
}

TEST(ResampleCircle, HalvedDiscKeepsItsSeams) {
    Mesh m;
    const Disc d = add_disc(m, 2, 24);
    // The chord joins opposite points, so vertices 0 and 12 become seams and each half keeps 12 of
    // the 24 old segments.
    ASSERT_TRUE(m.split_face_at_corners(d.face, d.vertices[0], d.vertices[12]).ok);
    const Vec3 p0 = m.vertices()[d.vertices[0]].position();
    const Vec3 p12 = m.vertices()[d.vertices[12]].position();
    const CurveResampleResult r = resample_circle(m, d.curve, 12, 2.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.faces_redivided, 2u);
    EXPECT_EQ(m.vertices()[d.vertices[0]].position(), p0);
    EXPECT_EQ(m.vertices()[d.vertices[12]].position(), p12);
    ASSERT_EQ(m.count_alive_faces(), 2u);
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        EXPECT_EQ(ring.size(), 7u);  // six circle segments and the chord
        EXPECT_EQ(std::count(ring.begin(), ring.end(), d.vertices[0]), 1);
        EXPECT_EQ(std::count(ring.begin(), ring.end(), d.vertices[12]), 1);
        EXPECT_GT(m.face_normal(f).normal.z, 0.99f);
    }
    const std::vector<Vec3>& pts = m.curves()[d.curve].points;
    ASSERT_EQ(pts.size(), 12u);
    EXPECT_EQ(pts[0], p0);
    // Each half turn gets 6 of the 12 new segments, so the second seam moves from curve point 12
    // to point 6.
    EXPECT_EQ(pts[6], p12);
    for (const Vec3& p : pts) EXPECT_NEAR(length(p), 2.0f, 1e-4f);
    // Two shared seams and five inner points on each side make 12. Seams duplicated per face would
    // give 14.
    EXPECT_EQ(m.count_alive_vertices(), 12u);
}

TEST(ResampleCircle, SegmentsSpreadByAngleBetweenSeams) {
    Mesh m;
    const Disc d = add_disc(m, 1, 24);
    // A chord from point 0 to point 6 cuts off a quarter.
    ASSERT_TRUE(m.split_face_at_corners(d.face, d.vertices[0], d.vertices[6]).ok);
    const CurveResampleResult r = resample_circle(m, d.curve, 9, 1.0f);
    ASSERT_TRUE(r.ok) << r.message;
    // Sizes are collected unordered because the order of the rebuilt faces is not part of what is
    // tested.
    std::multiset<std::size_t> sizes;
    for (std::uint32_t f : m.alive_faces()) sizes.insert(m.face_vertices(f).size());
    // lroundf(9 / 4) = 2 and lroundf(27 / 4) = 7: the quarter gets 2 segments, the rest 7.
    EXPECT_EQ(sizes, (std::multiset<std::size_t>{3, 8}));
}

// A disc cut by chords so that the circle has five seam points.
Mesh five_seams(Disc& d) {
    Mesh m;
    d = add_disc(m, 2, 24);
    std::uint32_t big = d.face;
    // The chords run 0-5, 5-10, 10-15 and 15-20, so the seams are vertices 0, 5, 10, 15 and 20.
    for (int k = 0; k < 4; ++k) {
        const Mesh::SplitResult s =
            m.split_face_at_corners(big, d.vertices[5 * k], d.vertices[5 * k + 5]);
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(s.ok);
        // The next chord must be cut from the part that still holds the remaining corners, and
        // that part is the face with the returned id.
        big = s.id;
    }
    return m;
}

TEST(ResampleCircle, LooseRingBecomesANewLooseRing) {
    Mesh m;
    const std::vector<Vec3> pts = ring_points(2, 16);
    std::vector<std::uint32_t> ids;
    for (const Vec3& p : pts) ids.push_back(m.add_vertex(p));
    // Making a face and erasing it leaves its edges and vertices behind as a loose ring.
    m.erase_face(*m.add_ngon(ids));
    const std::uint64_t c = m.add_curve(pts, true);
    m.curves()[c].bound = 1;
    const CurveResampleResult r = resample_circle(m, c, 8, 2.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.faces_redivided, 0u);
    EXPECT_EQ(m.count_alive_faces(), 0u);
    // The count shows that the 16 old edges were retired and not left under the 8 new ones.
    EXPECT_EQ(m.count_alive_edges(), 8u);
    EXPECT_EQ(m.count_alive_vertices(), 8u);
    EXPECT_EQ(m.curves()[c].points[0], pts[0]);
    EXPECT_EQ(m.curve_edges(c).size(), 8u);
}

TEST(ResampleCircle, RefusalsReadExactlyAndChangeNothing) {
    struct Case {
        const char* what;
        // Builds a fresh mesh for the case and writes the index of the curve to resample through
        // the reference.
        std::function<Mesh(std::uint64_t&)> build;
        std::uint32_t segments;
        float radius;
        const char* message;
        // The count is 0 when the curve is not accepted as a circle or no longer fits one. The
        // later refusals already know the circle and report its present segments.
        std::int32_t old_segments;
    };
    auto disc = [](std::uint64_t& c) {
        Mesh m;
        c = add_disc(m, 2, 24).curve;
        return m;
    };
    auto halved = [](std::uint64_t& c) {
        Mesh m;
        const Disc d = add_disc(m, 2, 24);
        m.split_face_at_corners(d.face, d.vertices[0], d.vertices[12]);
        c = d.curve;
        return m;
    };
    // Five seams need at least one segment between each neighbouring pair, so asking for 4 must
    // fail although 4 is within the general range.
    auto seams5 = [](std::uint64_t& c) {
        Disc d;
        Mesh m = five_seams(d);
        c = d.curve;
        return m;
    };
    auto cylinder = [](std::uint64_t& c) {
        Mesh m;
        const Disc d = add_disc(m, 2, 24);
        m.extrude_face_along_vector(d.face, {0, 0, 1});
        c = d.curve;
        return m;
    };
    // A valid circle curve with no vertices, edges or faces under it, unlike the loose ring above,
    // which has edges to replace.
    auto bare = [](std::uint64_t& c) {
        Mesh m;
        c = m.add_curve(ring_points(2, 12), true);
        m.curves()[c].bound = 1;
        return m;
    };
    auto bent = [](std::uint64_t& c) {
        Mesh m;
        std::vector<Vec3> pts = ring_points(2, 12);
        // Point 3 moves out from radius 2 to 2.2, so the points no longer fit one circle.
        pts[3] = pts[3] * 1.1f;
        c = m.add_curve(pts, true);
        m.curves()[c].bound = 1;
        return m;
    };
    auto arc = [](std::uint64_t& c) {
        Mesh m;
        c = m.add_curve({{1, 0, 0}, {0.7071068f, 0.7071068f, 0}, {0, 1, 0}}, false);
        m.curves()[c].arc = 1;
        return m;
    };
    // Comparisons with NaN are false, so a plain test for radius <= 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"not bound", arc, 12, 2, "that is not a circle", 0},
        {"off the circle", bent, 12, 2, "the circle's points no longer lie on one circle", 0},
        {"two segments", disc, 2, 2, "segments must be between 3 and 999", 24},
        {"a thousand", disc, 1000, 2, "segments must be between 3 and 999", 24},
        {"zero radius", disc, 12, 0, "the radius must be more than zero", 24},
        {"radius not a number", disc, 12, nan, "the radius must be more than zero", 24},
        {"pushed", cylinder, 12, 2,
         "the circle is part of a 3D shape (a cylinder, a recess or a hole) -- change its "
         "Segments before you Push/Pull it",
         24},
        {"no geometry", bare, 8, 2, "the circle has no face to re-divide", 12},
        {"radius with seams", halved, 12, 3,
         "the circle is cut into the face it was drawn on -- change its Segments, or redraw it "
         "to change the radius",
         24},
        {"fewer than the seams", seams5, 4, 2,
         "the circle needs at least 5 segments here: other faces meet it at that many points",
         24},
    };
    for (const Case& c : cases) {
        std::uint64_t curve = 0;
        Mesh m = c.build(curve);
        // The copy is taken after the build and before the call, so it holds exactly what the
        // refusal must preserve.
        const Mesh before = m;
        const CurveResampleResult r = resample_circle(m, curve, c.segments, c.radius);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.old_segments, c.old_segments) << c.what;
        EXPECT_EQ(r.new_segments, 0) << c.what;
        expect_same(m, before, c.what);
    }
    Mesh m;
    // Index 5 in a mesh without curves must give the ordinary refusal and not read past the list.
    EXPECT_EQ(resample_circle(m, 5, 12, 1).message, "that is not a circle");
}

// An 8-segment quarter arc bounding a pie, with a face on its other side too.
struct ArcScene {
    Mesh mesh;
    std::uint64_t curve = 0;
    // Entry i sits at point i of the curve, ends included, so there are nine entries for eight
    // segments.
    std::vector<std::uint32_t> arc_vertices;
};

ArcScene arc_between_faces(bool second_face) {
    ArcScene s;
    Mesh& m = s.mesh;
    std::vector<Vec3> pts;
    for (int i = 0; i <= 8; ++i) {
        const float a = kResamplePi / 2 * float(i) / 8.0f;
        pts.push_back({std::cos(a), std::sin(a), 0});
    }
    // The pie is the centre followed by the nine arc points, counterclockwise. It is added first,
    // which makes it face 0.
    std::vector<std::uint32_t> pie{m.add_vertex({0, 0, 0})};
    for (const Vec3& p : pts) {
        s.arc_vertices.push_back(m.add_vertex(p));
        pie.push_back(s.arc_vertices.back());
    }
    m.add_ngon(pie);
    if (second_face) {
        // The outer face walks the arc backwards. Neighbouring faces must run along a shared edge
        // in opposite directions, and this also gives both faces a +z normal.
        std::vector<std::uint32_t> outside(s.arc_vertices.rbegin(), s.arc_vertices.rend());
        outside.push_back(m.add_vertex({2, 2, 0}));
        m.add_ngon(outside);
    }
    // Both faces use the same vertex ids along the arc, and this call links their edges there so
    // that the arc is shared.
    m.link_shared_edges();
    s.curve = m.add_curve(pts, false);
    m.curves()[s.curve].arc = 1;
    return s;
}

TEST(ResampleArc, SharedArcGetsOneSetOfInnerVertices) {
    ArcScene s = arc_between_faces(true);
    Mesh& m = s.mesh;
    const Vec3 first = m.vertices()[s.arc_vertices.front()].position();
    const Vec3 last = m.vertices()[s.arc_vertices.back()].position();
    const std::uint64_t vertices = m.vertices().size();
    const CurveResampleResult r = resample_arc(m, s.curve, 16, 1.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.old_segments, 8);
    EXPECT_EQ(r.new_segments, 16);
    EXPECT_EQ(r.faces_redivided, 2u);
    // Sixteen segments have 15 points between the two kept ends. If each face made its own set,
    // the list would grow by 30. The old inner vertices keep their slots, so they do not lower the
    // size.
    EXPECT_EQ(m.vertices().size(), vertices + 15);
    EXPECT_EQ(m.vertices()[s.arc_vertices.front()].position(), first);
    EXPECT_EQ(m.vertices()[s.arc_vertices.back()].position(), last);
    ASSERT_EQ(m.count_alive_faces(), 2u);
    std::vector<std::set<std::uint32_t>> rings;
    for (std::uint32_t f : m.alive_faces()) {
        const std::vector<std::uint32_t> ring = m.face_vertices(f);
        EXPECT_EQ(ring.size(), 18u);  // 17 arc points and one more corner
        rings.emplace_back(ring.begin(), ring.end());
        EXPECT_TRUE(rings.back().count(s.arc_vertices.front()));
        EXPECT_TRUE(rings.back().count(s.arc_vertices.back()));
    }
    // New vertices are appended, so their ids start at the old size. Each must be a corner of both
    // faces, or the arc would open into a crack.
    for (std::uint64_t v = vertices; v < vertices + 15; ++v) {
        EXPECT_TRUE(rings[0].count(std::uint32_t(v)) && rings[1].count(std::uint32_t(v)));
    }
    const std::vector<Vec3>& pts = m.curves()[s.curve].points;
    ASSERT_EQ(pts.size(), 17u);
    EXPECT_EQ(pts.front(), first);
    EXPECT_EQ(pts.back(), last);
}

TEST(ResampleArc, ArcWithoutFacesChangesOnlyItsCurve) {
    Mesh m;
    std::vector<Vec3> pts;
    for (int i = 0; i <= 4; ++i) {
        const float a = kResamplePi * float(i) / 4.0f;
        pts.push_back({std::cos(a), std::sin(a), 0});
    }
    // This unrelated triangle gives the mesh some geometry that the arc does not touch.
    m.add_triangle(m.add_vertex({5, 5, 0}), m.add_vertex({6, 5, 0}), m.add_vertex({5, 6, 0}));
    const std::uint64_t c = m.add_curve(pts, false);
    m.curves()[c].arc = 1;
    // Read after the setup, so that a difference could come only from the resampling.
    const std::uint64_t revision = m.revision();
    const CurveResampleResult r = resample_arc(m, c, 6, 2.0f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.faces_redivided, 0u);
    // With no edges along the arc, only the curve's points are replaced and the mesh revision
    // stays as it was. For the same reason the radius may go from 1 to 2.
    EXPECT_EQ(m.revision(), revision);
    const CurveMeasure after = measure_arc(m.curves()[c]);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.segments, 6);
    EXPECT_NEAR(after.radius, 2.0f, 1e-4f);
    EXPECT_NEAR(after.sweep, kResamplePi, 1e-4f);
}

TEST(ResampleArc, FarFaceKeepsExtrasUvsAndHiddenEdges) {
    ArcScene s = arc_between_faces(false);
    Mesh& m = s.mesh;
    std::vector<std::uint32_t> far;
    for (const Vec3& p : std::vector<Vec3>{{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}}) {
        far.push_back(m.add_vertex(p));
    }
    const std::uint32_t f = *m.add_ngon(far);
    FaceExtras extras;
    extras.back_material = 6;
    extras.receives_shadows = 0;
    m.set_face_extras(f, extras);
    m.set_face_material(f, 2);
    ASSERT_TRUE(m.set_face_uvs(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    const std::uint32_t hidden = m.face_edges(f)[1];
    m.set_edge_visible(hidden, 0);
    const CurveResampleResult r = resample_arc(m, s.curve, 4, 1.0f);
    ASSERT_TRUE(r.ok) << r.message;
    std::uint32_t kept = kNoId;
    for (std::uint32_t g : m.alive_faces()) {
        // Face ids may change in the rebuild but vertex ids must not, so the face is found by its
        // corner ring. The comparison also requires the same first corner, on which the order of
        // the UVs and edges depends.
        if (m.face_vertices(g) == far) kept = g;
    }
    ASSERT_NE(kept, kNoId);
    EXPECT_EQ(m.faces()[kept].extras, extras);
    EXPECT_EQ(m.faces()[kept].material, 2);
    std::vector<Uv> uvs;
    ASSERT_TRUE(m.face_corner_uvs(kept, uvs));
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(uvs[2].u, 1.0f);
    EXPECT_EQ(uvs[2].v, 1.0f);
    // The hidden edge is found again by its place in the ring, not by its old id. Edge 0 is
    // checked as well, to show that the flag neither moved nor spread.
    EXPECT_EQ(m.edges()[m.face_edges(kept)[1]].visible, 0);
    EXPECT_EQ(m.edges()[m.face_edges(kept)[0]].visible, 1);
}

TEST(ResampleArc, RefusalsReadExactlyAndChangeNothing) {
    struct Case {
        const char* what;
        bool face;
        std::uint32_t segments;
        float radius;
        const char* message;
    };
    const Case cases[] = {
        {"one segment", false, 1, 1, "segments must be between 2 and 999"},
        {"a thousand", false, 1000, 1, "segments must be between 2 and 999"},
        {"zero radius", false, 4, 0, "the radius must be more than zero"},
        {"negative radius", false, 4, -1, "the radius must be more than zero"},
        {"radius with a face", true, 8, 2,
         "the arc already divides a face -- change its Segments, or redraw it to change the "
         "radius"},
    };
    for (const Case& c : cases) {
        ArcScene s = arc_between_faces(c.face);
        // The helper always adds the pie, so the cases without a face erase it here and leave the
        // arc as loose edges.
        if (!c.face) s.mesh.erase_face(0);
        const Mesh before = s.mesh;
        const CurveResampleResult r = resample_arc(s.mesh, s.curve, c.segments, c.radius);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        // The arc itself is valid in these cases, so its 8 segments are reported even though the
        // request is refused.
        EXPECT_EQ(r.old_segments, 8) << c.what;
        expect_same(s.mesh, before, c.what);
    }
    // Not arcs: out of range, dead, a plain polyline; points off their circle.
    ArcScene s = arc_between_faces(false);
    EXPECT_EQ(resample_arc(s.mesh, 7, 4, 1).message, "that is not an arc");
    const std::uint64_t plain = s.mesh.add_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    EXPECT_EQ(resample_arc(s.mesh, plain, 4, 1).message, "that is not an arc");
    s.mesh.curves()[plain].alive = 0;
    // The arc flag is set on the dead curve so that the refusal can come only from its being dead.
    s.mesh.curves()[plain].arc = 1;
    EXPECT_EQ(resample_arc(s.mesh, plain, 4, 1).message, "that is not an arc");
    // The middle one of nine points moves from radius 1 to 1.01, which must already count as off
    // the circle. The arc is then not measured, so the old segment count is 0.
    s.mesh.curves()[s.curve].points[4] = s.mesh.curves()[s.curve].points[4] * 1.01f;
    const CurveResampleResult off = resample_arc(s.mesh, s.curve, 4, 1);
    EXPECT_EQ(off.message, "the arc's points no longer lie on one circle");
    EXPECT_EQ(off.old_segments, 0);
    // The arc cut by another face's corner in its middle is no longer followed whole.
    ArcScene cut = arc_between_faces(false);
    // The triangle uses the arc edge between points 3 and 4. Once the pie is erased, that edge
    // still borders a face while the rest of the arc is loose.
    cut.mesh.add_triangle(cut.arc_vertices[3], cut.arc_vertices[4], cut.mesh.add_vertex({3, 3, 0}));
    cut.mesh.erase_face(0);
    const Mesh before = cut.mesh;
    EXPECT_EQ(resample_arc(cut.mesh, cut.curve, 4, 1.0f).message,
              "the arc is part of a 3D shape now, or something has cut it -- change its "
              "Segments before pushing it");
    expect_same(cut.mesh, before, "cut");
}

}  // namespace
}  // namespace zelkor
