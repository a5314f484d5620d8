// Flat roof: slab, parapet and fascia solids and their volumes, the validation order, offsets
// that a part cannot survive, and parts that would fail after the slab refusing the roof.
#include "generators/flat_roof.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Builds flat roofs from a 5 by 12 plan and checks the reported areas, volumes and face counts
// against hand-worked figures, with the volume and bounds also measured from the finished mesh. A
// test fills a FlatRoofSpec, passes it with a Mesh to build_flat_roof and reads the RoofResult.
// Refusals run through a table that pins both the message and an untouched mesh. The tests share
// this plan, listed counter-clockwise with an area of 60, so a change to it changes the expected
// numbers.
const std::vector<Vec2> kPlan = {{0, 0}, {5, 0}, {5, 12}, {0, 12}};

TEST(FlatRoof, SlabAndParapet) {
    FlatRoofSpec spec;
    spec.slab = 0.12f;
    spec.parapet = 0.9f;
    spec.parapet_thick = 0.11f;
    RoofOptions options;
    options.material = 2;
    options.layer = 1;
    Mesh mesh;
    const RoofResult r = build_flat_roof(mesh, kPlan, spec, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.solids, 2u);
    EXPECT_FLOAT_EQ(r.footprint, 60.0f);
    EXPECT_FLOAT_EQ(r.roofed, 60.0f);
    EXPECT_NEAR(r.slab, 60.0f * 0.12f, 1e-4f);
    // The parapet stands inside the plan edge, so its thickness comes off both sides: 5 - 0.22 =
    // 4.78 and 12 - 0.22 = 11.78. That leaves a ring of 60 - 56.3084 = 3.6916, which at 0.9 high
    // holds about 3.322.
    const float ring_area = 60.0f - (5 - 0.22f) * (12 - 0.22f);
    EXPECT_NEAR(r.parapet, ring_area * 0.9f, 1e-3f);
    EXPECT_FLOAT_EQ(r.volume, r.slab + r.parapet);
    // The slab over a four-point plan is a box: top, bottom and four sides.
    EXPECT_EQ(r.body_faces, 6u);
    EXPECT_EQ(r.faces.size(), r.body_faces + r.parapet_faces);
    EXPECT_EQ(r.fascia_faces, 0u);
    // Measuring the listed faces ties the id list to the reported volume; a face left out of
    // r.faces would upset the match.
    EXPECT_NEAR(faces_volume(mesh, r.faces), r.volume, 1e-3f);
    for (std::uint32_t f : r.faces) EXPECT_EQ(mesh.faces()[f].material, 2);
    Aabb box;
    mesh.compute_aabb(box);
    // Slab and parapet stack from a base at zero: 0.12 + 0.9 = 1.02.
    EXPECT_NEAR(box.max.z, 1.02f, 1e-6f);
}

TEST(FlatRoof, FasciaHangsFlushUnderTheSlabEdge) {
    FlatRoofSpec spec;
    spec.base_z = 3.0f;
    spec.slab = 0.2f;
    spec.overhang = 0.5f;
    spec.fascia = 0.3f;
    spec.fascia_thick = 0.05f;
    RoofOptions options;
    options.link_shared_edges = true;
    Mesh mesh;
    const RoofResult r = build_flat_roof(mesh, kPlan, spec, options);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.solids, 2u);
    EXPECT_FLOAT_EQ(r.roofed, 6.0f * 13.0f);
    EXPECT_GT(r.fascia_faces, 0u);
    // The overhang grows the plan to 6 by 13, and the fascia takes 0.05 off each side of that: 78
    // - 76.11 = 1.89, times 0.3 high gives 0.567.
    const float band = 78.0f - 5.9f * 12.9f;
    EXPECT_NEAR(r.fascia, band * 0.3f, 1e-3f);
    Aabb box;
    mesh.compute_aabb(box);
    // The fascia hangs below the slab's underside, 3.0 - 0.3 = 2.7, while the x and y bounds stay
    // at the 0.5 overhang because it is flush with the slab edge.
    EXPECT_NEAR(box.min.z, 2.7f, 1e-6f);
    EXPECT_NEAR(box.min.x, -0.5f, 1e-6f);
    EXPECT_NEAR(box.max.y, 12.5f, 1e-6f);
}

