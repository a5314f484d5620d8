// The inference engine: ranks, distances, sticky allowances, edge and face tests, axes from
// the anchor, cached guide crossings, bound centres, instances and the locked form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/mesh/mesh.h"
#include "support/box_mesh.h"
#include "tools/inference.h"

namespace zelkor {
namespace {

// Builds small meshes, indexes them into an InferenceEngine and checks which kind of snap a cursor
// near a known feature gets, where it lands and how it is labelled. A mesh has to be filled before
// the rebuild that indexes it, while the anchor, locked direction and cut are set on the engine
// afterwards and act on the next query. The engine also remembers its sticky snap and last edge
// direction between queries, so the sticky snap is often cleared before moving to another feature.
// Kinds are compared as bare numbers, with 0 for no snap; the label table further down pairs them
// with names.
constexpr float kT = 0.15f;

// Components are compared one by one. The default of 1e-5 suits positions up to about 50, where
// neighbouring floats are about 4e-6 apart; it would be too tight for coordinates near 1e6.
void expect_near3(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// GoogleTest makes a new fixture for each test, so no anchor, lock, cut or sticky snap carries
// over from one test to the next.
struct EngineFixture : ::testing::Test {
    Mesh mesh;
    InferenceEngine engine;
    void rebuild() { rebuild_inference_with_index(engine, mesh); }
};

TEST_F(EngineFixture, EmptyModelSnapsOnlyToTheOrigin) {
    rebuild();
    // The cursor is 0.071 from the origin, inside kT. When nothing is in reach, as in the second
    // query, the result carries the cursor's own position unchanged.
    const SnapResult at = infer_point(engine, Vec3{0.05f, 0.05f, 0.0f}, kT);
    EXPECT_EQ(at.kind, 14);
    EXPECT_EQ(at.text, "Origin");
    expect_near3(at.position, Vec3{});
    const SnapResult away = infer_point(engine, Vec3{3.0f, 2.0f, 1.0f}, kT);
    EXPECT_EQ(away.kind, 0);
    EXPECT_EQ(away.text, "");
    expect_near3(away.position, Vec3{3.0f, 2.0f, 1.0f});
}

TEST_F(EngineFixture, PriorityBeatsDistanceAndEqualDistancesKeepTheSmallerKey) {
    // The curve is 0.3 long so that at x = 10.14 its far end is 0.16 away, out of reach, leaving
    // the near end and the midpoint at 10.15 to compete.
    mesh.add_curve({Vec3{10, 0, 0}, Vec3{10.3f, 0, 0}}, false);
    mesh.add_curve({Vec3{4, 0, 0}, Vec3{4, -1, 0}}, false);
    mesh.add_curve({Vec3{4.25f, 0, 0}, Vec3{4.25f, -1, 0}}, false);
    rebuild();
    // The Endpoint 0.14 away beats the Midpoint 0.01 away.
    SnapResult r = infer_point(engine, Vec3{10.14f, 0, 0}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{10, 0, 0});
    engine.clear_sticky_snap();
    // 4.125 is exact in binary and exactly 0.125 from both ends, so the tie is real and the curve
    // added first wins.
    r = infer_point(engine, Vec3{4.125f, 0, 0}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{4, 0, 0});
}

TEST_F(EngineFixture, StickyEndpointHoldsToOnePointEightyFiveTolerances) {
    mesh.add_curve({Vec3{5, 5, 0}, Vec3{5, 8, 0}}, false);
    mesh.add_curve({Vec3{7, 5, 0}, Vec3{7, 8, 0}}, false);
    rebuild();
    // This query is a step of its own: it makes the endpoint at (5, 5, 0) the sticky one, which
    // the next query relies on.
    ASSERT_EQ(infer_point(engine, Vec3{5.1f, 5, 0}, kT).kind, 1);
    // 0.27 away: held by the sticky allowance 0.2775.
    SnapResult r = infer_point(engine, Vec3{5.27f, 5, 0}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{5, 5, 0});
    // 0.29 away: beyond it.
    EXPECT_EQ(infer_point(engine, Vec3{5.29f, 4.9f, 0}, kT).kind, 0);
    // Another endpoint, not the sticky one, is taken only within t.
    ASSERT_EQ(infer_point(engine, Vec3{5.1f, 5, 0}, kT).kind, 1);
    // The cursor is 0.2 from this end, more than kT but less than the sticky allowance. It lies
    // below the curve's end, so the curve itself is no nearer and cannot give an edge snap.
    EXPECT_EQ(infer_point(engine, Vec3{7, 4.8f, 0}, kT).kind, 0);
    // A rebuild forgets the sticky snap.
    ASSERT_EQ(infer_point(engine, Vec3{5.1f, 5, 0}, kT).kind, 1);
    rebuild();
    EXPECT_EQ(engine.sticky_kind, 0);
    EXPECT_EQ(infer_point(engine, Vec3{5.27f, 5, 0}, kT).kind, 0);
}

TEST_F(EngineFixture, EdgeEndsBelongToEndpointsAndTheMiddleIsOnEdge) {
    mesh.add_curve({Vec3{0, 5, 0}, Vec3{1, 5, 0}}, false);
    rebuild();
    // The nearest point of the curve is 0.05 away and the end slightly further at 0.051, yet the
    // end wins.
    SnapResult r = infer_point(engine, Vec3{0.01f, 5.05f, 0}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{0, 5, 0});
    engine.clear_sticky_snap();
    // Here the end is 0.304 away and the midpoint 0.206, both out of reach, so only the line of
    // the curve is left.
    r = infer_point(engine, Vec3{0.3f, 5.05f, 0}, kT);
    EXPECT_EQ(r.kind, 3);
    EXPECT_STREQ(snap_label(r), "On Edge");
    expect_near3(r.position, Vec3{0.3f, 5, 0});
    expect_near3(r.direction, Vec3{1, 0, 0});
    // A query has this side effect on the engine: an edge snap leaves its direction behind for
    // later use.
    ASSERT_TRUE(engine.last_edge_dir.has_value());
    expect_near3(*engine.last_edge_dir, Vec3{1, 0, 0});
}

TEST_F(EngineFixture, CrossingEdgesGiveAnIntersectionButNotAtAnEndPoint) {
    // The curves are 2.5 long so that their midpoints lie 0.25 from the crossing. The cursor is
    // then 0.206 from each midpoint, out of reach, and only the crossing and the two lines
    // compete.
    mesh.add_curve({Vec3{19, 0, 0}, Vec3{21.5f, 0, 0}}, false);
    mesh.add_curve({Vec3{20, -1, 0}, Vec3{20, 1.5f, 0}}, false);
    mesh.add_curve({Vec3{29, 0, 0}, Vec3{31.5f, 0, 0}}, false);
    mesh.add_curve({Vec3{30, 0, 0}, Vec3{30, 1.5f, 0}}, false);
    rebuild();
    SnapResult r = infer_point(engine, Vec3{20.05f, 0.05f, 0}, kT);
    EXPECT_EQ(r.kind, 13);
    EXPECT_EQ(r.text, "Intersection");
    expect_near3(r.position, Vec3{20, 0, 0});
    // The T meets at the second curve's end: that end is an Endpoint, not a crossing.
    engine.clear_sticky_snap();
    r = infer_point(engine, Vec3{30.05f, 0.05f, 0}, kT);
    EXPECT_EQ(r.kind, 1);
}

TEST_F(EngineFixture, PerpendicularFootOfTheAnchorRanksAboveOnEdge) {
    mesh.add_curve({Vec3{-5, 10, 0}, Vec3{5, 10, 0}}, false);
    rebuild();
    engine.anchor = Vec3{1, 13, 0};
    // The foot of the anchor on the line y = 10 is (1, 10, 0). It is 0.054 from the cursor against
    // 0.02 for the line itself, so rank decides and not distance; the direction runs from the
    // anchor to the foot.
    const SnapResult r = infer_point(engine, Vec3{1.05f, 10.02f, 0}, kT);
    EXPECT_EQ(r.kind, 6);
    EXPECT_EQ(r.text, "Perpendicular to Edge");
    expect_near3(r.position, Vec3{1, 10, 0});
    expect_near3(r.direction, Vec3{0, -1, 0});
}

TEST_F(EngineFixture, AxisConeFromTheAnchorHoldsAtAnyDistance) {
    rebuild();
    engine.anchor = Vec3{0, 0, 0};
    struct Case {
        Vec3 cursor;
        SnapKind kind;
        const char* text;
        Vec3 position;
    };
    // The test is an angle at the anchor, not a distance: 0.07 over 1 is 4.0 degrees and holds,
    // 0.09 over 1 is 5.1 degrees and does not. The snap drops the cursor onto the axis, so its
    // coordinate along the axis is kept, and the negative side counts as well.
    const Case cases[] = {
        {{1, 0.07f, 0}, 5, "Parallel X", {1, 0, 0}},
        {{1, 0.09f, 0}, 0, "", {1, 0.09f, 0}},
        {{0.05f, 40, 0}, 5, "Parallel Y", {0, 40, 0}},
        {{0.01f, 0.02f, -3}, 5, "Parallel Z", {0, 0, -3}},
    };
    for (const Case& c : cases) {
        const SnapResult r = infer_point(engine, c.cursor, kT);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.text, c.text);
        expect_near3(r.position, c.position);
    }
    // The label comes from the direction of the snap, not from its text, which is "Parallel X"
    // here.
    EXPECT_STREQ(snap_label(infer_point(engine, Vec3{1, 0.07f, 0}, kT)), "On Red Axis");
    // The acquired edge direction gives a cone of about 23 degrees.
    engine.parallel_dir = normalize(Vec3{1, 1, 0});
    // The cursor is 4.4 degrees off the diagonal and far outside the cones of the axes. Projected
    // onto the diagonal both coordinates become (3 + 3.5) / 2 = 3.25.
    const SnapResult p = infer_point(engine, Vec3{3, 3.5f, 0}, kT);
    EXPECT_EQ(p.kind, 5);
    EXPECT_EQ(p.text, "Parallel to Edge");
    expect_near3(p.position, Vec3{3.25f, 3.25f, 0}, 1e-4f);
}

TEST_F(EngineFixture, OnFaceUsesAPlaneToleranceOfFivePercentOfT) {
    const std::uint32_t a = mesh.add_vertex({2, 2, 0});
    const std::uint32_t b = mesh.add_vertex({4, 2, 0});
    const std::uint32_t c = mesh.add_vertex({4, 4, 0});
    const std::uint32_t d = mesh.add_vertex({2, 4, 0});
    ASSERT_TRUE(mesh.add_quad(a, b, c, d).has_value());
    rebuild();
    // Five percent of 0.15 is 0.0075, so a height of 0.006 is still on the face and is projected
    // away. With a tolerance of 0.01 the limit is 0.0005 and the same cursor misses. The edges are
    // at least 0.6 away and cannot take part.
    SnapResult r = infer_point(engine, Vec3{3.2f, 3.4f, 0.006f}, kT);
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.text, "On Face");
    expect_near3(r.position, Vec3{3.2f, 3.4f, 0});
    r = infer_point(engine, Vec3{3.2f, 3.4f, 0.006f}, 0.01f);
    EXPECT_EQ(r.kind, 0);
    // Outside the polygon: no face.
    EXPECT_EQ(infer_point(engine, Vec3{5.2f, 3.4f, 0.0f}, kT).kind, 0);
}

TEST_F(EngineFixture, MeshVerticesAndMidpointsComeFromTheIndex) {
    test::add_box(mesh, Vec3{10, 10, 0}, Vec3{12, 12, 2});
    rebuild();
    SnapResult r = infer_point(engine, Vec3{12.05f, 12.05f, 2.05f}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{12, 12, 2});
    engine.clear_sticky_snap();
    // The cursor is 0.071 from the midpoint and a little nearer to the edge it lies on, so the
    // midpoint wins by rank.
    r = infer_point(engine, Vec3{11.05f, 12.0f, 2.05f}, kT);
    EXPECT_EQ(r.kind, 2);
    expect_near3(r.position, Vec3{11, 12, 2});
    ASSERT_TRUE(engine.last_edge_dir.has_value());
    // The midpoint snap records the edge's direction too. Only its size along X is checked, as the
    // edge may run either way.
    EXPECT_NEAR(std::fabs(engine.last_edge_dir->x), 1.0f, 1e-5f);
    // Without the index, no mesh snaps.
    rebuild_inference_without_index(engine, mesh);
    EXPECT_TRUE(engine.no_index);
    EXPECT_EQ(infer_point(engine, Vec3{12.05f, 12.05f, 2.05f}, kT).kind, 0);
}

// Counts what the rebuild put in the engine's cache, not what a query returns, so it needs no
// cursor.
std::size_t count_kind(const InferenceEngine& engine, SnapKind kind) {
    std::size_t n = 0;
    for (const InferenceCandidate& c : engine.candidates) n += c.kind == kind ? 1 : 0;
    return n;
}

TEST_F(EngineFixture, GuideCrossingsAreCachedForTwoToNinetySixGuides) {
    struct Case {
        int vertical;
        int horizontal;
        std::size_t crossings;
    };
    // The limit is on the sum of guides: 48 + 48 = 96 still caches all 2304 crossings, while 49 +
    // 48 = 97 caches none at all rather than a part. Parallel guides add no crossings.
    for (const Case c : {Case{48, 48, 48 * 48}, Case{49, 48, 0}, Case{1, 1, 1}, Case{1, 0, 0}}) {
        Mesh m;
        // Each guide runs from -1 to 100 and the horizontal ones sit at half units, so each
        // vertical guide meets each horizontal one well inside both and never at an end.
        for (int i = 0; i < c.vertical; ++i) m.add_guide({float(i), -1, 0}, {float(i), 100, 0}, 0);
        for (int i = 0; i < c.horizontal; ++i) m.add_guide({-1, float(i) + 0.5f, 0}, {100, float(i) + 0.5f, 0}, 0);
        InferenceEngine e;
        rebuild_inference_with_index(e, m);
        EXPECT_EQ(count_kind(e, 13), c.crossings) << c.vertical << " + " << c.horizontal;
    }
}

TEST_F(EngineFixture, InfiniteGuidesReachAThousandEachWayAndGuidePointsAreLabelled) {
    // The last argument makes the guide infinite, so its two points only fix the line. That is why
    // x = 700 still snaps although the points are at 0 and 1, while x = 1200 is past the reach.
    mesh.add_guide({0, 50, 0}, {1, 50, 0}, 1);
    rebuild();
    SnapResult r = infer_point(engine, Vec3{700, 50.05f, 0}, kT);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(infer_point(engine, Vec3{1200, 50.05f, 0}, kT).kind, 0);
    // This cursor is by the guide's second defining point. The result's text is just "Guide", and
    // snap_label turns it into the longer name.
    r = infer_point(engine, Vec3{1, 50.05f, 0}, kT);
    EXPECT_EQ(r.text, "Guide");
    EXPECT_STREQ(snap_label(r), "Guide Point");
}

TEST_F(EngineFixture, BoundCentreNeedsBothReferenceVerticesLive) {
    const Vec3 ring[4] = {{10, 10, 0}, {11, 10, 0}, {11, 11, 0}, {10, 11, 0}};
    std::uint32_t ids[4];
    for (int i = 0; i < 4; ++i) ids[i] = mesh.add_vertex(ring[i]);
    ASSERT_TRUE(mesh.add_quad(ids[0], ids[1], ids[2], ids[3]).has_value());
    // This curve runs through the same positions as the quad's live vertices. The next one has the
    // same shape and the same bound flag but no mesh vertices beneath it, so it yields no centre.
    const std::uint32_t live = mesh.add_curve({ring[0], ring[1], ring[2], ring[3]}, true);
    mesh.curves()[live].bound = 1;
    const std::uint32_t gone =
        mesh.add_curve({Vec3{20, 10, 0}, Vec3{21, 10, 0}, Vec3{21, 11, 0}, Vec3{20, 11, 0}}, true);
    mesh.curves()[gone].bound = 1;
    rebuild();
    auto has_centre = [&](Vec3 at) {
        // points_near returns the nearby hits side by side, so a centre can be looked for without
        // competing with snaps of higher rank.
        for (const PointHit& h : engine.points_near(at, 0.01f)) {
            if (h.kind == 12 && distance(h.position, at) < 1e-5f) return true;
        }
        return false;
    };
    EXPECT_TRUE(has_centre(Vec3{10.5f, 10.5f, 0}));
    EXPECT_FALSE(has_centre(Vec3{20.5f, 10.5f, 0}));
}

// The derived points inside a frustum: edge midpoints and regular face centres of the
// edited mesh and of the other meshes (in the edited mesh's coordinates), appended.
TEST_F(EngineFixture, PointsInFrustumAppendsMidpointsAndCentresOfEveryMesh) {
    // A box (midpoints only: a square is not a regular polygon of more than four sides)
    // topped by a hexagon whose centre is (1, 1, 2).
    auto build = [](Mesh& m) {
        test::add_box(m, Vec3{0, 0, 0}, Vec3{2, 2, 2});
        std::vector<std::uint32_t> ring;
        for (int k = 0; k < 6; ++k) {
            const float a = static_cast<float>(k) * 3.14159265f / 3.0f;
            ring.push_back(m.add_vertex(Vec3{1 + 0.5f * std::cos(a), 1 + 0.5f * std::sin(a), 2}));
        }
        // A failed ASSERT returns from the lambda only, not from the test, and compiles because
        // the lambda returns nothing.
        ASSERT_TRUE(m.add_ngon(ring));
    };
    build(mesh);
    Mesh other;
    build(other);
    rebuild();
    // The other mesh is given by its index and a transform, so its hexagon centre must come back
    // at (11, 1, 2) and not at (1, 1, 2).
    engine.set_other_meshes({{other.spatial_index(), Mat4::translation(Vec3{10, 0, 0})}});
    // The slab 1.5 <= z <= 2.5 holds every box's top face and the top edges' midpoints.
    const QueryPlane slab[2] = {{0, 0, 1, 2.5f}, {0, 0, -1, -1.5f}};
    // The vector starts with one entry of its own to show that results are added behind it; the
    // searches below therefore start at index 1.
    std::vector<RegionPoint> found{RegionPoint{Vec3{7, 7, 7}, 99, "kept"}};
    engine.points_in_frustum(slab, 2, found);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].kind, 99);
    auto has = [&](Vec3 at, SnapKind kind, const char* label) {
        for (std::size_t i = 1; i < found.size(); ++i) {
            if (found[i].kind == kind && distance(found[i].position, at) < 1e-5f &&
                std::strcmp(found[i].text, label) == 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(Vec3{1, 1, 2}, 12, "Center"));
    EXPECT_TRUE(has(Vec3{1, 0, 2}, 2, "Midpoint"));
    EXPECT_TRUE(has(Vec3{11, 1, 2}, 12, "Center"));
    EXPECT_TRUE(has(Vec3{12, 1, 2}, 2, "Midpoint"));
    // The box's upright edges have their midpoints at z = 1 and the lower edges at z = 0, so
    // either would show up here if the planes were ignored.
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].kind == 2 || found[i].kind == 12);
        EXPECT_GE(found[i].position.z, 1.5f);
    }
    // A frustum that misses everything adds nothing; no planes add nothing.
    const QueryPlane above[1] = {{0, 0, -1, -50.0f}};
    const std::size_t before = found.size();
    engine.points_in_frustum(above, 1, found);
    engine.points_in_frustum(slab, 0, found);
    EXPECT_EQ(found.size(), before);
}

