// Door and window components: fallback definitions made once per id, instances standing on
// the insertion point and facing the wall normal, and refusals that change nothing.
#include "generators/opening_components.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include <cmath>

namespace zelkor {
namespace {

// Reads the matrix as column-major: column c starts at element 4 * c, so column 3, the
// translation, is elements 12 to 14. The fourth element of the column is dropped, which is why the
// frame test checks element 15 on its own.
Vec3 column(const Mat4& m, int c) {
    return {m.m[4 * c + 0], m.m[4 * c + 1], m.m[4 * c + 2]};
}

// Uses EXPECT, so one call reports every component that is off. The tolerance is absolute: at
// coordinates near 5 a float step is about 5e-7, so 1e-6 leaves room for roughly two rounding
// steps, and much larger coordinates would need a wider one.
void expect_opening_near(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
}

// A definition whose mesh is one quad spanning x 0..w and y 0..dp at z = 0.
void add_plate_definition(Document& doc, const std::string& id, float w, float dp) {
    ComponentDefinition def;
    def.id = id;
    def.name = id;
    def.category = "custom";
    Mesh& m = def.mesh;
    // The corners run counter-clockwise seen from +z, so the quad faces up.
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({w, 0, 0});
    const std::uint32_t c = m.add_vertex({w, dp, 0});
    const std::uint32_t d = m.add_vertex({0, dp, 0});
    // ASSERT in a helper leaves only the helper. If the quad failed, the definition would not be
    // added and the calling test would run on without it.
    ASSERT_TRUE(m.add_quad(a, b, c, d).has_value());
    doc.add_definition(std::move(def));
}

TEST(ComponentPlacer, DoorTwiceMakesOneFallbackAndTwoInstances) {
    Document doc;
    SceneNode* host = doc.create_group(doc.root(), "Host");
    SceneNode* first = ComponentPlacer::ensure_and_place_door(doc, host, 0.9f, 2.1f, {1, 0, 0},
                                                              {0, -1, 0}, "door_x");
    SceneNode* second = ComponentPlacer::ensure_and_place_door(doc, host, 1.5f, 3.0f, {3, 0, 0},
                                                               {0, -1, 0}, "door_x");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Fatal on purpose, because the next line reads definitions[0]. The reference taken there
    // stays usable since nothing below adds a definition.
    ASSERT_EQ(doc.definition_count(), 1u);
    const ComponentDefinition& def = doc.definitions[0];
    EXPECT_EQ(def.id, "door_x");
    EXPECT_EQ(def.name, "door_x");
    EXPECT_EQ(def.category, "doors");
    ASSERT_EQ(host->children.size(), 2u);
    for (const SceneNodePtr& child : host->children) {
        EXPECT_EQ(child->kind, SceneNode::ComponentInstance);
        EXPECT_EQ(child->definition_id, "door_x");
        EXPECT_EQ(child->name, "");
        // Checks the mesh held by the node itself, so an instance that only recorded the id and
        // carried no geometry would fail.
        EXPECT_EQ(child->mesh.count_alive_faces(), def.mesh.count_alive_faces());
    }
    // The slab keeps the size of the first request: 0.9 wide, 0.05 deep, 2.1 high.
    Aabb box;
    ASSERT_TRUE(def.mesh.compute_aabb(box));
    expect_opening_near(box.min, {0, 0, 0}, "fallback min");
    expect_opening_near(box.max, {0.9f, 0.05f, 2.1f}, "fallback max");
}

TEST(ComponentPlacer, FallbacksAreClosedSlabsPaintedByKind) {
    struct Case {
        bool door;
        const char* category;
        std::int32_t material;
    };
    for (const Case c : {Case{true, "doors", 3}, Case{false, "windows", 5}}) {
        // Each case needs its own document, because both use the id "opening". In a shared one the
        // window call would find the door's definition and keep category "doors" and material 3.
        Document doc;
        const SceneNode* node = c.door
                                    ? ComponentPlacer::ensure_and_place_door(
                                          doc, doc.root(), 1.2f, 1.4f, {}, {0, -1, 0}, "opening")
                                    : ComponentPlacer::ensure_and_place_window(
                                          doc, doc.root(), 1.2f, 1.4f, {}, {0, -1, 0}, "opening");
        ASSERT_NE(node, nullptr);
        const ComponentDefinition* def = doc.find_definition("opening");
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->category, c.category);
        EXPECT_EQ(def->mesh.count_alive_faces(), 6u) << c.category;
        for (const Face& f : def->mesh.faces()) {
            // The face list can still hold erased faces, and their material says nothing about the
            // visible slab.
            if (!f.alive) continue;
            EXPECT_EQ(f.material, c.material) << c.category;
        }
        // 1.2 wide by 0.05 deep by 1.4 high gives 0.084. The six faces counted above would also
        // fit a box of any other size; the volume ties them to the request.
        EXPECT_NEAR(def->mesh.compute_volume(), 1.2f * 0.05f * 1.4f, 1e-5f) << c.category;
    }
}

// The plate differs from a fallback in everything checked here: category "custom" instead of
// "windows", and one face instead of six. A rebuilt or overwritten definition therefore shows up
// at once.
TEST(ComponentPlacer, ExistingDefinitionIsUsedAsItIs) {
    Document doc;
    add_plate_definition(doc, "window_nhom_120x140", 2.0f, 0.1f);
    SceneNode* node = ComponentPlacer::ensure_and_place_window(
        doc, doc.root(), 1.2f, 1.4f, {5, 5, 1}, {1, 0, 0}, "window_nhom_120x140");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(doc.definition_count(), 1u);
    EXPECT_EQ(doc.definitions[0].category, "custom");
    EXPECT_EQ(node->mesh.count_alive_faces(), 1u);
}

// place_panel has no fallback, so an unknown id gives null and adds no child. The door call could
// make a fallback, but with a null parent it must refuse before doing so, otherwise a definition
// that nothing uses would stay in the document.
TEST(ComponentPlacer, MissingDefinitionOrParentChangesNothing) {
    Document doc;
    EXPECT_EQ(ComponentPlacer::place_panel(doc, doc.root(), "nope", "n", {}, {0, -1, 0}), nullptr);
    EXPECT_TRUE(doc.root()->children.empty());
    EXPECT_EQ(
        ComponentPlacer::ensure_and_place_door(doc, nullptr, 0.9f, 2.1f, {}, {0, -1, 0}, "door"),
        nullptr);
    EXPECT_EQ(doc.definition_count(), 0u);
}

// The placement frame for several normals: local x along r, local y along the horizontal
// part of the normal, local z up, and the plan box of a 2 x 0.1 plate centred on the point.
TEST(ComponentPlacer, FrameFollowsTheNormal) {
    // The expected r follows from d as (d.y, -d.x, 0), which makes r, d and up a right-handed
    // frame. For d = (0, -1, 0) that gives r = (-1, 0, 0).
    struct Case {
        Vec3 normal;
        Vec3 r;
        Vec3 d;
    };
    // Length of each component of (1, -1, 0) once normalised, about 0.7071.
    const float s = std::sqrt(0.5f);
    // The normal (3, 0, 0) shows that length does not matter. A vertical normal has no horizontal
    // part and gets d = +y, while a zero or NaN normal gets d = -y, so the two fallbacks are not
    // interchangeable.
    const Case cases[] = {
        {{0, -1, 0}, {-1, 0, 0}, {0, -1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},   {{3, 0, 0}, {0, -1, 0}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},    // straight up: r falls back to +x
        {{0, 0, -2}, {1, 0, 0}, {0, 1, 0}},   // straight down
        {{0, 0, 0}, {-1, 0, 0}, {0, -1, 0}},  // no normal: taken as facing -y
        {{NAN, 0, 0}, {-1, 0, 0}, {0, -1, 0}}, {{1, -1, 0}, {-s, -s, 0}, {s, -s, 0}},
    };
    // Three different non-zero coordinates, so a swapped or forgotten axis cannot pass unnoticed.
    const Vec3 point{4, 5, 1};
    for (const Case& c : cases) {
        Document doc;
        add_plate_definition(doc, "plate", 2.0f, 0.1f);
        const SceneNode* node =
            ComponentPlacer::place_panel(doc, doc.root(), "plate", "P", point, c.normal);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, "P");
        const Mat4& m = node->transform;
        expect_opening_near(column(m, 0), c.r, "r");
        expect_opening_near(column(m, 1), c.d, "d");
        expect_opening_near(column(m, 2), {0, 0, 1}, "up");
        // Half the plate's plan size, 1.0 and 0.05, is taken back along r and d. For the normal
        // (0, -1, 0) the origin lands at (4 + 1, 5 + 0.05, 1) = (5, 5.05, 1). Nothing is taken off
        // in z: the component stands on the point and is not centred on it vertically.
        expect_opening_near(column(m, 3), point - c.r * 1.0f - c.d * 0.05f, "translation");
        EXPECT_EQ(m.m[15], 1.0f);
        // The plate's centre lands on the point.
        expect_opening_near(m.transform_point({1.0f, 0.05f, 0.0f}), point, "centre");
    }
}

// A width of 1e-4 leaves the fallback without faces, yet the definition is kept and placed. With
// no mesh extent to centre on, the minimum plan size applies: x = 1 + 0.1 / 2 = 1.05 and y = 2 +
// 0.02 / 2 = 2.01.
TEST(ComponentPlacer, EmptyFallbackIsStillPlacedWithTheSmallestBox) {
    Document doc;
    const SceneNode* node = ComponentPlacer::ensure_and_place_door(doc, doc.root(), 1e-4f, 2.1f,
                                                                   {1, 2, 0}, {0, -1, 0}, "thin");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(doc.find_definition("thin"), nullptr);
    EXPECT_EQ(doc.find_definition("thin")->mesh.count_alive_faces(), 0u);
    // Box 0.1 by 0.02: r = -x, d = -y.
    expect_opening_near(column(node->transform, 3), {1.05f, 2.01f, 0}, "translation");
}

// A height that cannot be extruded does not refuse the call: one face remains, lying at z = 0. The
// exact comparison of the top also catches a NaN or infinite height leaking into the vertices.
TEST(ComponentPlacer, FlatOrNonFiniteHeightLeavesOnlyTheFootprint) {
    for (const float height : {0.0f, NAN, INFINITY}) {
        Document doc;
        ASSERT_NE(ComponentPlacer::ensure_and_place_window(doc, doc.root(), 1.0f, height, {},
                                                           {0, -1, 0}, "w"),
                  nullptr);
        const Mesh& mesh = doc.find_definition("w")->mesh;
        EXPECT_EQ(mesh.count_alive_faces(), 1u) << height;
        Aabb box;
        ASSERT_TRUE(mesh.compute_aabb(box));
        EXPECT_EQ(box.max.z, 0.0f) << height;
    }
}

// ---------------- joinery definitions ----------------

TEST(JoineryDefinition, IdNamesKindSizeGridGlazingAndFrame) {
    // Sizes are written in whole millimetres, so 0.9 by 2.1 becomes 900x2100. Rows come before
    // columns, then "g" for glazed or "s" for not, then the frame width. Clearing only the glazed
    // flag adds no suffix.
    WindowJoinerySpec door;
    door.glazed = false;
    EXPECT_EQ(joinery_definition_id("door", 0.9f, 2.1f, door), "door_joinery_900x2100_1x1_s60");
    WindowJoinerySpec window;
    window.rows = 2;
    window.cols = 3;
    // With this frame width the id also ends in 16 hexadecimal digits. The literal below pins
    // them, so any change to how the suffix is computed renames existing ids and fails here.
    window.frame_width = 0.046f;
    EXPECT_EQ(joinery_definition_id("window", 1.2f, 1.4f, window),
              "window_joinery_1200x1400_2x3_g46_5bd6ee333253d1cd");
    // No number that an int cannot hold, and never more than 127 bytes.
    const std::string odd = joinery_definition_id("window", NAN, 1e12f, window);
    // rfind with position 0 is a starts-with test. NaN and 1e12 m, which is 1e15 mm, are both
    // written as 0 instead of being converted to an int out of range.
    EXPECT_EQ(odd.rfind("window_joinery_0x0_2x3_g46_", 0), 0u) << odd;
    EXPECT_EQ(joinery_definition_id(std::string(300, 'x'), 1, 1, window).size(), 127u);
}

// Every field that shapes or paints the joinery is part of its id: two specs
// that build different meshes never share one.
TEST(JoineryDefinition, EveryShapingFieldChangesTheId) {
    const WindowJoinerySpec start;
    const std::string plain = joinery_definition_id("window", 1.2f, 1.4f, start);
    EXPECT_EQ(plain, "window_joinery_1200x1400_1x1_g60");
    // Each entry changes one field of a default spec. The first keeps the readable part the same,
    // since 60.1 mm still prints as 60, so only the suffix can tell it apart. A new field that
    // alters the mesh or its materials needs an entry here.
    const std::vector<std::pair<const char*, void (*)(WindowJoinerySpec&)>> changes = {
        {"frame width below a millimetre", [](WindowJoinerySpec& s) { s.frame_width = 0.0601f; }},
        {"frame depth", [](WindowJoinerySpec& s) { s.frame_depth = 0.12f; }},
        {"mullion", [](WindowJoinerySpec& s) { s.mullion = 0.05f; }},
        {"transom", [](WindowJoinerySpec& s) { s.transom = 0.05f; }},
        {"glass", [](WindowJoinerySpec& s) { s.glass = 0.008f; }},
        {"inset", [](WindowJoinerySpec& s) { s.inset = 0.03f; }},
        {"leaf", [](WindowJoinerySpec& s) { s.leaf = 0.05f; }},
        {"sill off", [](WindowJoinerySpec& s) { s.sill = false; }},
        {"sill thickness", [](WindowJoinerySpec& s) { s.sill_thickness = 0.04f; }},
        {"sill nose", [](WindowJoinerySpec& s) { s.sill_nose = 0.02f; }},
        {"sill overhang", [](WindowJoinerySpec& s) { s.sill_overhang = 0.05f; }},
        {"frame material", [](WindowJoinerySpec& s) { s.frame_material = 1; }},
        {"glazing material", [](WindowJoinerySpec& s) { s.glazing_material = 1; }},
        {"leaf material", [](WindowJoinerySpec& s) { s.leaf_material = 1; }},
        {"sill material", [](WindowJoinerySpec& s) { s.sill_material = 1; }},
    };
    // Starts with the plain id, so a change that has no effect on the id fails just like two
    // changes that collide.
    std::set<std::string> ids{plain};
    for (const auto& [what, change] : changes) {
        WindowJoinerySpec spec = start;
        change(spec);
        const std::string id = joinery_definition_id("window", 1.2f, 1.4f, spec);
        // Cutting two characters drops the "60", so the check covers kind, size, grid and the
        // glazing letter but leaves the frame width digits free.
        EXPECT_EQ(id.rfind(plain.substr(0, plain.size() - 2), 0), 0u) << what << ": " << id;
        EXPECT_TRUE(ids.insert(id).second) << what << " shares an id: " << id;
    }
    // Negative zero builds the same mesh as zero.
    WindowJoinerySpec negative_zero = start;
    // Minus zero equals zero but has a different bit pattern, so an id made from the raw bits
    // would give one joinery two definitions.
    negative_zero.sill_nose = -0.0f;
    EXPECT_EQ(joinery_definition_id("window", 1.2f, 1.4f, negative_zero), plain);
}

TEST(JoineryDefinition, OneDefinitionPerJoinery) {
    Document doc;
    WindowJoinerySpec spec;
    WindowJoineryResult first;
    const std::string id = ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, &first);
    EXPECT_EQ(id, "window_joinery_1200x1400_1x1_g60");
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(doc.definition_count(), 1u);
    const ComponentDefinition& def = doc.definitions[0];
    EXPECT_EQ(def.name, id);
    // The category is the kind as passed, in the singular, unlike the "windows" given to a
    // fallback slab.
    EXPECT_EQ(def.category, "window");
    EXPECT_EQ(def.mesh.count_alive_faces(), first.total_faces);

