// Facade screens: blade counts and faces by pitch and direction, the footprint against the
// angle, member runs by count and by pitch, overlap, the member cap, the refusals, and the frame
// facing a face.
#include "generators/facade_screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// An upright panel in the xz plane through the origin, facing -y, with z as its up direction.
PanelFrame facade() { return face_frame({0, 0, 0}, {0, -1, 0}, {0, 0, 1}); }

TEST(FacadeScreen, BladesAndFacesByPitchAndDirection) {
    struct Case {
        bool vertical;
        float pitch;
        int blades;
        std::uint64_t faces;
    };
    // Every blade is a box of six faces and the frame is four boxes, so the total is 6 * blades +
    // 24: 7 blades give 42 + 24 = 66, and 45 give 294.
    for (const Case& c : {Case{false, 0.15f, 7, 66}, Case{false, 0.05f, 21, 150},
                          Case{true, 0.05f, 45, 294}}) {
        FacadeScreenSpec spec;
        spec.vertical = c.vertical;
        spec.pitch = c.pitch;
        Mesh mesh;
        const FacadeScreenResult r = build_facade_screen(mesh, facade(), spec);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.blades, c.blades);
        EXPECT_EQ(r.total_faces, c.faces);
        EXPECT_EQ(r.frame_faces, 24u);
        EXPECT_EQ(mesh.count_alive_faces(), c.faces);
        // The area inside the frame, not of the outer panel.
        EXPECT_NEAR(r.panel_area, 2.3f * 1.1f, 1e-5f);
        // Vertical blades cross the 1.1 side and level ones the 2.3 side. The extra 0.004 in
        // length lets the blades reach slightly into the frame members.
        EXPECT_NEAR(r.blade_length, (c.vertical ? 1.1f : 2.3f) + 0.004f, 1e-5f);
    }
}

TEST(FacadeScreen, AngleChangesTheFootprint) {
    FacadeScreenSpec spec;
    Mesh mesh;
    spec.blade_angle = 0.0f;
    const FacadeScreenResult open = build_facade_screen(mesh, facade(), spec);
    spec.blade_angle = 90.0f;
    const FacadeScreenResult flat = build_facade_screen(mesh, facade(), spec);
    ASSERT_TRUE(open.ok && flat.ok);
    // The footprint is the room a blade takes along the run. At 0 degrees that is its thickness of
    // 0.02, at 90 its depth of 0.1.
    EXPECT_NEAR(open.footprint, 0.02f, 1e-6f);
    EXPECT_NEAR(flat.footprint, 0.1f, 1e-6f);
    // Wider blades leave less room, but the count moves in whole blades and may stay the same, so
    // equality is allowed here and not for the open fraction.
    EXPECT_LE(flat.blades, open.blades);
    EXPECT_LT(flat.open_fraction, open.open_fraction);
    // The gap is the pitch less the footprint: 0.15 - 0.02.
    EXPECT_NEAR(open.run.gap, 0.13f, 1e-6f);
}

TEST(MemberRun, ByCountAndByPitch) {
    // Positions are the centres of the members. A single one sits in the middle when centred, and
    // half its footprint from the start, at 0.05, when not.
    MemberRunResult r = layout_member_run(1.0f, 0.1f, 1, 0.0f, 1, true);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.positions.size(), 1u);
    EXPECT_FLOAT_EQ(r.positions[0], 0.5f);
    EXPECT_EQ(r.gap, 0.0f);
    r = layout_member_run(1.0f, 0.1f, 1, 0.0f, 1, false);
    EXPECT_FLOAT_EQ(r.positions[0], 0.05f);
    r = layout_member_run(1.0f, 0.1f, 1, 0.0f, 4, true);
    // Four members leave three steps between the first and last centre: (1 - 0.1) / 3 = 0.3. The
    // last centre is then 0.05 + 0.9 = 0.95.
    EXPECT_FLOAT_EQ(r.pitch, 0.3f);
    EXPECT_FLOAT_EQ(r.offset, 0.0f);
    EXPECT_FLOAT_EQ(r.span, 1.0f);
    EXPECT_FLOAT_EQ(r.positions.back(), 0.95f);
    // 0.9 / 0.3 falls a hair under 3 in floats, so rounding down without a tolerance would lose
    // the fourth member.
    r = layout_member_run(1.0f, 0.1f, 0, 0.3f, 0, true);
    EXPECT_EQ(r.count, 4);
    // A footprint longer than the run by only 5e-7 is taken as rounding and still fits one member.
    r = layout_member_run(1.0f, 1.0f + 5e-7f, 0, 0.3f, 0, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 1);
    // Overlapping members: a negative gap, and the open fraction from the span.
    r = layout_member_run(1.0f, 0.1f, 0, 0.05f, 0, true);
    EXPECT_LT(r.gap, 0.0f);
    FacadeScreenSpec spec;
    spec.pitch = 0.03f;
    Mesh mesh;
    const FacadeScreenResult overlapping = build_facade_screen(mesh, facade(), spec);
    ASSERT_TRUE(overlapping.ok);
    // Overlapping blades cover the span from the first edge to the last, limited to the 1.1
    // opening. Adding up their footprints would count the overlaps twice.
    EXPECT_NEAR(overlapping.open_fraction,
                1.0f - std::min(float(overlapping.blades - 1) * 0.03f + overlapping.footprint, 1.1f) / 1.1f,
                1e-5f);
}

