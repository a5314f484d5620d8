// Didov Ovazov: quantised points and the curve index, the chain finder, the line and curve
// picks with their refusals, hover highlights, toggles, prompts and labels, the working mesh
// (cuts, soft cut edges, band extents), the mapping onto the curve (both line directions),
// the guide lines, and the command that adds the bent copy as a component.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/document/document.h"
#include "generators/didovovazov_session.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

// A closed box: six quads with their shared edges linked.
void add_solid_box(Mesh& m, Vec3 lo, Vec3 hi) {
    test::add_box(m, lo, hi);
    m.link_shared_edges();
}

// Compared character for character with the session's message, so this text has to match the
// session's own string exactly.
const char* const kCurveRefusal =
    "Pleae select a series of lines with no connected faces - like an arc.";

// Returns the curve's index in the mesh, which is what picks, hovers and chain searches take.
// Curves added one after another get consecutive indices, and tests rely on that with forms such
// as c0 + 2 and bent + 1.
std::uint64_t curve(Mesh& m, std::vector<Vec3> points, bool closed = false) {
    return m.add_curve(std::move(points), closed);
}

// Checks each axis on its own. The tolerance absorbs rounding from square roots and
// single-precision positions; checks that need an exact value use EXPECT_EQ instead.
void expect_near(Vec3 a, Vec3 b, double tol = 1e-5) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// --- quantised points, the index and the chain finder ------------------------------------------

TEST(DidovOvazovPoints, QuantisingRoundsToTheTenMicronGridAndSaturates) {
    // One grid unit is 1e-5, so a coordinate of 1.0 becomes 100000 and the smallest step either
    // side of zero becomes 1 or -1.
    EXPECT_EQ(quantise_point({1e-5f, -1e-5f, 0}), (QuantisedPoint{1, -1, 0}));
    EXPECT_EQ(quantise_point({1.0f, 2.0f, -3.0f}), (QuantisedPoint{100000, 200000, -300000}));
    // Converting NaN or a huge float straight to an integer is undefined in C++, so these inputs
    // need fixed results: NaN gives 0, and values out of range stop at the integer limits.
    const QuantisedPoint wild = quantise_point({std::nanf(""), 1e30f, -1e30f});
    EXPECT_EQ(wild.x, 0);
    EXPECT_EQ(wild.y, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wild.z, std::numeric_limits<std::int64_t>::min());
    // 1.000004 is 100000.4 grid units and rounds to 100000, so two nearly equal points share one
    // key. This is what lets line ends that differ by float noise count as meeting.
    EXPECT_EQ(quantise_point({1.0f, 0, 0}), quantise_point({1.000004f, 0, 0}));
    // Ordering looks at x first: 100000 is below 100002, so the larger y and z on the left don't
    // matter.
    EXPECT_LT(quantise_point({1.0f, 5, 5}), quantise_point({1.00002f, 0, 0}));
}

TEST(DidovOvazovPoints, SelectableCurvesAreAliveLooseAndFinite) {
    Curve c;
    c.points = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(c.is_selectable());
    // Each variant copies the good curve and breaks one condition only, so a failure can't be
    // hidden by a second reason for refusal.
    Curve one = c;
    one.points.resize(1);
    Curve bound = c;
    bound.bound = 1;
    Curve dead = c;
    dead.alive = 0;
    Curve wild = c;
    wild.points[1].y = std::numeric_limits<float>::infinity();
    for (const Curve* bad : {&one, &bound, &dead, &wild}) EXPECT_FALSE(bad->is_selectable());
}