TEST_F(EngineFixture, InstancePointsArriveInWorldCoordinates) {
    Mesh part;
    test::add_box(part, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    std::vector<std::pair<std::shared_ptr<MeshSpatialIndex>, Mat4>> list;
    list.emplace_back(part.spatial_index(), Mat4::translation(Vec3{50, 0, 0}));
    // An entry without an index is skipped, which is why two entries give a single instance below.
    list.emplace_back(nullptr, Mat4{});
    rebuild();
    engine.set_other_meshes(list);
    ASSERT_EQ(engine.instances.size(), 1u);
    const SnapResult r = infer_point(engine, Vec3{51.05f, 1.02f, 1.0f}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{51, 1, 1});
    const std::vector<PointHit> hits = engine.points_near(Vec3{51, 1, 1}, 0.01f);
    ASSERT_FALSE(hits.empty());
    // The bits of the key from 60 up tell the source of a point; 5 marks one that came from an
    // instance.
    EXPECT_EQ(hits[0].key >> 60, 5u);
    // A cursor on the instance's top face snaps onto its plane.
    engine.clear_sticky_snap();
    // The cursor is 0.004 above the top face, within the plane tolerance of 0.0075, and 0.3 or
    // more from its edges.
    const SnapResult face = infer_point(engine, Vec3{50.3f, 0.4f, 1.004f}, kT);
    EXPECT_EQ(face.kind, 4);
    EXPECT_NEAR(face.position.z, 1.0f, 1e-5f);
}

// What the active section cuts away (everything above z = 1 here) gives no snap, as the view
// shows nothing there: the mesh's vertices, midpoints and face points, a free curve's line and
// its crossings, another mesh's corners; a point on the plane itself is kept, and so are the
// guides, which the view draws whole. The derived points inside a frustum pass over it too.
TEST_F(EngineFixture, WhatASectionCutsAwayGivesNoSnap) {
    test::add_box(mesh, Vec3{0, 0, 0}, Vec3{2, 2, 2});
    mesh.add_curve({Vec3{5, 0, 2}, Vec3{7, 0, 2}}, false);
    mesh.add_curve({Vec3{19, 0, 2}, Vec3{21.5f, 0, 2}}, false);
    mesh.add_curve({Vec3{20, -1, 2}, Vec3{20, 1.5f, 2}}, false);
    mesh.add_guide({-1, 10, 2}, {3, 10, 2}, 0);
    Mesh part;
    test::add_box(part, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    rebuild();
    // The box of the other mesh is lifted by 1 and spans z = 1 to 2, so its lower corners lie
    // exactly on the cutting plane and its upper ones above it.
    engine.set_other_meshes({{part.spatial_index(), Mat4::translation(Vec3{50, 0, 1})}});
    const CutAwayPlane above{{0, 0, 1}, {0, 0, 1}};
    struct Case {
        const char* name;
        Vec3 cursor;
        SnapKind plain;  // without the cut
        SnapKind cut;    // with it
        bool guide;      // what is snapped to is a guide's, which the cut takes nothing of
    };
    // The features that are cut lie at z = 2, a whole unit above the plane. Nothing that remains
    // is within kT of those cursors, so they fall to 0 and not to some lesser snap.
    const Case cases[] = {
        {"a corner of the box's top", {2.05f, 2.05f, 2.05f}, 1, 0, false},
        {"the middle of a top edge", {1.05f, 2.0f, 2.05f}, 2, 0, false},
        {"on the top face", {1.2f, 1.4f, 2.004f}, 4, 0, false},
        {"a corner of the box's foot", {2.05f, 2.05f, 0.05f}, 1, 1, false},
        {"along a free curve", {6.3f, 0.05f, 2}, 3, 0, false},
        {"where two curves cross", {20.05f, 0.05f, 2}, 13, 0, false},
        {"a top corner of the other mesh", {51.05f, 1.02f, 2}, 1, 0, false},
        {"a corner of the other mesh on the plane", {51.05f, 1.02f, 1}, 1, 1, false},
        {"a guide's end", {-0.95f, 10.05f, 2}, 1, 1, true},
        {"along a guide", {1.3f, 10.05f, 2}, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.cut.reset();
        // An endpoint taken by the query without the cut would otherwise still be sticky when the
        // cut is put on, and the other way round in the next case.
        engine.clear_sticky_snap();
        EXPECT_EQ(infer_point(engine, c.cursor, kT).kind, c.plain);
        // The cut is read at query time, so setting it needs no rebuild.
        engine.cut = above;
        engine.clear_sticky_snap();
        const SnapResult r = infer_point(engine, c.cursor, kT);
        EXPECT_EQ(r.kind, c.cut);
        // With kind 0 the position is the cursor itself, which may well lie in the part cut away,
        // so only real snaps are checked.
        if (r.kind != 0) {
            EXPECT_EQ(above.cuts_away(r.position), c.guide);
        }
        // The raw hits must obey the cut as well. Comparing five characters lets both "Guide" and
        // "Guide Mid" through as guide points.
        for (const PointHit& h : engine.points_near(c.cursor, kT))
            EXPECT_TRUE(!above.cuts_away(h.position) || std::strncmp(h.text, "Guide", 5) == 0)
                << h.text;
    }
    // Locked along X from the foot's corner, the top's corners are no endpoint either.
    engine.anchor = Vec3{0, 2, 2};
    engine.locked_dir = Vec3{1, 0, 0};
    engine.clear_sticky_snap();
    // The corner is only 0.02 from the cursor. The check is for "not an endpoint" and not for 0,
    // because the locked line can still give a snap of its own.
    EXPECT_NE(infer_along_direction(engine, Vec3{2.02f, 2, 2}, kT).kind, 1);
    engine.cut.reset();
    EXPECT_EQ(infer_along_direction(engine, Vec3{2.02f, 2, 2}, kT).kind, 1);
    engine.anchor.reset();
    engine.locked_dir.reset();

    // The slab 1.5 <= z <= 2.5 holds the top edges' midpoints of both meshes, the curves'
    // midpoints and the guide's middle; with the cut only the guide's middle is left.
    const QueryPlane slab[2] = {{0, 0, 1, 2.5f}, {0, 0, -1, -1.5f}};
    std::vector<RegionPoint> plain, cut;
    engine.cut.reset();
    engine.points_in_frustum(slab, 2, plain);
    // The top edges of the two boxes alone give 8 midpoints, so a larger count needs points from
    // beyond those edges.
    EXPECT_GT(plain.size(), 8u);
    engine.cut = above;
    engine.points_in_frustum(slab, 2, cut);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_STREQ(cut[0].text, "Guide Mid");
    expect_near3(cut[0].position, Vec3{1, 10, 2});
}

TEST_F(EngineFixture, LockedDirectionKeepsToItsLineAndTakesEndpointsOnIt) {
    mesh.add_curve({Vec3{3, 0.05f, 0}, Vec3{3, 2, 0}}, false);
    rebuild();
    engine.anchor = Vec3{0, 0, 0};
    engine.locked_dir = Vec3{1, 0, 0};
    // These three values are planted to show that the locked form neither uses nor changes them;
    // they are read back further down.
    engine.last_edge_dir = Vec3{0, 0, 1};
    engine.sticky_kind = 1;
    engine.sticky_pos = Vec3{9, 9, 9};
    // The cursor is 0.5 off the line, well beyond kT, and is still projected onto it: a lock has
    // no tolerance of its own.
    SnapResult r = infer_along_direction(engine, Vec3{2, 0.5f, 0}, kT);
    EXPECT_EQ(r.kind, 7);
    EXPECT_EQ(r.text, "Axis X");
    expect_near3(r.position, Vec3{2, 0, 0});
    // The reach is measured from the projected point (2.95, 0, 0), 0.071 from the curve's end, and
    // not from the cursor, 0.45 away. The result is the end itself, 0.05 off the line, while the
    // direction stays that of the lock.
    r = infer_along_direction(engine, Vec3{2.95f, 0.5f, 0}, kT);
    EXPECT_EQ(r.kind, 1);
    expect_near3(r.position, Vec3{3, 0.05f, 0});
    expect_near3(r.direction, Vec3{1, 0, 0});
    // A lock that is not along an axis gives kind 11 instead of 7 and takes its text from
    // lock_label.
    engine.locked_dir = normalize(Vec3{1, 1, 0});
    engine.lock_label = "Perpendicular to Edge";
    r = infer_along_direction(engine, Vec3{5, 5, 0}, kT);
    EXPECT_EQ(r.kind, 11);
    EXPECT_STREQ(snap_label(r), "Perpendicular to Edge");
    expect_near3(*engine.last_edge_dir, Vec3{0, 0, 1});
    EXPECT_EQ(engine.sticky_kind, 1);
    // Without an anchor it is the point form.
    engine.anchor.reset();
    EXPECT_EQ(infer_along_direction(engine, Vec3{0.01f, 0, 0}, kT).kind, 14);
}

TEST(SnapLabels, FixedLabelsAndPriorities) {
    struct Case {
        SnapKind kind;
        const char* text;
        Vec3 direction;
        const char* label;
        int priority;
    };
    // Kind 1 and kind 11 are told apart by text, and kind 5 by direction: (0, 1, 0) is the green
    // axis, while (0.6, 0.8, 0) is no axis and so counts as an edge. The priorities do not follow
    // the order of the kinds, and an unknown kind such as 15 behaves like 0.
    const Case cases[] = {
        {1, "Guide", {}, "Guide Point", 40},       {1, "Endpoint", {}, "Endpoint", 40},
        {2, "Guide Mid", {}, "Midpoint", 30},      {3, "On Guide", {}, "On Guide", 20},
        {4, "On Face", {}, "On Face", 10},         {5, "", {0, 1, 0}, "On Green Axis", 5},
        {5, "", {0.6f, 0.8f, 0}, "Parallel to Edge", 5},
        {11, "Locked direction", {}, "Parallel to Edge", 1},
        {11, "Perpendicular to Edge", {}, "Perpendicular to Edge", 1},
        {12, "Center", {}, "Center", 35},          {13, "Intersection", {}, "Intersection", 38},
        {14, "Origin", {}, "Origin", 39},          {15, "", {}, nullptr, 0},
        {0, "", {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SnapResult r;
        r.kind = c.kind;
        r.text = c.text;
        r.direction = c.direction;
        const char* label = snap_label(r);
        if (c.label == nullptr) {
            EXPECT_EQ(label, nullptr) << c.kind;
        } else {
            EXPECT_STREQ(label, c.label) << c.kind;
        }
        EXPECT_EQ(snap_priority(c.kind), c.priority) << c.kind;
    }
}

TEST(SegmentApproach, MeetsCrossesAndRefusesParallelOrDistantSegments) {
    auto x = segment_closest_approach({0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1e-4f);
    ASSERT_TRUE(x.has_value());
    expect_near3(*x, Vec3{1, 0, 0});
    EXPECT_FALSE(segment_closest_approach({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1e-4f));
    // Seen from above these segments cross, but they pass 0.01 apart in height, a hundred times
    // the gap allowed.
    EXPECT_FALSE(segment_closest_approach({0, 0, 0}, {2, 0, 0}, {1, -1, 0.01f}, {1, 1, 0.01f}, 1e-4f));
    // The lines would meet at (3, 0, 0), which is past the first segment's end at x = 2.
    EXPECT_FALSE(segment_closest_approach({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1e-4f));
}

TEST(ToleranceSlack, GrowsWithTheCoordinates) {
    // A negative tolerance still gives a positive slack. In the second check the tolerance is 0
    // and the largest coordinate by size decides: 2e6 times 1e-6 is 2.
    EXPECT_FLOAT_EQ(tolerance_slack(-1.0f, Vec3{0, 0, 0}), 1.00001f + 1e-6f);
    EXPECT_FLOAT_EQ(tolerance_slack(0.0f, Vec3{0, -2e6f, 5}), 2.0f);
}

}  // namespace
}  // namespace zelkor

namespace zelkor {
namespace {

// Models from files: dead faces, zero-length and very many guides, coordinates near 1e6.
TEST(InferenceBadInput, LargeAndDegenerateModelsStayBounded) {
    Mesh mesh;
    // Near 1e6 neighbouring floats are 0.0625 apart, so small offsets in x or y would be rounded;
    // the query below keeps its offset of 0.05 to z.
    const auto faces = test::add_box(mesh, Vec3{1e6f, 1e6f, 0}, Vec3{1e6f + 2, 1e6f + 2, 2});
    mesh.erase_face(faces[0]);
    for (int i = 0; i < 100000; ++i) {
        // The positions repeat every 1000 guides, so 100 guides share each x. About a third of
        // them have both points the same and thus no direction.
        const float x = float(i % 1000);
        mesh.add_guide({x, 0, 0}, i % 3 == 0 ? Vec3{x, 0, 0} : Vec3{x, 1, 0}, std::uint8_t(i % 2));
    }
    InferenceEngine engine;
    rebuild_inference_with_index(engine, mesh);
    EXPECT_EQ(count_kind(engine, 13), 0u);  // more than 96 guides: no crossings cached
    const SnapResult r = infer_point(engine, Vec3{1e6f + 2, 1e6f + 2, 2.05f}, kT);
    EXPECT_EQ(r.kind, 1);
    // The guides at x = 5 all come from odd i and are infinite. The cursor is 0.02 from their line
    // but 0.3 from the point (5, 0, 0) that they start from, so it gets the line.
    EXPECT_EQ(infer_point(engine, Vec3{5.02f, 0.3f, 0}, kT).kind, 3);
}

}  // namespace
}  // namespace zelkor