TEST(MemberRun, Refusals) {
    struct Case {
        float run, footprint;
        int by_count;
        float pitch;
        int count;
        const char* message;
    };
    // By pitch the count is worked out from the run: 1000 / 1e-5 is about 1e8. The 1e30 row would
    // be far beyond an int, so the limit must be applied before any conversion.
    for (const Case& c : {Case{0, 0.1f, 0, 0.2f, 0, "run length must be positive"},
                          Case{1, 0, 0, 0.2f, 0, "member footprint must be positive"},
                          Case{1, 1.1f, 0, 0.2f, 0, "one member is wider than the whole run"},
                          Case{1, 0.1f, 1, 0, 0, "count must be at least 1"},
                          Case{1, 0.1f, 0, 0, 0, "pitch must be positive"},
                          Case{1000, 0.001f, 0, 1e-5f, 0,
                               "run needs more than 4096 members"},
                          Case{1e30f, 0.001f, 0, 1e-5f, 0,
                               "run needs more than 4096 members"},
                          Case{1, 0.1f, 1, 0, 5000, "run needs more than 4096 members"}}) {
        const MemberRunResult r =
            layout_member_run(c.run, c.footprint, c.by_count, c.pitch, c.count, true);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_TRUE(r.positions.empty());
    }
}

TEST(FacadeScreen, RefusalsEmitNothing) {
    struct Case {
        const char* name;
        FacadeScreenSpec spec;
        PanelFrame frame;
        const char* message;
    };
    // Changes one field of a default spec, so the remaining values cannot cause the refusal.
    auto with = [](auto change) {
        FacadeScreenSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"infinite angle", with([](FacadeScreenSpec& s) { s.blade_angle = INFINITY; }), facade(),
         "a facade screen spec value is not finite"},
        {"nan pitch", with([](FacadeScreenSpec& s) { s.pitch = NAN; }), facade(),
         "a facade screen spec value is not finite"},
        {"frame", {}, PanelFrame{}, "the panel frame is degenerate"},
        {"width", with([](FacadeScreenSpec& s) { s.width = 0; }), facade(),
         "width and height must be positive"},
        {"blade", with([](FacadeScreenSpec& s) { s.blade_depth = 0; }), facade(),
         "blade section must be positive"},
        {"frame width", with([](FacadeScreenSpec& s) { s.frame_width = 0; }), facade(),
         "frame width and depth must be positive"},
        {"no aperture", with([](FacadeScreenSpec& s) { s.frame_width = 0.6f; }), facade(),
         "the frame members leave no aperture"},
        {"too many", with([](FacadeScreenSpec& s) { s.pitch = 1e-5f; }), facade(),
         "run needs more than 4096 members"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const FacadeScreenResult r = build_facade_screen(mesh, c.frame, c.spec);
        EXPECT_FALSE(r.ok) << c.name;
        // The member limit message comes from the run layout and is passed on unchanged by the
        // screen.
        EXPECT_STREQ(r.message, c.message) << c.name;
        // The frame must not be emitted before the blade run has been accepted, or the last row
        // would leave its vertices behind.
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
    }
}

TEST(FacadeScreen, UnframedBladesLieInThePanelPlane) {
    FacadeScreenSpec spec;
    spec.framed = false;
    spec.blade_angle = 0.0f;
    Mesh mesh;
    const FacadeScreenResult r = build_facade_screen(mesh, facade(), spec);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.frame_faces, 0u);
    // Without a frame the blades take the full width of 2.4, with no extra length at the ends, so
    // the volume is count * thickness * depth * 2.4.
    EXPECT_NEAR(r.blade_volume, float(r.blades) * 0.02f * 0.1f * 2.4f, 1e-5f);
    Aabb box;
    mesh.compute_aabb(box);
    EXPECT_NEAR(box.min.y, -0.05f, 1e-6f);  // depth centred on the plane, n = -y
    EXPECT_NEAR(box.max.y, 0.05f, 1e-6f);
    // Only blades are in the mesh, so the volume measured from its faces must equal the reported
    // one.
    EXPECT_NEAR(mesh.signed_volume(), r.blade_volume, 1e-5f);
}

TEST(FaceFrame, FallsBackForVerticalNormals) {
    const PanelFrame wall = face_frame({1, 2, 3}, {1, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(wall.is_valid());
    EXPECT_NEAR(wall.v.z, 1.0f, 1e-6f);
    EXPECT_NEAR(wall.u.z, 0.0f, 1e-6f);
    // The normal is parallel to the up direction, which then gives no direction within the face,
    // so the x axis is used in its place.
    const PanelFrame floor = face_frame({0, 0, 0}, {0, 0, 1}, {0, 0, 1});
    EXPECT_TRUE(floor.is_valid());
    EXPECT_NEAR(floor.u.y, -1.0f, 1e-6f);  // unit((1, 0, 0) x (0, 0, 1))
    const PanelFrame none = face_frame({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    // Even with no usable input the frame is valid, facing -y, so callers always get three usable
    // axes.
    EXPECT_TRUE(none.is_valid());
    EXPECT_NEAR(none.n.y, -1.0f, 1e-6f);
    // The stored normal's own length decides: below 1e-4 it is no direction at all.
    EXPECT_EQ(face_frame({0, 0, 0}, {0, 1e-5f, 0}, {0, 0, 1}).n.y, -1.0f);
    // Twice the 1e-4 limit, so this short normal is kept and scaled to unit length. The one above
    // points to +y as well but comes back as -y, which shows it was replaced and not scaled.
    EXPECT_NEAR(face_frame({0, 0, 0}, {0, 2e-4f, 0}, {0, 0, 1}).n.y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
