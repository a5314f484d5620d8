// Window joinery: the order of the refusals, the members and their face counts, the light
// layout, the pane set-back, the sill, and the box, prism and mitred-frame emitters.
#include "generators/window_joinery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zelkor {
namespace {

// u = +x, v = +z, n = -y: right-handed.
PanelFrame facade_frame() {
    PanelFrame f;
    f.origin = {0, 0, 0};
    f.u = {1, 0, 0};
    f.v = {0, 0, 1};
    f.n = {0, -1, 0};
    return f;
}

// Box of the alive faces carrying the material (depth along -y becomes a y range).
Aabb material_box(const Mesh& mesh, std::int32_t material) {
    Aabb box;
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f) {
        if (!faces[f].alive || faces[f].material != material) continue;
        for (std::uint32_t v : mesh.face_vertices(static_cast<std::uint32_t>(f))) {
            box.include_point(mesh.vertices()[v].position());
        }
    }
    return box;
}

TEST(PanelFrame, ValidOnlyWhenUnitAndRightHanded) {
    EXPECT_TRUE(facade_frame().is_valid());
    PanelFrame f = facade_frame();
    f.n = {0, 1, 0};
    EXPECT_FALSE(f.is_valid()) << "left-handed";
    f = facade_frame();
    f.u = {2, 0, 0};
    EXPECT_FALSE(f.is_valid()) << "not unit";
    f = facade_frame();
    f.v = {NAN, 0, 1};
    EXPECT_FALSE(f.is_valid()) << "not a number";
    EXPECT_FALSE(PanelFrame{}.is_valid());
}

TEST(WindowJoinery, RefusalsComeInTheirOrderAndEmitNothing) {
    struct Case {
        const char* message;
        PanelFrame frame;
        float w, h;
        WindowJoinerySpec spec;
    };
    WindowJoinerySpec base;
    auto with = [&](auto change) {
        WindowJoinerySpec s = base;
        change(s);
        return s;
    };
    PanelFrame bad = facade_frame();
    bad.n = {0, 1, 0};
    const PanelFrame good = facade_frame();
    const Case cases[] = {
        {"a window joinery spec value is not finite", bad, NAN, 0, base},
        {"a window joinery spec value is not finite", good, 1.2f, 1.4f,
         with([](WindowJoinerySpec& s) {
             s.sill = false;
             s.sill_nose = INFINITY;
         })},
        {"the panel frame is degenerate", bad, 0, 1.4f, base},
        {"width and height must be positive", good, 1e-4f, 1.4f, base},
        {"rows and columns must be at least 1", good, 1.2f, 1.4f,
         with([](WindowJoinerySpec& s) { s.cols = 0; })},
        // The grid is bounded, whatever room the opening leaves.
        {"rows and columns must be at most 100", good, 1000.0f, 1000.0f,
         with([](WindowJoinerySpec& s) { s.cols = 101; })},
        {"rows and columns must be at most 100", good, 1000.0f, 1000.0f,
         with([](WindowJoinerySpec& s) { s.rows = 2147483647; })},
        {"frame width and depth must be positive", good, 1.2f, 1.4f,
         with([](WindowJoinerySpec& s) { s.frame_depth = 1e-5f; })},
        {"the frame members leave no aperture", good, 0.12f, 1.4f, base},
        {"the frame members leave no aperture", good, 1.2f, 0.148f, base},  // sill lifts 0.028
        {"the glazing is thicker than the frame", good, 1.2f, 1.4f,
         with([](WindowJoinerySpec& s) { s.glass = 0.2f; })},
        {"the leaf is thicker than the frame", good, 1.2f, 1.4f, with([](WindowJoinerySpec& s) {
             s.glazed = false;
             s.leaf = 0.2f;
         })},
        {"the mullions leave no light", good, 1.2f, 1.4f, with([](WindowJoinerySpec& s) {
             s.cols = 2;
             s.mullion = (1.2f - 2.0f * 0.06f) / 2.0f;  // exactly the column pitch
         })},
        {"the transoms leave no light", good, 1.2f, 1.4f, with([](WindowJoinerySpec& s) {
             s.rows = 100;
             s.transom = 0.05f;
         })},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const WindowJoineryResult r = build_window_joinery(mesh, c.frame, c.w, c.h, c.spec);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(std::string(r.message), c.message);
        EXPECT_EQ(mesh.faces().size(), 0u) << c.message;
    }
    // The largest grid is built.
    {
        Mesh big;
        const WindowJoineryResult r =
            build_window_joinery(big, good, 100.0f, 100.0f, with([](WindowJoinerySpec& s) {
                                     s.rows = 100;
                                     s.cols = 100;
                                 }));
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.lights, 10000);
    }
    // Glass thicker than the frame is fine for a solid panel; a wide mullion for one column.
    Mesh mesh;
    EXPECT_TRUE(build_window_joinery(mesh, good, 1.2f, 1.4f, with([](WindowJoinerySpec& s) {
                                         s.glazed = false;
                                         s.glass = 0.2f;
                                         s.mullion = 5.0f;
                                     }))
                    .ok);
}