TEST(FlatRoof, RefusalsInOrderLeaveTheMeshAlone) {
    struct Case {
        const char* name;
        std::vector<Vec2> plan;
        FlatRoofSpec spec;
        const char* message;
    };
    // Starts from a default spec and changes only the fields a case is about, so the expected
    // message can be traced to them.
    auto with = [](auto change) {
        FlatRoofSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"two points", {{0, 0}, {1, 0}}, {}, "a footprint needs three distinct points"},
        {"nan base", kPlan, with([](FlatRoofSpec& s) { s.base_z = NAN; }),
         "slab thickness must be finite and positive"},
        {"zero slab", kPlan, with([](FlatRoofSpec& s) { s.slab = 0; }),
         "slab thickness must be finite and positive"},
        {"negative overhang", kPlan, with([](FlatRoofSpec& s) { s.overhang = -0.1f; }),
         "overhang, parapet and fascia dimensions must not be negative"},
        {"negative inset without parapet", kPlan,
         with([](FlatRoofSpec& s) { s.parapet_inset = -0.1f; }),
         "overhang, parapet and fascia dimensions must not be negative"},
        {"nan fascia", kPlan, with([](FlatRoofSpec& s) { s.fascia = NAN; }),
         "overhang, parapet and fascia dimensions must not be negative"},
        {"infinite overhang", kPlan, with([](FlatRoofSpec& s) { s.overhang = INFINITY; }),
         "overhang, parapet and fascia dimensions must be finite"},
        {"infinite fascia", kPlan, with([](FlatRoofSpec& s) { s.fascia = INFINITY; }),
         "overhang, parapet and fascia dimensions must be finite"},
        {"thin parapet", kPlan, with([](FlatRoofSpec& s) {
             // The thickness is refused here because the parapet has a height; with a height of
             // zero the same field is ignored.
             s.parapet = 1;
             s.parapet_thick = 0;
         }),
         "a parapet needs a positive thickness"},
        {"thin fascia", kPlan, with([](FlatRoofSpec& s) {
             s.fascia = 0.2f;
             s.fascia_thick = 0;
         }),
         "a fascia needs a positive thickness"},
        {"parapet too thick", kPlan, with([](FlatRoofSpec& s) {
             s.parapet = 1;
             // The inset leaves 5 - 3 = 2 across the short side, but two walls of 1.2 need 2.4.
             // The inset alone would fit, so the thickness is what fails.
             s.parapet_inset = 1.5f;
             s.parapet_thick = 1.2f;
         }),
         "the parapet is thicker than the plan can carry"},
        {"inset too deep", kPlan, with([](FlatRoofSpec& s) {
             s.parapet = 1;
             // An inset of 3 from both long sides needs 6 of the 5 available, so nothing is left
             // before thickness even matters.
             s.parapet_inset = 3.0f;
         }),
         "the parapet inset consumed the plan"},
        {"fascia too thick", kPlan, with([](FlatRoofSpec& s) {
             s.fascia = 0.2f;
             s.fascia_thick = 3.0f;
         }),
         "the fascia is thicker than the plan can carry"},
        // The slab alone could be built, but the parapet's base overflows to infinity.
        {"parapet past the float range", kPlan, with([](FlatRoofSpec& s) {
             s.base_z = 3e38f;
             s.slab = 3e38f;
             s.parapet = 1;
         }),
         "height must be finite and positive"},
        {"fascia past the float range", kPlan, with([](FlatRoofSpec& s) {
             // Going down overflows as well: -3e38 - 3e38 is beyond the float range and becomes
             // minus infinity.
             s.base_z = -3e38f;
             s.fascia = 3e38f;
         }),
         "height must be finite and positive"},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        const RoofResult r = build_flat_roof(mesh, c.plan, c.spec, RoofOptions{});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_STREQ(r.message, c.message) << c.name;
        // Zero vertices matters most for the parapet and fascia cases, where a slab written before
        // the failure would still be here.
        EXPECT_EQ(mesh.vertices().size(), 0u) << c.name;
        EXPECT_EQ(r.solids, 0u) << c.name;
    }
}

TEST(FlatRoof, NoParapetIgnoresItsThickness) {
    FlatRoofSpec spec;
    spec.parapet = 0;
    // Both a negative and an infinite thickness pass while the parapet height is zero. The inset
    // differs: a negative one is refused even without a parapet.
    spec.parapet_thick = -5;
    Mesh mesh;
    const RoofResult r = build_flat_roof(mesh, kPlan, spec, RoofOptions{});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.solids, 1u);
    spec.parapet_thick = INFINITY;
    EXPECT_TRUE(build_flat_roof(mesh, kPlan, spec, RoofOptions{}).ok);
}

TEST(FlatRoof, ClockwisePlanGivesTheSameRoof) {
    // Reversing the points keeps the outline and flips only its winding.
    const std::vector<Vec2> cw(kPlan.rbegin(), kPlan.rend());
    FlatRoofSpec spec;
    spec.parapet = 0.5f;
    spec.overhang = 0.3f;
    Mesh a, b;
    const RoofResult ra = build_flat_roof(a, kPlan, spec, RoofOptions{});
    const RoofResult rb = build_flat_roof(b, cw, spec, RoofOptions{});
    ASSERT_TRUE(ra.ok && rb.ok);
    EXPECT_FLOAT_EQ(ra.volume, rb.volume);
    EXPECT_NEAR(faces_volume(b, rb.faces), rb.volume, 1e-3f);
}

}  // namespace
}  // namespace zelkor