    // The same joinery again reuses the definition; the record is built aside.
    WindowJoineryResult again;
    EXPECT_EQ(ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, &again), id);
    EXPECT_EQ(doc.definition_count(), 1u);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.total_faces, first.total_faces);

    // Without the sill it is another joinery with its own definition.
    spec.sill = false;
    WindowJoineryResult second;
    const std::string bare = ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, &second);
    // From here on definitions are read by index again and not through the earlier reference, so
    // the checks do not depend on that reference surviving the second insertion.
    EXPECT_NE(bare, id);
    ASSERT_EQ(doc.definition_count(), 2u);
    EXPECT_EQ(doc.definitions[0].mesh.count_alive_faces(), first.total_faces) << "kept";
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.sill_faces, 0u);
    EXPECT_EQ(doc.definitions[1].mesh.count_alive_faces(), second.total_faces);
    // The result record is optional: a null pointer is accepted and the id is still returned.
    EXPECT_EQ(ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, nullptr), bare);
    EXPECT_EQ(doc.definition_count(), 2u);
}

// Three columns need two mullions, and two of 1 m each cannot fit a 1.2 m opening. The refusal
// shows as an empty id, with the reason in the record, and the document must stay without a
// definition.
TEST(JoineryDefinition, RefusedJoineryMakesNoDefinition) {
    Document doc;
    WindowJoinerySpec spec;
    spec.cols = 3;
    spec.mullion = 1.0f;
    WindowJoineryResult result;
    EXPECT_EQ(ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, &result), "");
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.message, "the mullions leave no light");
    EXPECT_EQ(doc.definition_count(), 0u);
}