TEST(WindowJoinery, TwoByTwoGlazedWithSill) {
    Mesh mesh;
    WindowJoinerySpec spec;
    spec.rows = 2;
    spec.cols = 2;
    const WindowJoineryResult r = build_window_joinery(mesh, facade_frame(), 1.2f, 1.4f, spec);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_STREQ(r.message, "");
    EXPECT_EQ(r.lights, 4);
    EXPECT_EQ(r.frame_faces, 24u);
    EXPECT_EQ(r.divider_faces, 12u);
    EXPECT_EQ(r.light_faces, 24u);
    EXPECT_EQ(r.sill_faces, 6u);
    EXPECT_EQ(r.total_faces, 66u);
    EXPECT_EQ(mesh.count_alive_faces(), 66u);
    EXPECT_FLOAT_EQ(r.depth, 0.1f);
    // Frame bottom b = 0.028; clear 1.08 x 1.252; lights lose half a divider on inner sides.
    const float cw = 1.08f, ch = 1.4f - 0.06f - 0.088f;
    EXPECT_NEAR(r.light_area, (cw - 0.045f) * (ch - 0.045f), 1e-5f);
    const float frame = ((1.2f - 0.06f) + (1.4f - 0.028f - 0.06f)) * 2 * 0.06f * 0.1f;
    const float dividers = (ch + 0.008f) * 0.045f * 0.1f + (cw + 0.008f) * 0.045f * 0.1f;
    EXPECT_NEAR(r.frame_volume, frame + dividers + 1.2f * 0.03f * 0.1f, 1e-6f);
    // Each member is closed and wound outward, so the signed volume is positive.
    EXPECT_GT(mesh.compute_volume(), 0.0f);
    // Materials: frame 6, panes 5, sill 8; the sill spans the width and the frame depth.
    const Aabb sill = material_box(mesh, 8);
    EXPECT_NEAR(sill.min.x, 0.0f, 1e-6f);
    EXPECT_NEAR(sill.max.x, 1.2f, 1e-6f);
    EXPECT_NEAR(sill.max.z, 0.03f, 1e-6f);
    EXPECT_NEAR(sill.min.y, -0.1f, 1e-6f);
    EXPECT_NEAR(material_box(mesh, 6).min.z, 0.028f, 1e-6f) << "frame overlaps the sill";
    EXPECT_FALSE(material_box(mesh, 5).is_empty());
}

TEST(WindowJoinery, SingleLightSpansTheClearAperture) {
    Mesh mesh;
    WindowJoinerySpec spec;
    spec.sill = false;
    spec.sill_nose = 0.05f;
    spec.sill_overhang = 0.1f;
    const WindowJoineryResult r = build_window_joinery(mesh, facade_frame(), 1.0f, 2.0f, spec);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.divider_faces, 0u);
    EXPECT_EQ(r.sill_faces, 0u);
    EXPECT_EQ(r.light_faces, 6u);
    EXPECT_FLOAT_EQ(r.depth, 0.1f) << "no sill: the nose plays no part";
    EXPECT_NEAR(r.light_area, 0.88f * 1.88f, 1e-5f);
    EXPECT_NEAR(material_box(mesh, 6).min.z, 0.0f, 1e-7f) << "frame starts at t = 0";
    // The pane is the light grown by 5 mm into the rebate.
    const Aabb pane = material_box(mesh, 5);
    EXPECT_NEAR(pane.min.x, 0.055f, 1e-6f);
    EXPECT_NEAR(pane.max.z, 1.945f, 1e-6f);
}

TEST(WindowJoinery, PaneSetBackIsClampedIntoTheFrame) {
    struct Case {
        float inset, glass;
        float front, back;  // depth range of the pane along n
    };
    const Case cases[] = {
        {0.02f, 0.006f, 0.074f, 0.08f},  // as given
        {0.5f, 0.006f, 0.0f, 0.006f},    // inset past the frame: pane at the near face
        {0.0f, 0.006f, 0.089f, 0.095f},  // raised to 5 mm
        {0.0f, 0.098f, 0.002f, 0.1f},    // too little room for 5 mm: stays at 0
    };
    for (const Case& c : cases) {
        Mesh mesh;
        WindowJoinerySpec spec;
        spec.inset = c.inset;
        spec.glass = c.glass;
        ASSERT_TRUE(build_window_joinery(mesh, facade_frame(), 1.2f, 1.4f, spec).ok);
        const Aabb pane = material_box(mesh, 5);
        // n = -y: depth w sits at y = -w.
        EXPECT_NEAR(-pane.max.y, c.front, 1e-6f) << c.inset;
        EXPECT_NEAR(-pane.min.y, c.back, 1e-6f) << c.inset;
    }
}