TEST(DidovOvazovChain, LinesMeetingEndToEndFormOneOrderedChain) {
    Mesh m;
    // Four lines in mixed directions: b-a, b-c, d-c, d-e.
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{2, 1, 0}, e{2, 2, 0};
    const std::uint64_t c0 = curve(m, {b, a});
    curve(m, {b, c});
    curve(m, {d, c});
    curve(m, {d, e});
    // Gets index 4 and shares no point with the others, so it must stay out of the chain.
    curve(m, {{9, 9, 9}, {10, 9, 9}});  // elsewhere
    // Built after the last curve is added, because the index describes the mesh as it stands at
    // this moment.
    const CurvePointIndex index = build_curve_point_index(m);
    // The search starts at the third line, in the middle of the run, so it has to grow both ways
    // to reach a and e. The curve list comes back in ascending index order, whatever the starting
    // curve.
    const CurveChain chain = find_curve_chain(m, index, c0 + 2);
    EXPECT_EQ(chain.curves, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(chain.segment_count, 4u);
    EXPECT_TRUE(chain.open);
    EXPECT_FALSE(chain.branched);
    EXPECT_EQ(chain.end_count, 2u);
    EXPECT_FALSE(chain.touches_faces);
    // The first end node met (in curve order) is a, the second point of curve 0.
    EXPECT_EQ(chain.points, (std::vector<Vec3>{a, b, c, d, e}));
}

// Every search starts from curve 0. A node with one segment is an end, and a node with three makes
// the run branched. The ordered point list is filled only for a run with exactly two ends, so
// loops and stars expect 0 points.
TEST(DidovOvazovChain, GraphShapes) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vec3>> curves;
        std::vector<bool> closed;
        std::uint64_t segments;
        // The two flags are independent: three lines at one point are open, since they have three
        // loose ends, and branched as well. Being open alone doesn't mean that the run can be
        // walked from end to end.
        bool open, branched;
        // For the duplicate case, o, o, x, x, y drops its two zero-length steps and leaves o, x,
        // y: 2 segments, 2 ends and 3 points.
        std::uint64_t ends, points;
    };
    const Vec3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Case cases[] = {
        {"single line", {{o, x}}, {false}, 1, true, false, 2, 2},
        {"closed two-point curve", {{o, x}}, {true}, 2, false, false, 0, 0},
        {"repeated pair is a second segment", {{o, x}, {x, o}}, {false, false}, 2, false, false, 0, 0},
        {"closed triangle", {{o, x, y}}, {true}, 3, false, false, 0, 0},
        {"three lines at one point", {{o, x}, {o, y}, {o, z}}, {false, false, false}, 3, true, true, 3, 0},
        {"zero-length line", {{o, o}}, {false}, 0, false, false, 0, 0},
        {"duplicate points collapse", {{o, o, x, x, y}}, {false}, 2, true, false, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        for (std::size_t i = 0; i < c.curves.size(); ++i) curve(m, c.curves[i], c.closed[i]);
        const CurveChain chain = find_curve_chain(m, build_curve_point_index(m), 0);
        EXPECT_EQ(chain.segment_count, c.segments);
        EXPECT_EQ(chain.open, c.open);
        EXPECT_EQ(chain.branched, c.branched);
        EXPECT_EQ(chain.end_count, c.ends);
        EXPECT_EQ(chain.points.size(), c.points);
    }
}

TEST(DidovOvazovChain, BadStartsAndFaceContact) {
    Mesh m;
    add_solid_box(m, {0, 0, 0}, {1, 1, 1});
    curve(m, {{1, 1, 1}, {3, 1, 1}});  // ends on a box corner
    curve(m, {{5, 0, 0}});             // one point
    const CurvePointIndex index = build_curve_point_index(m);
    // Contact is found through shared points: the line's first point, (1, 1, 1), is also a corner
    // of the box.
    EXPECT_TRUE(find_curve_chain(m, index, 0).touches_faces);
    // A curve with one point and an index past the end both give an empty chain, so callers can
    // test segment_count without checking the index first.
    EXPECT_EQ(find_curve_chain(m, index, 1).segment_count, 0u);
    EXPECT_EQ(find_curve_chain(m, index, 99).segment_count, 0u);
    // Six quads name 24 corners, but the index keeps each distinct point once, which leaves the
    // box's 8.
    EXPECT_EQ(index.face_points.size(), 8u);
}

// --- the session's picks ------------------------------------------------------------------------

// A shape group (a box 0..10 in x) and, in the model mesh, whatever the test draws.
class DidovOvazovPicks : public ::testing::Test {
  protected:
    // The box goes into the group's own mesh. Picks are made against the model mesh, so these
    // faces don't count as contact for lines drawn there.
    void SetUp() override {
        shape = doc.create_group(doc.root(), "shape");
        add_solid_box(shape->mesh, {0, 0, 0}, {10, 1, 1});
    }
    Mesh& model() { return doc.model_mesh(); }
    // The world matrix defaults to identity, so picked coordinates equal drawn ones unless a test
    // passes a placement.
    PickResult pick(DidovOvazovSession& s, std::uint64_t c, const Mat4& world = Mat4{}) {
        return s.pick(model(), world, c);
    }
    Document doc;
    SceneNode* shape = nullptr;
};

