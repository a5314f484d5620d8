// Tags, scenes, section planes, lights and labels: naming rules, renames,
// duplicates, tag deletion with renumbering, the single active section and
// the light kind names.
#include <gtest/gtest.h>

#include "core/document/document.h"
#include "core/document/purge_report.h"

namespace zelkor {
namespace {

TEST(Naming, AddedScenesSectionsAndLights) {
    Document doc;
    doc.add_scene(Scene{});
    doc.add_scene(Scene{});
    // An unnamed scene is numbered by the count after adding, so the third becomes "Scene 3".
    EXPECT_EQ(doc.scenes[doc.add_scene(Scene{})].name, "Scene 3");
    ASSERT_TRUE(doc.delete_scene(0));
    // Two scenes remain ("Scene 2", "Scene 3"): the next try is "Scene 3", taken.
    EXPECT_EQ(doc.scenes[doc.add_scene(Scene{})].name, "Scene 3_2");
    Light sun;
    sun.name = "Sun";
    EXPECT_EQ(doc.lights[doc.add_light(sun)].name, "Sun");
    // A taken name gets the first free suffix, counting from 2.
    EXPECT_EQ(doc.lights[doc.add_light(sun)].name, "Sun_2");
    EXPECT_EQ(doc.lights[doc.add_light(sun)].name, "Sun_3");
    // The number counts the lights already there, named ones included: three suns make this "Light
    // 4".
    EXPECT_EQ(doc.lights[doc.add_light(Light{})].name, "Light 4");
    EXPECT_EQ(doc.sections[doc.add_section(SectionPlane{})].name, "Section 1");
}

TEST(Tags, RenameEnsureAndDuplicate) {
    Document doc;
    const int walls = doc.ensure_tag("Walls");
    // A new document already has a tag at index 0, "Layer0", so the first added tag lands at 1.
    EXPECT_EQ(walls, 1);
    EXPECT_EQ(doc.ensure_tag("Walls"), 1);
    EXPECT_EQ(doc.tag_count(), 2u);
    // An empty name matches no tag and adds a new one at index 2.
    EXPECT_EQ(doc.ensure_tag(""), 2);
    // Renaming a tag to its own name succeeds, while a name held by another tag, an empty name or
    // an index past the end is refused. With three tags, 3 is the first such index.
    EXPECT_TRUE(doc.rename_tag(1, "Walls"));
    EXPECT_FALSE(doc.rename_tag(1, "Layer0"));
    EXPECT_FALSE(doc.rename_tag(1, ""));
    EXPECT_FALSE(doc.rename_tag(3, "x"));
    // The tag is hidden first so that the copy can be seen to take over its visibility.
    ASSERT_TRUE(doc.set_tag_visible(0, false));
    const int copy = doc.duplicate_tag(0);
    EXPECT_EQ(doc.tags[copy].name, "Layer0 copy");
    EXPECT_FALSE(doc.tags[copy].visible);
    // The second copy gets a bare 2 after "copy", without the underscore used for scenes and
    // lights.
    EXPECT_EQ(doc.tags[doc.duplicate_tag(0)].name, "Layer0 copy2");
    EXPECT_EQ(doc.duplicate_tag(-1), -1);
    EXPECT_EQ(doc.find_tag("Layer0 copy"), copy);
}

TEST(Tags, DeleteRenumbersNodesAndLabels) {
    Document doc;
    doc.ensure_tag("One");
    doc.ensure_tag("Two");
    SceneNode* on_two = doc.create_group(doc.root(), "A");
    // B sits below a tagged group but keeps its own tag of -1, untagged, through the deletion.
    SceneNode* untagged = doc.create_group(on_two, "B");
    doc.set_node_tag(on_two, 2);
    // The root carries a tag too, so renumbering must reach it and not just its descendants.
    doc.root()->tag = 2;
    TextLabel on_two_label;
    on_two_label.text = "two";
    on_two_label.tag_index = 2;
    TextLabel on_one_label = on_two_label;
    on_one_label.tag_index = 1;
    doc.add_label(on_two_label);
    doc.add_label(on_one_label);
    // Tag 1 is held by a label but by no node, and a label does not block deletion. The tag after
    // it moves from 2 to 1, so stored indices above the deleted one drop by one.
    ASSERT_TRUE(doc.delete_tag(1));
    EXPECT_EQ(on_two->tag, 1);
    EXPECT_EQ(doc.root()->tag, 1);
    EXPECT_EQ(untagged->tag, -1);
    EXPECT_EQ(doc.labels[0].tag_index, 1);
    // A label on the deleted tag becomes untagged.
    EXPECT_EQ(doc.labels[1].tag_index, -1);
    EXPECT_EQ(doc.tags.size(), 2u);
    // A tag a node uses cannot be deleted.
    EXPECT_FALSE(doc.delete_tag(1));
    // A refused deletion leaves the numbering as it was.
    EXPECT_EQ(on_two->tag, 1);
    EXPECT_FALSE(doc.delete_tag(5));
}

TEST(Tags, Counts) {
    Document doc;
    doc.ensure_tag("Used");
    doc.ensure_tag("Faces only");
    SceneNode* g = doc.create_group(doc.root(), "G");
    doc.set_node_tag(g, 1);
    const auto v0 = doc.model_mesh().add_vertex({0, 0, 0});
    const auto v1 = doc.model_mesh().add_vertex({1, 0, 0});
    const auto v2 = doc.model_mesh().add_vertex({0, 1, 0});
    const auto face = doc.model_mesh().add_triangle(v0, v1, v2);
    // The result is dereferenced next, so a refused triangle has to end the test here.
    ASSERT_TRUE(face.has_value());
    doc.model_mesh().set_face_layer(*face, 2);
    ComponentDefinition def;
    def.id = "d";
    const auto a = def.mesh.add_vertex({0, 0, 0});
    const auto b = def.mesh.add_vertex({1, 0, 0});
    const auto c = def.mesh.add_vertex({0, 1, 0});
    const auto df = def.mesh.add_triangle(a, b, c);
    def.mesh.set_face_layer(*df, 2);
    doc.add_definition(std::move(def));
    // Two instances of one definition count its mesh once.
    doc.create_instance(doc.root(), "d", "I1", Mat4{}, false);
    doc.create_instance(doc.root(), "d", "I2", Mat4{}, false);
    EXPECT_EQ(doc.count_nodes_with_tag(1), 1u);
    EXPECT_EQ(doc.count_unused_tags(), 1u);  // Layer0: "Faces only" holds faces
    // One face lies in the model mesh and one in the definition, which counts once despite its two
    // instances.
    EXPECT_EQ(doc.count_faces_with_tag(2), 2u);
    EXPECT_EQ(doc.count_faces_with_tag(-1), 0u);
    Mesh other;
    // Passing an empty mesh lowers the count from 2 to 1, so the argument stands in for one of the
    // meshes counted above.
    EXPECT_EQ(doc.count_faces_with_tag(2, &other), 1u);
}

// The unused tags the tag line counts are the ones the purge inventory lists: a tag is used by
// a node on it or by one alive face on its layer wherever that face lies, and found so whatever
// comes first in the model.
TEST(Tags, UnusedTagsAreThoseTheUsageCountFinds) {
    enum Use { kNode, kDefinitionFace, kRootFace, kGroupFace, kDeadFace, kNothing };
    // ASSERT_TRUE needs a function returning void, and on failure it leaves just this lambda, not
    // the whole test.
    const auto triangle_on = [](Mesh& mesh, std::int32_t layer, bool alive) {
        const auto a = mesh.add_vertex({0, 0, 0});
        const auto b = mesh.add_vertex({1, 0, 0});
        const auto c = mesh.add_vertex({0, 1, 0});
        const auto f = mesh.add_triangle(a, b, c);
        ASSERT_TRUE(f.has_value());
        mesh.set_face_layer(*f, layer);
        // The layer is set before the face is erased, so a count that forgot to check for alive
        // faces would wrongly find the tag in use.
        if (!alive) mesh.erase_face(*f);
    };
    // Each row is one document, and the entry at position t says how tag t is used. The fourth
    // row, for example, expects 2 unused tags: the dead face at 1 and the unused tag at 3.
    const std::vector<std::vector<Use>> cases = {
        {kNothing, kNothing, kNothing},
        {kNode, kNode, kNode},
        {kDefinitionFace, kNothing, kRootFace},
        {kGroupFace, kDeadFace, kNode, kNothing},
        {kDeadFace, kDeadFace},
        {kRootFace, kGroupFace, kDefinitionFace, kNode, kDeadFace, kNothing},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Document doc;
        // The starting tag is removed so that tag numbers equal positions in the row.
        doc.tags.clear();
        for (std::size_t t = 0; t < cases[k].size(); ++t) doc.tags.push_back({"T" + std::to_string(t), true});
        SceneNode* holder = doc.create_group(doc.root(), "Holder");
        // This number and layer 77 below check that a count ignores values beyond the tag list and
        // does not index with them.
        holder->tag = 99;  // past the list: uses nothing
        ComponentDefinition def;
        def.id = "d";
        triangle_on(def.mesh, 77, true);  // a layer past the list
        std::size_t expected = 0;
        for (std::size_t t = 0; t < cases[k].size(); ++t) {
            const auto tag = static_cast<std::int32_t>(t);
            switch (cases[k][t]) {
                case kNode: doc.create_group(holder, "N")->tag = tag; break;
                // The definition is never instanced, yet a face in its mesh still makes the tag
                // used.
                case kDefinitionFace: triangle_on(def.mesh, tag, true); break;
                case kRootFace: triangle_on(doc.root()->mesh, tag, true); break;
                case kGroupFace: triangle_on(holder->mesh, tag, true); break;
                case kDeadFace: triangle_on(holder->mesh, tag, false); ++expected; break;
                case kNothing: ++expected; break;
            }
        }
        // The definition is moved into the document, so its faces have to be added before this
        // point.
        doc.add_definition(std::move(def));
        EXPECT_EQ(doc.count_unused_tags(), expected) << "case " << k;
        // Both counts are held against each other as well as the expected number, so a change to
        // the usage rule has to be made in both.
        EXPECT_EQ(doc.count_unused_tags(), count_node_usage(doc).unused_tags()) << "case " << k;
    }
}

TEST(Scenes, DuplicateKeepsCameraOnly) {
    Document doc;
    Scene s;
    s.name = "Front";
    s.eye = {1, 2, 3};
    s.fov = 60;
    s.photo = "photo.jpg";
    s.photo_match = {1, 2, 3};
    s.props.saved = true;
    s.props.fog = 0.5f;
    doc.add_scene(s);
    // The copy keeps the eye and field of view, but drops the photo and its match and returns the
    // saved properties to their defaults, such as fog 0 and ortho height 10.
    const int copy = doc.duplicate_scene(0);
    const Scene& d = doc.scenes[copy];
    EXPECT_EQ(d.name, "Front copy");
    EXPECT_EQ(d.eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(d.fov, 60.0f);
    EXPECT_TRUE(d.photo.empty());
    EXPECT_TRUE(d.photo_match.empty());
    EXPECT_FALSE(d.props.saved);
    EXPECT_EQ(d.props.fog, 0.0f);
    EXPECT_EQ(d.props.ortho_height, 10.0f);
    EXPECT_EQ(doc.duplicate_scene(7), -1);
    EXPECT_TRUE(doc.rename_scene(1, "Back"));
    // Scene 0 still holds "Front", so the copy cannot take that name.
    EXPECT_FALSE(doc.rename_scene(1, "Front"));
    EXPECT_EQ(doc.find_scene("Back"), 1);
}

TEST(Sections, OneActiveAtMost) {
    Document doc;
    SectionPlane active;
    active.active = true;
    for (int i = 0; i < 3; ++i) doc.add_section(active);  // adding leaves flags alone
    EXPECT_EQ(doc.section_count(), 3u);
    // Switching one section on clears the others. The rule is applied here and not on adding, so
    // three active sections can exist until this call.
    ASSERT_TRUE(doc.set_section_active(2, true));
    EXPECT_FALSE(doc.sections[0].active);
    EXPECT_FALSE(doc.sections[1].active);
    EXPECT_EQ(doc.active_section(), &doc.sections[2]);
    // Switching the active section off does not bring back an earlier one, and the lookup then
    // returns null.
    ASSERT_TRUE(doc.set_section_active(2, false));
    EXPECT_EQ(doc.active_section(), nullptr);
    EXPECT_FALSE(doc.set_section_active(3, true));
    ASSERT_TRUE(doc.update_section(1, {1, 2, 3}, {0, 0, 1}));
    EXPECT_EQ(doc.sections[1].point, (Vec3{1, 2, 3}));
    EXPECT_EQ(doc.sections[1].name, "Section 2");
    EXPECT_TRUE(doc.delete_section(0));
    // Deleting moves the later sections down one index but keeps their names, so a number in a
    // name need not match its position.
    EXPECT_EQ(doc.sections[0].name, "Section 2");
}

TEST(Lights, UpdateKeepsNameAndKindNames) {
    Document doc;
    doc.add_light(Light{});
    Light changed;
    changed.name = "Other";
    changed.kind = kLightSpot;
    changed.intensity = 3;
    ASSERT_TRUE(doc.update_light(0, changed));
    // The update takes over the kind and intensity but ignores the new name "Other".
    EXPECT_EQ(doc.lights[0].name, "Light 1");
    EXPECT_EQ(doc.lights[0].kind, kLightSpot);
    EXPECT_EQ(doc.lights[0].intensity, 3.0f);
    EXPECT_FALSE(doc.update_light(1, changed));
    EXPECT_TRUE(doc.set_light_enabled(0, false));
    EXPECT_FALSE(doc.lights[0].enabled);
    EXPECT_FALSE(doc.delete_light(1));

    struct Case {
        const char* text;
        bool ok;
        std::int32_t kind;
    };
    // "area" and "omni" are second spellings of kinds 1 and 2. Matching is by exact case, and a
    // null text is refused like an unknown one.
    const Case cases[] = {{"sun", true, 0},   {"rect", true, 1}, {"area", true, 1},
                          {"point", true, 2}, {"omni", true, 2}, {"spot", true, 3},
                          {"Spot", false, 0}, {"", false, 0},    {nullptr, false, 0}};
    for (const auto& c : cases) {
        // The start value is no valid kind, so a parse that reports success without writing one is
        // caught.
        std::int32_t kind = -7;
        EXPECT_EQ(parse_light_kind(c.text, kind), c.ok) << (c.text ? c.text : "null");
        if (c.ok) {
            EXPECT_EQ(kind, c.kind);
        }
    }
    // Kind 1 is written as "rect", so a light read as "area" does not get that word back.
    EXPECT_STREQ(light_kind_name(1), "rect");
    EXPECT_STREQ(light_kind_name(7), "unknown");
    EXPECT_STREQ(light_kind_name(-1), "unknown");
}

TEST(Labels, EmptyTextRefused) {
    Document doc;
    EXPECT_EQ(doc.add_label(TextLabel{}), -1);
    TextLabel label;
    label.text = "Kitchen";
    label.tag_index = 9;  // not checked against the tags
    // Index 0 shows that the refused empty label took no place in the list.
    EXPECT_EQ(doc.add_label(label), 0);
    EXPECT_EQ(doc.labels[0].tag_index, 9);
}

}  // namespace
}  // namespace zelkor
