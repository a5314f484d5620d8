// Deform: the point map of every kind on a bar, the clamp region, the fitted frame, degenerate
// and non-finite frames, what deform_faces keeps, and the preview.
#include "generators/deform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/mesh/mesh.h"
#include "generators/joinery.h"

namespace zelkor {
namespace {

constexpr float kPi = 3.1415927f;

// A 1 x 0.2 x 0.1 bar along x with its corner at the origin.
Mesh bar() {
    // The three sizes differ, so the fit has no tie to break: the length gives the axis and the
    // width gives the up direction.
    PanelBox box;
    box.length = 1.0f;
    box.width = 0.2f;
    box.thickness = 0.1f;
    Mesh mesh;
    emit_panel(mesh, box, PanelOptions{});
    return mesh;
}

// The kind must be set before fitting because the frame depends on it: a bend starts at the near
// end, while a radial kind starts at the middle of the selection.
DeformSpec fitted(const Mesh& mesh, DeformKind kind, float amount) {
    DeformSpec spec;
    spec.kind = kind;
    spec.amount = amount;
    EXPECT_TRUE(fit_deform_frame(mesh, mesh.alive_faces(), spec));
    return spec;
}

// A tolerance of zero demands exact equality, which the tests use where the frame should be
// exactly a unit axis.
void expect_vec(Vec3 got, Vec3 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Deform, TheFittedFrameOfABar) {
    const Mesh mesh = bar();
    const DeformSpec spec = fitted(mesh, kDeformBend, 1.0f);
    expect_vec(spec.axis, {1, 0, 0}, 0.0f);
    expect_vec(spec.up, {0, 1, 0}, 0.0f);
    EXPECT_FLOAT_EQ(spec.extent, 1.0f);
    // The origin sits at the near end in the middle of the 0.2 x 0.1 cross-section, not at the
    // bar's corner.
    expect_vec(spec.origin, {0.0f, 0.1f, 0.05f}, 1e-7f);
}

TEST(Deform, ABarBentAQuarterTurnEndsOnAQuarterCircle) {
    Mesh mesh = bar();
    const DeformSpec spec = fitted(mesh, kDeformBend, kPi / 2.0f);
    // The bar's centre line keeps its length of 1 while turning through pi / 2, so the radius is 1
    // / (pi / 2) = 2 / pi, about 0.637.
    const float radius = 2.0f / kPi;
    const Vec3 centre = spec.origin + spec.up * radius;
    // The return value counts the vertices that moved: four of the box's eight.
    EXPECT_EQ(deform_faces(mesh, mesh.alive_faces(), spec), 4u);  // the near end holds still
    // The far end stands across +x at the quarter circle's end: its centre line point lies a
    // radius along +x from the bend centre, every corner at that x less its own up offset.
    const DeformFrame frame = resolve_deform_frame(spec);
    expect_vec(deform_point(frame, spec, {1.0f, 0.1f, 0.05f}), centre + Vec3{radius, 0, 0});
    for (std::uint64_t v = 0; v < mesh.vertices().size(); ++v) {
        const Vec3 p = mesh.vertices()[v].position();
        // Near corners stay at x = 0, while the far ones end at about x = 0.537 or 0.737, so any
        // cut between 0 and 0.537 tells them apart.
        if (p.x < 0.05f) continue;  // near end
        EXPECT_NEAR(p.y, centre.y, 1e-5);
        const float r = std::fabs(p.x - centre.x);
        EXPECT_TRUE(std::fabs(r - (radius - 0.1f)) < 1e-5f || std::fabs(r - (radius + 0.1f)) < 1e-5f)
            << r;
    }
    // Bending moves positions only, so the box keeps its six faces and stays closed.
    EXPECT_EQ(mesh.count_alive_faces(), 6u);
    EXPECT_EQ(mesh.naked_edge_count(), 0u);
    // The preview gets a fresh bar because the mesh above is already bent, and the spec was fitted
    // to the straight one.
    const ToolPreview preview = preview_deform(bar(), bar().alive_faces(), spec);
    ASSERT_TRUE(preview.ok);
    ASSERT_EQ(preview.markers.size(), 2u);
    EXPECT_EQ(preview.markers[0].kind, 1);
    EXPECT_EQ(preview.markers[1].kind, 2);
    expect_vec(preview.markers[1].point, centre);
    EXPECT_EQ(preview.segments.size(), 24u);
    EXPECT_EQ(preview.message, "Bend");
}

TEST(Deform, TaperTwistAndShearOnTheBar) {
    const Mesh mesh = bar();
    const Vec3 far_corner{1.0f, 0.2f, 0.1f};   // up +0.1, side -0.05 from the far axis point
    const Vec3 near_corner{0.0f, 0.2f, 0.1f};
    struct Case {
        const char* name;
        DeformKind kind;
        float amount;
        Vec3 far_want;
    };
    // At the far end the full amount applies to the offset from the axis point (1, 0.1, 0.05).
    // Taper scales it by 1 - 0.5, so y = 0.1 + 0.1 * 0.5 = 0.15 and z = 0.05 + 0.05 * 0.5 = 0.075.
    // Half a turn negates it, giving y = 0 and z = 0. Shear adds 0.1 along up, giving y = 0.3.
    const Case cases[] = {
        {"taper to half", kDeformTaper, -0.5f, {1.0f, 0.15f, 0.075f}},
        {"twist half a turn", kDeformTwist, kPi, {1.0f, 0.0f, 0.0f}},
        {"shear", kDeformShear, 0.1f, {1.0f, 0.3f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeformSpec spec = fitted(mesh, c.kind, c.amount);
        const DeformFrame frame = resolve_deform_frame(spec);
        expect_vec(deform_point(frame, spec, far_corner), c.far_want);
        expect_vec(deform_point(frame, spec, near_corner), near_corner, 1e-7f);
        // A point on the axis line does not turn or scale.
        if (c.kind != kDeformShear) {
            expect_vec(deform_point(frame, spec, {0.7f, 0.1f, 0.05f}), {0.7f, 0.1f, 0.05f});
        }
    }
}

TEST(Deform, TheClampRegionRidesOnTheBoundary) {
    const Mesh mesh = bar();
    DeformSpec spec = fitted(mesh, kDeformShear, 0.1f);
    const Vec3 beyond{1.5f, 0.1f, 0.05f};
    // With the clamp, a point past the end takes the shift of the boundary, 0.1, and keeps its own
    // x. Without it the shift goes on growing: 1.5 * 0.1 = 0.15, so y = 0.25.
    expect_vec(deform_point(resolve_deform_frame(spec), spec, beyond), {1.5f, 0.2f, 0.05f});
    spec.clamp = false;
    expect_vec(deform_point(resolve_deform_frame(spec), spec, beyond), {1.5f, 0.25f, 0.05f});
    // Behind the origin a clamped bend leaves points where they are.
    DeformSpec bend = fitted(mesh, kDeformBend, 1.0f);
    expect_vec(deform_point(resolve_deform_frame(bend), bend, {-0.5f, 0.1f, 0.05f}),
               {-0.5f, 0.1f, 0.05f});
}

TEST(Deform, RadialFramesAndTheCentreOfARadialBend) {
    Mesh mesh;
    std::vector<std::uint32_t> ids;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{2, 2, 0}, Vec3{0, 2, 0}})
        ids.push_back(mesh.add_vertex(p));
    // This vertex belongs to no face, so only deform_vertices can reach it. It lies on the radial
    // origin, where the distance is zero and nothing moves.
    const std::uint32_t centre = mesh.add_vertex({1, 1, 0});
    mesh.add_ngon(ids);
    const DeformSpec spec = fitted(mesh, kDeformRadialBend, 0.5f);
    expect_vec(spec.axis, {1, 0, 0}, 0.0f);
    expect_vec(spec.up, {0, 1, 0}, 0.0f);
    // The extent is half the square's side, not the 1.41 from the centre to a corner.
    EXPECT_FLOAT_EQ(spec.extent, 1.0f);
    expect_vec(spec.origin, {1, 1, 0}, 0.0f);
    EXPECT_EQ(deform_vertices(mesh, {centre}, spec), 0u);
    EXPECT_EQ(deform_vertices(mesh, {ids[2], ids[2]}, spec), 1u);  // each vertex once

    Mesh cube;
    PanelBox box;
    // With all three sizes equal the fit resolves the tie in favour of x for the axis and y for
    // up.
    box.length = box.width = box.thickness = 1.0f;
    emit_panel(cube, box, PanelOptions{});
    const DeformSpec cube_spec = fitted(cube, kDeformTwist, 1.0f);
    expect_vec(cube_spec.axis, {1, 0, 0}, 0.0f);
    expect_vec(cube_spec.up, {0, 1, 0}, 0.0f);
}

TEST(Deform, NothingMovesForAZeroAmountOrABadFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (DeformKind kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        Mesh mesh = bar();
        // A deform that moves nothing must also leave the revision alone, so the mesh does not
        // appear edited.
        const std::uint64_t revision = mesh.revision();
        EXPECT_EQ(deform_faces(mesh, mesh.alive_faces(), fitted(mesh, kind, 0.0f)), 0u);
        EXPECT_EQ(mesh.revision(), revision);
    }
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, which is why the rows
        // spell out their NaN instead of using the local above.
        void (*spoil)(DeformSpec&);
    };
    const Case cases[] = {
        {"zero extent", [](DeformSpec& s) { s.extent = 0.0f; }},
        {"zero axis", [](DeformSpec& s) { s.axis = {0, 0, 0}; }},
        {"NaN origin", [](DeformSpec& s) { s.origin.x = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite axis", [](DeformSpec& s) { s.axis.y = std::numeric_limits<float>::infinity(); }},
        {"NaN up", [](DeformSpec& s) { s.up.z = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = bar();
        DeformSpec spec = fitted(mesh, kDeformBend, 1.0f);
        // The spec is fitted first and then spoiled in one field, so that field alone makes the
        // frame invalid. Non-finite values get the same preview message as a zero axis or extent.
        c.spoil(spec);
        EXPECT_FALSE(resolve_deform_frame(spec).valid);
        EXPECT_EQ(deform_faces(mesh, mesh.alive_faces(), spec), 0u);
        const ToolPreview preview = preview_deform(mesh, mesh.alive_faces(), spec);
        EXPECT_FALSE(preview.ok);
        EXPECT_EQ(preview.message, "Deform: degenerate frame (axis or extent is zero)");
    }
    Mesh mesh = bar();
    // Here the frame comes from a good fit and only the amount is NaN; the mesh must still stay
    // untouched.
    DeformSpec spec = fitted(mesh, kDeformTaper, nan);
    EXPECT_EQ(deform_faces(mesh, mesh.alive_faces(), spec), 0u);
}

TEST(Deform, AnUpAlongTheAxisFallsBack) {
    DeformSpec spec;
    // Axis and up are parallel but differ in length, so the check cannot rest on the vectors being
    // equal. For a z axis the fallback up is x, and side is axis cross up, which is y.
    spec.axis = {0, 0, 2};
    spec.up = {0, 0, 1};
    const DeformFrame frame = resolve_deform_frame(spec);
    ASSERT_TRUE(frame.valid);
    expect_vec(frame.up, {1, 0, 0}, 0.0f);
    expect_vec(frame.side, {0, 1, 0}, 0.0f);
    // The fallback depends on the axis: for x it is z.
    spec.axis = {1, 0, 0};
    spec.up = {3, 0, 0};
    expect_vec(resolve_deform_frame(spec).up, {0, 0, 1}, 0.0f);
}

TEST(Deform, FittingFailsOnAPointLikeSelection) {
    Mesh mesh;
    const std::uint32_t a = mesh.add_vertex({1, 1, 1});
    const std::uint32_t b = mesh.add_vertex({1, 1, 1});
    // The nearest float to this value is one step above 1, so the selection spans about 1.2e-7.
    // That is not zero, yet it is still too small to fit a frame to.
    const std::uint32_t c = mesh.add_vertex({1, 1, 1.0000001f});
    mesh.add_ngon({a, b, c});
    DeformSpec spec;
    EXPECT_FALSE(fit_deform_frame(mesh, {0}, spec));
    EXPECT_FALSE(fit_deform_frame(mesh, {}, spec));
}

TEST(Deform, PreviewRefusalsAndNames) {
    Mesh mesh = bar();
    const DeformSpec spec = fitted(mesh, kDeformTwist, 1.0f);
    EXPECT_EQ(preview_deform(mesh, {}, spec).message, "Deform: nothing selected");
    mesh.erase_face(0);
    // A dead face and an id past the end leave nothing to draw, which is reported differently from
    // an empty selection.
    const ToolPreview dead = preview_deform(mesh, {0, 99}, spec);
    EXPECT_FALSE(dead.ok);
    EXPECT_EQ(dead.message, "Deform: no drawable faces in the selection");
    EXPECT_TRUE(dead.segments.empty());
    const ToolPreview twist = preview_deform(mesh, {1}, spec);
    EXPECT_TRUE(twist.ok);
    // A twist has one marker, where a bend adds a second one for its centre.
    EXPECT_EQ(twist.markers.size(), 1u);
    const char* names[] = {"Bend", "Taper", "Twist", "Shear", "Radial Twist", "Radial Bend"};
    for (DeformKind k = 0; k < 6; ++k) EXPECT_EQ(deform_kind_name(k), names[k]);
    EXPECT_EQ(deform_kind_name(6), "Deform");
    EXPECT_EQ(deform_kind_name(-1), "Deform");
}

}  // namespace
}  // namespace zelkor