TEST_F(DidovOvazovPicks, LinePicks) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vec3>> curves;  // the first is clicked
        bool closed;
        const char* message;  // null: accepted
    };
    // The off-axis case is only two grid steps out over a length of 5 and is still refused. A line
    // parallel to the axis at z 3 is accepted, so the rule concerns direction and not position.
    const Case cases[] = {
        {"along +x", {{{0, 0, 0}, {5, 0, 0}}}, false, nullptr},
        {"along -x at a height", {{{5, 0, 3}, {0, 0, 3}}}, false, nullptr},
        {"off the axis", {{{0, 0, 0}, {5, 0.00002f, 0}}}, false,
         "Please select a line that is drawn on the red axis."},
        {"touching a second line", {{{0, 0, 0}, {5, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}, false,
         "Please select a single straight line first."},
        {"ending on a face", {{{20, 0, 0}, {21, 0, 0}}}, false, "Please select a single straight line first."},
        {"closed two-point curve", {{{0, 0, 0}, {5, 0, 0}}}, true, "Please select a single straight line first."},
        {"zero length", {{{0, 0, 0}, {0, 0, 0}}}, false, "Please select a single straight line."},
        {"a NaN point", {{{0, 0, 0}, {std::nanf(""), 0, 0}}}, false, "Please select a single straight line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        Mesh& m = d.model_mesh();
        for (const auto& pts : c.curves) curve(m, pts, c.closed);
        // Added after the curves, so the clicked line keeps index 0. The line's end, (21, 0, 0),
        // is a corner of this box. Wrapping the name in std::string compares the text rather than
        // the pointers.
        if (std::string(c.name) == "ending on a face") add_solid_box(m, {21, -1, -1}, {22, 0, 0});
        // The session has no shape here: picking the line doesn't need one.
        DidovOvazovSession s(&d, nullptr);
        const PickResult r = s.pick(m, Mat4{}, 0);
        if (c.message == nullptr) {
            EXPECT_TRUE(r.accepted);
            EXPECT_EQ(r.message, nullptr);
            EXPECT_EQ(s.state, DidovOvazovSession::pick_curve);
            // Start and end keep the order in which the line was drawn. The case along -x
            // therefore starts at x 5 and ends at x 0, while its length stays positive.
            EXPECT_EQ(s.line_start.x, c.curves[0][0].x);
            EXPECT_EQ(s.line_end.x, c.curves[0][1].x);
            EXPECT_DOUBLE_EQ(s.line_length, 5.0);
        } else {
            EXPECT_FALSE(r.accepted);
            ASSERT_NE(r.message, nullptr);
            EXPECT_STREQ(r.message, c.message);
            // A refusal leaves the state alone, so the user can simply click another line.
            EXPECT_EQ(s.state, DidovOvazovSession::pick_line);
        }
    }
}

TEST_F(DidovOvazovPicks, CurvePicksRefuseLoopsBranchesAndFaceContact) {
    const std::uint64_t line = curve(model(), {{0, -1, 0}, {10, -1, 0}});
    std::vector<Vec3> circle;
    // 0.5236 is about a twelfth of a full turn in radians, so the 12 points go once around, and
    // the closed flag joins the last one to the first.
    for (int i = 0; i < 12; ++i)
        circle.push_back({50 + std::cos(i * 0.5236f), std::sin(i * 0.5236f), 0});
    const std::uint64_t loop = curve(model(), circle, true);
    const std::uint64_t star = curve(model(), {{60, 0, 0}, {61, 0, 0}});
    curve(model(), {{60, 0, 0}, {60, 1, 0}});
    curve(model(), {{60, 0, 0}, {59, -1, 0}});
    add_solid_box(model(), {70, 0, 0}, {71, 1, 1});
    // The last point, (71, 1, 1), is a corner of the box, so the run is refused although it is
    // open and unbranched.
    const std::uint64_t onto_face = curve(model(), {{75, 0, 0}, {73, 1, 0}, {71, 1, 1}});
    const std::uint64_t single = curve(model(), {{80, 0, 0}, {80, 0, 0}});

    DidovOvazovSession s(&doc, shape);
    // The message for a wrong click depends on the state: it asks for a line first and changes
    // once a line has been accepted.
    EXPECT_STREQ(s.wrong_pick_message(), "Please select a single straight line first.");
    ASSERT_TRUE(pick(s, line).accepted);
    EXPECT_STREQ(s.wrong_pick_message(), kCurveRefusal);
    EXPECT_STREQ(pick(s, loop).message, "You can not select a close loop - like a circle.");
    EXPECT_STREQ(pick(s, star).message, kCurveRefusal);
    EXPECT_STREQ(pick(s, onto_face).message, kCurveRefusal);
    // Both points are the same, so the chain has no segments. In this state that is ignored
    // without a message, whereas the line pick answers a zero-length line with one.
    const PickResult nothing = pick(s, single);
    EXPECT_EQ(nothing.message, nullptr);
    EXPECT_FALSE(nothing.accepted);
    EXPECT_EQ(s.state, DidovOvazovSession::pick_curve);
}

TEST_F(DidovOvazovPicks, HoverHighlightsOnlyRunsThatAPickMayUse) {
    const std::uint64_t line = curve(model(), {{0, -1, 0}, {10, -1, 0}});
    const std::uint64_t bent = curve(model(), {{20, 0, 0}, {25, 0, 0}});
    curve(model(), {{25, 0, 0}, {25, 5, 0}});
    const std::uint64_t lone = curve(model(), {{40, 0, 0}, {45, 0, 0}});
    const std::uint64_t skew = curve(model(), {{40, 5, 0}, {45, 6, 0}});
    DidovOvazovSession s(&doc, shape);
    const Mat4 id;
    EXPECT_EQ(s.hover_curves(model(), id, {line, true}).curves, (std::vector<std::uint64_t>{line}));
    // The line runs from y 5 to y 6, so it is off the red axis and can't be picked as the line.
    EXPECT_TRUE(s.hover_curves(model(), id, {skew, true}).curves.empty());
    // Hovering over nothing gives a valid but empty result. That differs from the result once the
    // session is ready, which is marked as not valid.
    const HoverCurves none = s.hover_curves(model(), id, {0, false});
    EXPECT_TRUE(none.valid);
    EXPECT_TRUE(none.curves.empty());
    ASSERT_TRUE(pick(s, line).accepted);
    // With the line accepted, hovering looks for a whole run: the two curves meet at (25, 0, 0),
    // so pointing at one highlights both.
    EXPECT_EQ(s.hover_curves(model(), id, {bent, true}).curves,
              (std::vector<std::uint64_t>{bent, bent + 1}));
    // A run of one straight segment isn't highlighted in this state, though a pick accepts it, as
    // the command tests at the end show.
    EXPECT_TRUE(s.hover_curves(model(), id, {lone, true}).curves.empty());
    // A curve drawn after the index was built is found: the index follows the curve count.
    const std::uint64_t late = curve(model(), {{90, 0, 0}, {91, 0, 0}, {92, 1, 0}});
    EXPECT_EQ(s.hover_curves(model(), id, {late, true}).curves, (std::vector<std::uint64_t>{late}));
    EXPECT_EQ(s.point_index.mesh, &model());
    ASSERT_TRUE(pick(s, bent).accepted);
    EXPECT_FALSE(s.hover_curves(model(), id, {bent, true}).valid);
}

TEST_F(DidovOvazovPicks, PromptsLabelsAndToggleStates) {
    const std::uint64_t line = curve(model(), {{0, -1, 0}, {10, -1, 0}});
    const std::uint64_t arc = curve(model(), {{20, 0, 0}, {25, 0, 0}, {25, 5, 0}});
    DidovOvazovSession s(&doc, shape);
    EXPECT_EQ(s.prompt(), "Please select a single line that lies on the red axis.");
    // Toggles report whether they did anything. The line can be flipped once it is picked, the
    // curve only when both picks are done.
    EXPECT_FALSE(s.toggle_line());
    EXPECT_FALSE(s.toggle_curve());
    EXPECT_TRUE(s.line_labels().empty());
    ASSERT_TRUE(pick(s, line).accepted);
    EXPECT_EQ(s.prompt(), "Please select an curve to bend the shape to.");
    EXPECT_FALSE(s.toggle_curve());
    EXPECT_TRUE(s.toggle_line());
    ASSERT_EQ(s.line_labels().size(), 2u);
    EXPECT_STREQ(s.line_labels()[0].text, "Start");
    // The line was flipped just above, so the start label now sits at x 10, where the drawn line
    // ended.
    EXPECT_EQ(s.line_labels()[0].at, (Vec3{10, -1, 0}));
    EXPECT_TRUE(s.curve_labels().empty());
    ASSERT_TRUE(pick(s, arc).accepted);
    EXPECT_EQ(s.prompt(),
              "Enter = Accept;   UP Arrow/Home = Toggle Curve;   DOWN Arrow/End = Toggle Line;");
    ASSERT_EQ(s.curve_labels().size(), 2u);
    EXPECT_EQ(s.curve_labels()[1].at, (Vec3{25, 5, 0}));
    EXPECT_STREQ(s.curve_labels()[1].text, "End");
    // Flipping the curve swaps the ends, so the start label moves to (25, 5, 0), where the end
    // label was.
    EXPECT_TRUE(s.toggle_curve());
    EXPECT_EQ(s.curve_labels()[0].at, (Vec3{25, 5, 0}));
    // Further clicks change nothing once ready.
    const PickResult again = pick(s, line);
    EXPECT_FALSE(again.accepted);
    EXPECT_EQ(again.message, nullptr);
    EXPECT_EQ(s.wrong_pick_message(), nullptr);
}

TEST(DidovOvazovStart, SelectionErrors) {
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "g");
    SceneNode* h = doc.create_group(doc.root(), "h");
    SceneNode other;
    other.kind = 1;
    // A result of 0 means the selection can be used and has no start message; 1 covers each kind
    // of refusal tested here, including a null entry and an empty selection.
    EXPECT_EQ(didovovazov_selection_error({g}, 0), 0);
    EXPECT_EQ(didovovazov_selection_error({g, h}, 0), 1);
    EXPECT_EQ(didovovazov_selection_error({g}, 2), 1);
    EXPECT_EQ(didovovazov_selection_error({nullptr}, 0), 1);
    EXPECT_EQ(didovovazov_selection_error({&other}, 0), 1);
    EXPECT_EQ(didovovazov_selection_error({}, 0), 1);
    EXPECT_STREQ(didovovazov_start_message(1),
                 "Please have a single group or Component to bend selected before activating the "
                 "script.");
    EXPECT_EQ(didovovazov_start_message(0), nullptr);
}

// --- the mapping --------------------------------------------------------------------------------

// The shape 0..10 in x (0..1 in y and z), the line at y = -1 and a curve of four segments of
// 5 m each: (20,0) (25,0) (25,5) (30,5) (30,10).
class DidovOvazovBend : public DidovOvazovPicks {
  protected:
    // Picks have to come in this order, line first and then curve, because the session refuses a
    // curve until it has a line. A failed ASSERT returns from this helper only, so the calling
    // test still runs on.
    void ready(Vec3 line_from, Vec3 line_to) {
        // The session member is built before SetUp creates the group, so it was given a null node.
        // Without this assignment there would be no shape to bend.
        session.node = shape;
        line = curve(model(), {line_from, line_to});
        arc = curve(model(), {{20, 0, 0}, {25, 0, 0}, {25, 5, 0}, {30, 5, 0}, {30, 10, 0}});
        ASSERT_TRUE(pick(session, line).accepted);
        ASSERT_TRUE(pick(session, arc).accepted);
    }
    DidovOvazovSession session{&doc, shape};
    std::uint64_t line = 0, arc = 0;
};

TEST_F(DidovOvazovBend, TheWorkingMeshIsCutAtTheStationsWithSoftCuts) {
    ready({0, -1, 0}, {10, -1, 0});
    EXPECT_DOUBLE_EQ(session.curve_length, 20.0);
    EXPECT_DOUBLE_EQ(session.stretch, 2.0);
    EXPECT_DOUBLE_EQ(session.station_factor, 0.5);
    ASSERT_EQ(session.stations.size(), 5u);
    EXPECT_DOUBLE_EQ(session.stations[1].x, 2.5);
    std::set<float> xs;
    const Mesh& m = session.working_mesh;
    for (std::uint64_t v = 0; v < m.vertices().size(); ++v)
        if (m.vertices()[v].alive) xs.insert(m.vertices()[v].x);
    // Exact float comparison works because 2.5 and 7.5 have exact binary forms. Any further x
    // value would mean a cut in the wrong place.
    EXPECT_EQ(xs, (std::set<float>{0, 2.5f, 5, 7.5f, 10}));
    EXPECT_EQ(session.soft_cut_edges.size(), 12u);  // a ring of four per inner station
    for (std::uint32_t e : session.soft_cut_edges) EXPECT_TRUE(m.edges()[e].soft);
    std::size_t soft = 0;
    for (std::uint64_t e = 0; e < m.edges().size(); ++e) soft += m.edges()[e].alive && m.edges()[e].soft;
    // Counting over the whole mesh shows that the box's own edges stayed hard: the only soft ones
    // are the 12 made by the three inner cuts.
    EXPECT_EQ(soft, 12u);
    EXPECT_EQ(session.cut_points().size(), 5u);
    EXPECT_EQ(session.cut_points().back(), (Vec3{10, -1, 0}));
    // The band: the shape lies wholly on the +y side of the line.
    EXPECT_DOUBLE_EQ(session.line_y, -1.0);
    EXPECT_DOUBLE_EQ(session.band_above, 2.0);
    EXPECT_DOUBLE_EQ(session.band_below, 0.0);
    EXPECT_EQ(session.bent_preview.size(), session.preview_sources.size());
}

TEST_F(DidovOvazovBend, APointLandsOnTheCurveLeftAndUp) {
    ready({0, -1, 0}, {10, -1, 0});
    const double h = std::sqrt(0.5);
    // x 5 is the station at the curve's middle point, (25, 5), where the run turns from +y to +x.
    // The left normals (-1, 0) and (0, 1) blend to (-h, h). The point is 1 above the line, so it
    // moves by exactly that, and z passes through unchanged.
    expect_near(session.map_point({5, 0, 1}), Vec3(25 - h, 5 + h, 1));
    // Stations land on their curve points; before the start and beyond the end the shape
    // runs straight on along the first and last segments.
    expect_near(session.map_point({0, -1, 0}), {20, 0, 0});
    expect_near(session.map_point({10, -1, 0}), {30, 10, 0});
    // One unit before the start becomes two on the curve, because the stretch of 2 applies outside
    // the line as well: 20 - 2 = 18. Distances across the line aren't stretched.
    expect_near(session.map_point({-1, -1, 0}), {18, 0, 0});
    expect_near(session.map_point({11, -1, 0}), {30, 12, 0});
    // Halfway along a segment the normal blends its ends' normals, (0, 5) and (-2.5, 2.5),
    // half and half: along (-1.25, 3.75).
    const double r = 1.0 / std::sqrt(10.0);
    // x 1.25 stretches to 2.5 along the first segment, giving 22.5. The blend (-1.25, 3.75) has
    // length 3.953 and normalises to (-r, 3r), about (-0.316, 0.949).
    expect_near(session.map_point({1.25f, 0, 0}), Vec3(22.5 - r, 3 * r, 0));
}

TEST_F(DidovOvazovBend, EitherLineDirectionBendsTheShape) {
    struct Case {
        const char* name;
        Vec3 from, to;
        bool toggle;
    };
    const Case cases[] = {
        {"drawn toward -x", {10, -1, 0}, {0, -1, 0}, false},
        {"toggled", {0, -1, 0}, {10, -1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        SceneNode* g = d.create_group(d.root(), "shape");
        add_solid_box(g->mesh, {0, 0, 0}, {10, 1, 1});
        Mesh& m = d.model_mesh();
        const std::uint64_t l = curve(m, {c.from, c.to});
        const std::uint64_t a = curve(m, {{20, 0, 0}, {25, 0, 0}, {25, 5, 0}, {30, 5, 0}, {30, 10, 0}});
        DidovOvazovSession s(&d, g);
        ASSERT_TRUE(s.pick(m, Mat4{}, l).accepted);
        ASSERT_TRUE(s.pick(m, Mat4{}, a).accepted);
        if (c.toggle) {
            // Toggled after both picks, so the mapping has to be worked out again from the flipped
            // line and not kept from the curve pick.
            ASSERT_TRUE(s.toggle_line());
        }
        // From the other end: x 10 at the curve's start, x 0 at its end, the middle bent.
        expect_near(s.map_point({10, -1, 0}), {20, 0, 0});
        expect_near(s.map_point({5, -1, 0}), {25, 5, 0});
        expect_near(s.map_point({0, -1, 0}), {30, 10, 0});
        // +y is now to the right of the line's direction.
        expect_near(s.map_point({10, 0, 0}), {20, -1, 0});
    }
}

TEST_F(DidovOvazovBend, ToggleCurveRunsTheShapeTheOtherWayWithoutCuttingAgain) {
    ready({0, -1, 0}, {10, -1, 0});
    const std::uint64_t faces = session.working_mesh.count_alive_faces();
    ASSERT_TRUE(session.toggle_curve());
    EXPECT_TRUE(session.curve_reversed);
    // The four segments are equally long, so the reversed curve has its stations at the same x
    // values and the cut mesh can be used again.
    EXPECT_EQ(session.working_mesh.count_alive_faces(), faces);
    expect_near(session.map_point({0, -1, 0}), {30, 10, 0});
    expect_near(session.map_point({10, -1, 0}), {20, 0, 0});
    EXPECT_FALSE(session.bent_preview.empty());
}

// Doesn't call ready(), so the session has no shape. Both picks are still accepted, and the
// mapping works from the line and the curve alone.
TEST_F(DidovOvazovBend, AVerticalSegmentHasNoNormalAndYCollapses) {
    line = curve(model(), {{0, -1, 0}, {10, -1, 0}});
    arc = curve(model(), {{20, 0, 0}, {20, 0, 5}, {25, 0, 5}});
    ASSERT_TRUE(pick(session, line).accepted);
    ASSERT_TRUE(pick(session, arc).accepted);
    EXPECT_EQ(session.normals.front().x, 0.0);
    EXPECT_EQ(session.normals.front().y, 0.0);
    // The first segment rises along z and has no sideways direction in plan, so its normal is
    // zero. The point's 4 units above the line are multiplied by that zero, which drops it onto
    // the curve's start.
    expect_near(session.map_point({0, 3, 0}), {20, 0, 0});
}

TEST(DidovOvazovMapping, ShapeCurvesGetAPointAtEveryStationCrossing) {
    const std::vector<double> xs{2.5, 5, 7.5};
    const std::vector<Vec3> open = split_curve_at_stations({{0, 0, 0}, {10, 10, 2}}, false, xs);
    // Two end points plus a crossing at each of the three stations. At x 7.5, three quarters
    // along, z is 0.75 * 2 = 1.5.
    ASSERT_EQ(open.size(), 5u);
    // The x of a crossing is exactly the station's value, while y and z are interpolated and
    // compared with a float tolerance.
    EXPECT_EQ(open[1].x, 2.5f);
    EXPECT_FLOAT_EQ(open[1].y, 2.5f);
    EXPECT_FLOAT_EQ(open[3].z, 1.5f);
    EXPECT_EQ(open.back(), (Vec3{10, 10, 2}));
    // Closed: the closing segment is cut too; crossings at the ends are not added.
    const std::vector<Vec3> closed = split_curve_at_stations({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}, true, xs);
    // Three own points, then 3 crossings from x 0 to 10, one at 7.5 on the way back to 5, and one
    // at 2.5 on the closing segment. The corner at x 5 already lies on a station, so it adds none.
    EXPECT_EQ(closed.size(), 3u + 3u + 1u + 1u);
    // This line lies within a station along its whole length and never crosses it, so nothing is
    // added and there is no division by its zero extent in x.
    EXPECT_EQ(split_curve_at_stations({{5, 0, 0}, {5, 9, 0}}, false, xs).size(), 2u);
    EXPECT_TRUE(split_curve_at_stations({}, false, xs).empty());
}

TEST(DidovOvazovMapping, FlatteningWalksDeepTreesAndCarriesEveryLevel) {
    Document doc;
    SceneNode* top = doc.create_group(doc.root(), "top");
    SceneNode* at = top;
    // A chain 100000 nodes deep would be likely to exhaust the call stack if the walk recursed
    // once per level, so flattening has to keep its own list of nodes to visit.
    for (int i = 0; i < 100000; ++i) {
        at->children.push_back(make_scene_node());
        at = at->children.back().get();
        // True for i 0 and i 50000 only, so two translations add up to x 2. With the placement's z
        // of 5, the origin ends at (2, 0, 5); losing a transform at either level would show in x.
        if (i % 50000 == 0) at->transform = Mat4::translation({1, 0, 0});
    }
    add_solid_box(at->mesh, {0, 0, 0}, {1, 1, 1});
    at->mesh.add_curve({{0, 0, 0}, {1, 1, 1}}, false);
    Mesh out;
    flatten_node_into_mesh(doc, top, Mat4::translation({0, 0, 5}), out);
    EXPECT_EQ(out.count_alive_faces(), 6u);
    ASSERT_EQ(out.curves().size(), 1u);
    EXPECT_EQ(out.curves()[0].points[0], (Vec3{2, 0, 5}));
}

TEST(DidovOvazovMapping, NormalisedOrZero) {
    const Vec3d u = normalized_or_zero({3, 4, 0});
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    // Squaring 1e-301 underflows to zero in a double, so dividing by such a length would give
    // infinity. The function returns a zero vector instead.
    const Vec3d z = normalized_or_zero({1e-301, 0, 0});
    EXPECT_EQ(z.x, 0.0);
}

TEST_F(DidovOvazovBend, GuideLinesShowTheBandOnTheShapesSide) {
    // Nothing is drawn until both picks are in place.
    EXPECT_TRUE(session.guide_segments().empty());
    ready({0, -1, 0}, {10, -1, 0});
    const std::vector<PreviewSegment> g = session.guide_segments();
    // 5 station ticks, 7 band lines, then per curve point a tick and per segment 7 lines.
    ASSERT_EQ(g.size(), 5u + 7u + 5u + 4u * 7u);
    EXPECT_EQ(g[0].colour, 1);
    EXPECT_EQ(g[0].width, 2);
    EXPECT_EQ(g[1].colour, 0);
    EXPECT_EQ(g[1].width, 1);
    // The tick starts on the line at y -1 and is as long as the band above, 2, so it ends at y 1,
    // the top of the shape.
    EXPECT_EQ(g[0].to, (Vec3{0, 1, 0}));
    for (std::size_t k = 0; k < 7; ++k) {
        // Skips the five station ticks. The seven band lines split the band's height of 2 into six
        // equal steps, and the two outermost are drawn stronger.
        const PreviewSegment& line7 = g[5 + k];
        EXPECT_EQ(line7.colour, k == 0 || k == 6 ? 1 : 0);
        EXPECT_EQ(line7.width, k == 0 || k == 6 ? 2 : 1);
        EXPECT_NEAR(line7.from.y, -1 + k * (2.0 / 6.0), 1e-6);
    }
    // The shape has nothing below the line here, so the two colours used for that side, 2 and 3,
    // must not appear.
    for (const PreviewSegment& s : g) EXPECT_TRUE(s.colour == 0 || s.colour == 1);
}

TEST_F(DidovOvazovBend, ABandOnBothSidesHasRedLinesBelow) {
    // Replaced before ready(), because accepting the curve builds the working mesh from the shape
    // as it is then.
    shape->mesh = Mesh();
    add_solid_box(shape->mesh, {0, -2, 0}, {10, 1, 1});
    ready({0, 0, 0}, {10, 0, 0});
    EXPECT_DOUBLE_EQ(session.band_above, 1.0);
    EXPECT_DOUBLE_EQ(session.band_below, 2.0);
    const std::vector<PreviewSegment> g = session.guide_segments();
    // With a band on both sides, each station and each curve point has two ticks, one above and
    // one below, so both groups of 5 become 10.
    ASSERT_EQ(g.size(), 10u + 7u + 10u + 4u * 7u);
    EXPECT_EQ(g[1].colour, 3);  // the first station's tick below
    // Band lines at y -2, -1.5, -1, -0.5, 0, 0.5, 1: four below the line.
    const int expected[7] = {3, 2, 2, 2, 0, 0, 1};
    // The step is (1 + 2) / 6 = 0.5. The line at y 0 takes the colour of the upper side, and only
    // the two outermost lines take the strong colours 1 and 3.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(g[10 + k].colour, expected[k]) << k;
}

// --- the command ------------------------------------------------------------------------------

TEST_F(DidovOvazovBend, CommitsAddNumberedDefinitionsAndUndoRedoMoveTheSameNode) {
    ready({0, -1, 0}, {10, -1, 0});
    std::vector<std::unique_ptr<DidovOvazovCommand>> commands;
    // The first id has no number. Each later commit finds the earlier definitions still in the
    // document and takes the next free suffix, while the display name stays the same.
    for (const char* id : {"didovovazov", "didovovazov_2", "didovovazov_3"}) {
        auto cmd = session.make_command();
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->label(), "Didov Ovazov");
        // The first redo carries out the command: building it leaves the document unchanged, and
        // the created node can be read only afterwards.
        cmd->redo();
        EXPECT_FALSE(cmd->is_noop());
        EXPECT_EQ(cmd->definition.id, id);
        const ComponentDefinition* def = doc.find_definition(id);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, "Didov Ovazov Component");
        EXPECT_TRUE(def->category.empty());
        ASSERT_NE(cmd->created_node, nullptr);
        EXPECT_EQ(doc.parent_of(cmd->created_node), doc.root());
        EXPECT_EQ(cmd->created_node->definition_id, id);
        commands.push_back(std::move(cmd));
    }
    // The shape itself stays where it was.
    EXPECT_EQ(shape->mesh.count_alive_faces(), 6u);
    DidovOvazovCommand& last = *commands.back();
    // Kept to compare addresses: redo has to put back this same node rather than build a new one,
    // so that pointers held elsewhere stay valid.
    SceneNode* node = last.created_node;
    const std::size_t children = doc.root()->children.size();
    last.undo();
    EXPECT_EQ(doc.find_definition("didovovazov_3"), nullptr);
    EXPECT_EQ(doc.root()->children.size(), children - 1);
    EXPECT_FALSE(doc.contains_node(node));
    last.redo();
    EXPECT_EQ(last.created_node, node);
    EXPECT_TRUE(doc.contains_node(node));
    EXPECT_NE(doc.find_definition("didovovazov_3"), nullptr);
    // The bent copy: (5, 0, 1) of the shape's corner region lands left of the curve's middle.
    const Mesh& bent = doc.node_mesh(node);
    bool found = false;
    const double h = std::sqrt(0.5);
    for (std::uint64_t v = 0; v < bent.vertices().size(); ++v) {
        const Vec3 p = bent.vertices()[v].position();
        found = found || (std::fabs(p.x - (25 - h)) < 1e-5 && std::fabs(p.y - (5 + h)) < 1e-5 &&
                          p.z == 1.0f);
    }
    EXPECT_TRUE(found);
}

TEST(DidovOvazovCommandTest, NothingToBendGivesNoCommandAndAnEmptyMeshANoop) {
    Document doc;
    SceneNode* empty = doc.create_group(doc.root(), "empty");
    Mesh& m = doc.model_mesh();
    const std::uint64_t l = curve(m, {{0, -1, 0}, {10, -1, 0}});
    const std::uint64_t a = curve(m, {{20, 0, 0}, {25, 0, 0}});
    DidovOvazovSession s(&doc, empty);
    EXPECT_EQ(s.make_command(), nullptr);  // not ready
    ASSERT_TRUE(s.pick(m, Mat4{}, l).accepted);
    ASSERT_TRUE(s.pick(m, Mat4{}, a).accepted);
    // Both picks were accepted and the session is ready, but the group has no geometry, so there
    // is still no command.
    EXPECT_EQ(s.make_command(), nullptr);
    // Built directly, since the session won't make a command for an empty mesh. Running it must
    // leave no definition behind and report itself as a no-op.
    DidovOvazovCommand cmd(&doc, Mesh());
    cmd.redo();
    EXPECT_TRUE(cmd.is_noop());
    EXPECT_EQ(doc.definition_count(), 0u);
    // Without a document, redo and undo must both return without touching it. There is no
    // expectation here: a crash would be the failure.
    DidovOvazovCommand orphan(nullptr, Mesh());
    orphan.redo();
    orphan.undo();
}

TEST(DidovOvazovCommandTest, PicksAreCarriedIntoWorldSpaceByTheMeshsPlacement) {
    Document doc;
    SceneNode* g = doc.create_group(doc.root(), "g");
    add_solid_box(g->mesh, {0, 0, 0}, {1, 1, 1});
    Mesh& m = doc.model_mesh();
    const std::uint64_t l = curve(m, {{0, -1, 0}, {10, -1, 0}});
    const std::uint64_t a = curve(m, {{20, 0, 0}, {25, 0, 0}});
    DidovOvazovSession s(&doc, g);
    ASSERT_TRUE(s.pick(m, Mat4{}, l).accepted);
    EXPECT_TRUE(s.toggle_line());
    // The second toggle puts the line back in its drawn direction, and both work before a curve is
    // picked.
    EXPECT_TRUE(s.toggle_line());
    // Each pick brings its own placement: the line was taken with identity and the curve is raised
    // by 2, so its points at z 0 are stored at z 2.
    ASSERT_TRUE(s.pick(m, Mat4::translation({0, 0, 2}), a).accepted);
    EXPECT_EQ(s.working_curve.front().z, 2.0);
}

}  // namespace
}  // namespace zelkor