TEST(WindowJoinery, SolidLeafIsCentredAndShrunk) {
    Mesh mesh;
    WindowJoinerySpec spec;
    spec.glazed = false;
    spec.sill = false;
    const WindowJoineryResult r = build_window_joinery(mesh, facade_frame(), 1.0f, 1.0f, spec);
    ASSERT_TRUE(r.ok);
    const Aabb leaf = material_box(mesh, 3);
    EXPECT_NEAR(-leaf.max.y, 0.03f, 1e-6f);
    EXPECT_NEAR(-leaf.min.y, 0.07f, 1e-6f);
    EXPECT_NEAR(leaf.min.x, 0.063f, 1e-6f);
    EXPECT_NEAR(r.light_area, 0.88f * 0.88f, 1e-5f);
}

TEST(WindowJoinery, SillNoseAndOverhang) {
    Mesh mesh;
    WindowJoinerySpec spec;
    spec.sill_nose = 0.04f;
    spec.sill_overhang = 0.02f;
    const WindowJoineryResult r = build_window_joinery(mesh, facade_frame(), 1.2f, 1.4f, spec);
    ASSERT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(r.depth, 0.14f);
    const Aabb sill = material_box(mesh, 8);
    EXPECT_NEAR(sill.min.x, -0.02f, 1e-6f);
    EXPECT_NEAR(sill.max.x, 1.22f, 1e-6f);
    EXPECT_NEAR(sill.min.y, -0.14f, 1e-6f);
}

// Lights thinner than 1e-5 are skipped: a full 100 x 100 grid in an opening
// that leaves half a millimetre of clear width makes frame and sill only. (A
// grid of more than 100 a side is refused before anything is built.)
TEST(WindowJoinery, ManyThinLightsAreSkipped) {
    Mesh mesh;
    WindowJoinerySpec spec;
    spec.rows = 100;
    spec.cols = 100;
    spec.mullion = 0.0f;
    spec.transom = 0.0f;
    const WindowJoineryResult r = build_window_joinery(mesh, facade_frame(), 0.1205f, 1.4f, spec);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.light_faces, 0u);
    EXPECT_EQ(r.total_faces, r.frame_faces + r.divider_faces + r.sill_faces);
    spec.rows = 200000;
    spec.cols = 200000;
    Mesh none;
    EXPECT_FALSE(build_window_joinery(none, facade_frame(), 1.2f, 1.4f, spec).ok);
    EXPECT_EQ(none.faces().size(), 0u);
}

TEST(JoineryEmitters, BoxIsClosedAndOutwardWhateverTheEdgeOrder) {
    for (const bool swapped : {false, true}) {
        Mesh mesh;
        const Vec3 a{2, 0, 0}, b{0, 3, 0}, c{0, 0, 4};
        const std::uint64_t made =
            swapped ? emit_box(mesh, {1, 1, 1}, b, a, c, 9) : emit_box(mesh, {1, 1, 1}, a, b, c, 9);
        EXPECT_EQ(made, 6u);
        EXPECT_NEAR(mesh.compute_volume(), 24.0f, 1e-4f) << swapped;
        for (const Face& f : mesh.faces()) EXPECT_EQ(f.material, 9);
    }
    Mesh flat;
    EXPECT_EQ(emit_box(flat, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1e-8f}, 1), 0u);
    EXPECT_EQ(emit_panel_box(flat, facade_frame(), 0, 1, 0, 1, 0, 1e-6f, 1), 0u);
    EXPECT_EQ(flat.vertices().size(), 0u);
}

TEST(JoineryEmitters, PolygonPrismAndMitredFrame) {
    Mesh mesh;
    EXPECT_EQ(extrude_panel_polygon(mesh, facade_frame(), {{0, 0}, {1, 0}}, 0, 1, 1), 0u);
    EXPECT_EQ(extrude_panel_polygon(mesh, facade_frame(), {{0, 0}, {1, 0}, {0, 1}}, 0, 0, 1), 0u);
    EXPECT_EQ(extrude_panel_polygon(mesh, facade_frame(), {{0, 0}, {1, 0}, {0, 1}}, 0, 2, 1), 5u);
    EXPECT_NEAR(mesh.compute_volume(), 1.0f, 1e-5f);

    Mesh frame;
    float volume = 0.5f;
    EXPECT_EQ(emit_mitred_frame(frame, facade_frame(), 0, 0, 2, 1, 0.1f, 0, 0.1f, 6, &volume), 24u);
    EXPECT_NEAR(volume, 0.5f + (1.9f + 0.9f) * 0.2f * 0.1f, 1e-6f);
    EXPECT_NEAR(frame.compute_volume(), (2 * 1 - 1.8f * 0.8f) * 0.1f, 1e-5f);
}

}  // namespace
}  // namespace zelkor