TEST(JoineryDefinition, OpeningFrameAndSillOverhangPlacement) {
    // The frame starts at the far end of the opening and u runs back along -x, so a 1.2 m opening
    // still covers local x from 0 to 1.2.
    const PanelFrame frame = opening_panel_frame(1.2f);
    EXPECT_TRUE(frame.is_valid());
    expect_opening_near(frame.origin, {1.2f, 0, 0}, "origin");
    expect_opening_near(frame.u, {-1, 0, 0}, "u");

    Document doc;
    WindowJoinerySpec spec;
    spec.sill_overhang = 0.02f;
    const std::string id = ensure_joinery_definition(doc, "window", 1.2f, 1.4f, spec, nullptr);
    ASSERT_FALSE(id.empty());
    Aabb box;
    ASSERT_TRUE(doc.find_definition(id)->mesh.compute_aabb(box));
    // The sill sticks out 20 mm at both ends, so the box is 1.24 wide and starts at -0.02, not at
    // 0.
    EXPECT_NEAR(box.min.x, -0.02f, 1e-6f);
    EXPECT_NEAR(box.max.x, 1.22f, 1e-6f);
    EXPECT_NEAR(box.min.y, 0.0f, 1e-6f);
    // Facing -y, r = -x: the joinery's centre lies 20 mm from the point towards -r (+x).
    const SceneNode* node =
        ComponentPlacer::place_panel(doc, doc.root(), id, "", {5, 0, 1}, {0, -1, 0});
    ASSERT_NE(node, nullptr);
    Aabb world;
    ASSERT_TRUE(doc.node_world_bounds(node, world));
    // Placement uses half the box width, 0.62, and not where the box starts. The origin goes to 5
    // + 0.62 = 5.62; with local x running along -x the box covers 5.62 - 1.22 = 4.40 to 5.62 +
    // 0.02 = 5.64, whose middle is 5.02.
    EXPECT_NEAR((world.min.x + world.max.x) / 2, 5.02f, 1e-5f);
    EXPECT_NEAR(world.min.z, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace zelkor
