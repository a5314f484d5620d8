/*
 * Checks the native text format from both ends: small files go to the reader and the result, or
 * the exact refusal message, is compared with expected values, and documents are saved, read and
 * saved again to see that the text stays the same. Cases about single sections pass their lines
 * through file_with, which makes a complete file of them, and then through parse, whose result
 * holds the document, materials, mesh, ok flag, message and notes. Cases about framing or about
 * what counts as content spell out the whole file instead, since file_with adds a material and the
 * end line. Expected line numbers count from the top of the whole text, so a longer or shorter
 * wrapper would move them.
 */
#include "core/persist/native_format.h"

#include <gtest/gtest.h>

#include "core/persist/native_file.h"
#include "core/persist/node_records.h"
#include "persist_fixtures.h"

using namespace zelkor;

namespace {

// Compared as a whole, so a change of wording in the reader has to be made here as well. It serves
// both header words: in the frame cases a file that opens with VARNE and stops early gets this
// same text, ENDZELKOR included.
const std::string kTruncated =
    "The file is truncated: it stops before its ENDZELKOR line. It was probably cut off while "
    "it was being copied or saved.";
// Expected for a header in lower case and for one that stands after a blank line: the header word
// has to match exactly, from the first byte of the file. A byte-order mark in front of it gets a
// message of its own.
const std::string kNotModel =
    "This is not a Zelkor model: the file does not start with the ZELKOR header.";

// Takes the text by value and moves it on, so a temporary is handed over without a copy. With
// copy_to_root set, the faces of the model's mesh are found on the document's root node as well as
// in the result's mesh; without it the root's mesh has none, as CopyToRootFollowsTheFlag checks.
std::unique_ptr<test::ParsedModel> parse(std::string text, bool copy_to_root = false) {
    return test::parse_model_text(std::move(text), copy_to_root);
}

// A well-formed MESH block that brings nothing with it. Together with lists of zero entries it
// shows that a file is judged by what its sections hold, not by whether they are there.
const std::string kEmptyMesh = "MESH\nVERTICES 0\nFACES 0\nENDMESH\n";

// A file text around LINES: header, the lines, one material so the file has
// content, the end line.
std::string file_with(const std::string& lines) {
    return "ZELKOR 0.1\nMATERIALS 1\nm\tM\n" + lines + "ENDZELKOR\n";
}

// Every field of the document sections away from its default.
void fill_document(Document& d, MaterialLibrary& mats) {
    d.length_unit = 5;
    d.length_precision = 3;
    d.length_snap_on = true;
    d.length_snap = 0.125f;
    d.angle_precision = 2;
    d.angle_snap_on = false;
    d.angle_snap = 7.5f;
    d.shadows_on = true;
    d.shadow_time = 600;
    d.shadow_day = 172;
    d.view_saved = true;
    // Decimals such as 1.1 and 1e-7 have no exact binary form, so they come back equal only if the
    // writer puts down enough digits to name the same float. Values such as 0.125 would survive a
    // coarser text.
    d.view.eye = {1.1f, 2.2f, 3.3f};
    d.view.target = {0, 0, 1e-7f};
    d.view.up = {0, 1, 0};
    d.view.fov = 33.3f;
    d.view.ortho = true;
    d.view.ortho_height = 12.5f;

    Material a;
    // A tab parts the fields of an entry, so one inside a text cannot be written as it is. It
    // becomes a space, and this id reads back as "mat a", which is why the ids are not compared
    // with the ones set here.
    a.id = "mat\ta";
    a.name = "Brick";
    a.albedo = {0.1f, 0.2f, 0.3f};
    a.opacity = 0.5f;
    a.roughness = 0.25f;
    a.metallic = 1;
    a.albedo_map = "textures/brick.png";
    a.uv_scale = {2, 3};
    a.uv_offset = {0.5f, 0.25f};
    a.uv_rotation = 45;
    a.pattern = 2;
    mats.add(a);
    Material b;
    b.id = "plain";
    b.name = "Plain";
    mats.add(b);
    Material c;
    c.id = "third";
    mats.add(c);

    Scene s1;
    s1.name = "Front";
    s1.eye = {1, 2, 3};
    s1.target = {4, 5, 6};
    s1.up = {0, 1, 0};
    s1.fov = 60;
    s1.photo = "photos/front.jpg";
    s1.photo_match = {1.5f, 2.5f, 0.1f};
    s1.props.saved = true;
    s1.props.ortho = true;
    s1.props.ortho_height = 8;
    s1.props.style_flags = 0x2A5;
    s1.props.fog = 0.3f;
    s1.props.section_cuts = true;
    // Zero is a real index here, the first section plane, while -1 stands in the entries of other
    // tests where no section is chosen. A reader that took 0 for "not set" would fail on this
    // scene.
    s1.props.active_section = 0;
    s1.props.shadows_on = true;
    s1.props.shadow_time = 700;
    s1.props.shadow_day = 10;
    s1.props.hidden_tags = {"Walls", "Roof"};
    // Has a photo but neither match values nor saved props. The round trip has to bring the path
    // back while photo_match stays empty and props.saved stays false, so the reader must not carry
    // over what the first scene holds.
    Scene s2;
    s2.name = "Back";
    s2.photo = "only/path.png";
    d.scenes = {s1, s2};

    SectionPlane sp;
    sp.name = "Cut A";
    sp.point = {1, 2, 3};
    sp.normal = {0, 0, 1};
    sp.active = true;
    d.sections = {sp, SectionPlane{}};

    Light l;
    l.name = "Sun";
    l.kind = kLightRect;
    l.position = {1, 2, 3};
    l.direction = {0, 0, -1};
    l.up = {1, 0, 0};
    l.size = {2, 0.5f};
    l.colour = {1, 0.9f, 0.8f};
    l.intensity = 3;
    l.enabled = false;
    l.cone_inner = 10;
    l.cone_outer = 50;
    d.lights = {l};

    TextLabel label;
    label.text = "Entrance";
    label.position = {1, 2, 3};
    label.height = 0.5f;
    label.tag_index = 1;
    d.labels = {label};

    // The order matters, because labels and nodes name a tag by its place in this list: index 1,
    // used by the label and the first instance, is Walls, and index 2, used by the inner group, is
    // Roof.
    d.tags = {{"Layer0", true}, {"Walls", false}, {"Roof", true}, {"Glass", true}};

    ComponentDefinition def;
    def.id = "door-1";
    def.name = "Door";
    def.category = "Doors";
    def.mesh = test::sample_mesh();
    d.add_definition(std::move(def));
    // A definition without a name, a category or geometry. It has to keep its place in the list
    // and come back with a mesh of zero vertices.
    ComponentDefinition empty_def;
    empty_def.id = "empty";
    d.add_definition(std::move(empty_def));

    // The root gets an instance, then a group, then another instance at the end of this function.
    // The file keeps instances and groups in separate lists, which cannot express that order by
    // themselves, so this document also makes the writer add a NODE_ORDER section.
    SceneNode* inst = d.create_instance(d.root(), "door-1", "Front door",
                                        Mat4::translation({1.5f, 0, 123456.7f}), false);
    inst->tag = 1;
    inst->visible = false;
    inst->locked = true;
    inst->material = 1;
    inst->cast_shadows = false;
    // Blanks, "=", "%" and line breaks all mean something in a node's line, so these pairs survive
    // only through percent encoding: "x=y%" travels as "x%3Dy%25". Unlike names, attributes have
    // to come back exactly, and the two bytes of the accented letter pass through unchanged.
    inst->attributes = {{"a b", "x=y%"}, {"k\xC3\xA9y", "line\nbreak"}};
    SceneNode* g1 = d.create_group(d.root(), "Block\tA");
    // Elements 12, 13 and 14 hold the translation, so the second assignment moves the group along
    // y. With the scale in element 0 the matrix is no longer a plain translation, and a placement
    // of three numbers could not carry it.
    g1->transform.m[0] = 0.5f;
    g1->transform.m[13] = -3;
    g1->receive_shadows = false;
    g1->mesh = test::sample_mesh();
    SceneNode* g2 = d.create_group(g1, "Inner");
    g2->tag = 2;
    // A guide is the only thing in this mesh. It counts as content, so the group still gets its
    // MESH block; without one the guide would be lost on saving.
    g2->mesh.add_guide({0, 0, 0}, {1, 1, 1}, 0);
    d.create_instance(g2, "door-1", "Inner door", Mat4(), false);
    d.create_group(g2, "Empty");
    // No definition has this id. The instance still has to be written and read back with the id as
    // it stands, and its place after the group is what the last run of NODE_ORDER describes.
    d.create_instance(d.root(), "missing-def", "Orphan", Mat4(), false);
}

// Walks both trees in step, comparing a node's own fields first and then its children pair by
// pair. It calls itself once per level, which suits the shallow trees built here but not the very
// deep one further down. The order of the arguments matters, since only the name of the second
// node is cleaned before the comparison.
void expect_nodes_equal(const SceneNode& a, const SceneNode& b) {
    // A is the node read back, B the node saved: names travel with tabs as spaces.
    std::string name;
    // Runs the saved name through the writer's own text cleaning instead of repeating the rule
    // here, so "Block\tA" is expected as "Block A" and a name without tabs as it is.
    append_clean_text(name, b.name);
    EXPECT_EQ(a.name, name);
    EXPECT_EQ(a.kind, b.kind) << a.name;
    // A plain comparison of floats would take 0 and -0 for equal and a NaN for different from
    // itself, so the sixteen elements go through test::bits first.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(test::bits(a.transform.m[i]), test::bits(b.transform.m[i]));
    EXPECT_EQ(a.definition_id, b.definition_id);
    EXPECT_EQ(a.tag, b.tag) << a.name;
    EXPECT_EQ(a.visible, b.visible) << a.name;
    EXPECT_EQ(a.locked, b.locked) << a.name;
    EXPECT_EQ(a.material, b.material) << a.name;
    EXPECT_EQ(a.attributes, b.attributes) << a.name;
    EXPECT_EQ(a.cast_shadows, b.cast_shadows) << a.name;
    EXPECT_EQ(a.receive_shadows, b.receive_shadows) << a.name;
    // Only groups have their meshes compared. An instance refers to its geometry by definition_id,
    // which is checked above, and the definitions' meshes are compared separately by the caller.
    if (a.kind == SceneNode::Group) test::expect_meshes_equal(a.mesh, b.mesh);
    // Has to stop the function on a mismatch, because the loop below indexes both child lists with
    // the size of the first. It returns from this call only, so the comparison of the nodes
    // further up goes on.
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        expect_nodes_equal(*a.children[i], *b.children[i]);
    }
}

}  // namespace

// A document with every field set saves and loads back equal, and saving the
// loaded document gives the same text.
TEST(NativeFormat, DocumentRoundTripKeepsEveryField) {
    Document d;
    MaterialLibrary mats;
    fill_document(d, mats);
    const Mesh model = test::sample_mesh();
    const std::string text = test::model_text(d, mats, model);
    // Asks for the copy on the root as well, so the end of the test can compare the same mesh in
    // both places.
    auto p = parse(text, true);
    ASSERT_TRUE(p->ok) << p->message;
    const Document& r = p->document;

    EXPECT_EQ(r.length_unit, 5);
    EXPECT_EQ(r.length_precision, 3);
    EXPECT_TRUE(r.length_snap_on);
    EXPECT_EQ(r.length_snap, 0.125f);
    EXPECT_EQ(r.angle_precision, 2);
    EXPECT_FALSE(r.angle_snap_on);
    EXPECT_EQ(r.angle_snap, 7.5f);
    EXPECT_TRUE(r.shadows_on);
    EXPECT_EQ(r.shadow_time, 600);
    EXPECT_EQ(r.shadow_day, 172);
    // If no view was saved the comparisons below would only report default values, so the test
    // stops here. The size checks further down do the same work for the lists: they have to hold
    // before an entry is indexed.
    ASSERT_TRUE(r.view_saved);
    test::expect_same_point(r.view.eye, d.view.eye, "eye");
    test::expect_same_point(r.view.target, d.view.target, "target");
    test::expect_same_point(r.view.up, d.view.up, "up");
    EXPECT_EQ(r.view.fov, 33.3f);
    EXPECT_TRUE(r.view.ortho);
    EXPECT_EQ(r.view.ortho_height, 12.5f);

    ASSERT_EQ(p->materials.size(), 3u);
    const Material& m0 = p->materials.materials()[0];
    EXPECT_EQ(m0.id, "mat a") << "tabs in texts are written as spaces";
    EXPECT_EQ(m0.name, "Brick");
    EXPECT_EQ(m0.albedo, mats.materials()[0].albedo);
    EXPECT_EQ(m0.opacity, 0.5f);
    EXPECT_EQ(m0.roughness, 0.25f);
    EXPECT_EQ(m0.metallic, 1.0f);
    EXPECT_EQ(m0.albedo_map, "textures/brick.png");
    EXPECT_EQ(m0.uv_scale, (std::array<float, 2>{2, 3}));
    EXPECT_EQ(m0.uv_offset, (std::array<float, 2>{0.5f, 0.25f}));
    EXPECT_EQ(m0.uv_rotation, 45.0f);
    EXPECT_EQ(m0.pattern, 2);
    EXPECT_EQ(p->materials.materials()[1].albedo_map, "");

    ASSERT_EQ(r.scenes.size(), 2u);
    const Scene& s = r.scenes[0];
    EXPECT_EQ(s.name, "Front");
    test::expect_same_point(s.eye, d.scenes[0].eye, "scene eye");
    test::expect_same_point(s.up, d.scenes[0].up, "scene up");
    EXPECT_EQ(s.fov, 60.0f);
    EXPECT_EQ(s.photo, "photos/front.jpg");
    // The values and the path share the end of the scene's entry, so a mistake in parting them
    // would show in one of these two fields. The second scene covers a path that has no values
    // before it.
    EXPECT_EQ(s.photo_match, d.scenes[0].photo_match);
    EXPECT_TRUE(s.props.saved);
    EXPECT_TRUE(s.props.ortho);
    EXPECT_EQ(s.props.ortho_height, 8.0f);
    EXPECT_EQ(s.props.style_flags, 0x2A5u);
    EXPECT_EQ(s.props.fog, 0.3f);
    EXPECT_TRUE(s.props.section_cuts);
    EXPECT_EQ(s.props.active_section, 0);
    EXPECT_TRUE(s.props.shadows_on);
    EXPECT_EQ(s.props.shadow_time, 700);
    EXPECT_EQ(s.props.shadow_day, 10);
    EXPECT_EQ(s.props.hidden_tags, (std::vector<std::string>{"Walls", "Roof"}));
    EXPECT_EQ(r.scenes[1].photo, "only/path.png");
    EXPECT_TRUE(r.scenes[1].photo_match.empty());
    EXPECT_FALSE(r.scenes[1].props.saved);

    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0].name, "Cut A");
    test::expect_same_point(r.sections[0].point, {1, 2, 3}, "section point");
    EXPECT_TRUE(r.sections[0].active);
    EXPECT_FALSE(r.sections[1].active);

    ASSERT_EQ(r.lights.size(), 1u);
    const Light& l = r.lights[0];
    EXPECT_EQ(l.name, "Sun");
    EXPECT_EQ(l.kind, kLightRect);
    EXPECT_EQ(l.size, (std::array<float, 2>{2, 0.5f}));
    EXPECT_EQ(l.colour, d.lights[0].colour);
    EXPECT_EQ(l.intensity, 3.0f);
    EXPECT_FALSE(l.enabled);
    EXPECT_EQ(l.cone_inner, 10.0f);
    EXPECT_EQ(l.cone_outer, 50.0f);

    ASSERT_EQ(r.labels.size(), 1u);
    EXPECT_EQ(r.labels[0].text, "Entrance");
    EXPECT_EQ(r.labels[0].height, 0.5f);
    EXPECT_EQ(r.labels[0].tag_index, 1);
    ASSERT_EQ(r.tags.size(), 4u);
    EXPECT_EQ(r.tags[1].name, "Walls");
    EXPECT_FALSE(r.tags[1].visible);

    ASSERT_EQ(r.definitions.size(), 2u);
    EXPECT_EQ(r.definitions[0].id, "door-1");
    EXPECT_EQ(r.definitions[0].name, "Door");
    EXPECT_EQ(r.definitions[0].category, "Doors");
    test::expect_meshes_equal(r.definitions[0].mesh, d.definitions[0].mesh);
    // The definition without geometry comes back in its place, after the door, and with an empty
    // mesh.
    EXPECT_EQ(r.definitions[1].mesh.vertices().size(), 0u);

    // The root's nodes come back in the document's own order (the instance after the group
    // too), though the file lists the instances first.
    const SceneNode& root = *d.root();
    // Compared with the document that was built, not with fixed names, so a node that changed
    // places shows up as a difference in its fields. The sizes have to agree first, since the loop
    // indexes both lists.
    ASSERT_EQ(r.root()->children.size(), root.children.size());
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        expect_nodes_equal(*r.root()->children[i], *root.children[i]);
    }
    EXPECT_EQ(r.root()->children[1]->name, "Block A");
    // Only top-level nodes are counted in these headers: the two instances under the root make
    // INSTANCES 2, while "Inner door" sits inside a group and is written there. NODE_ORDER then
    // says to take one instance, one group and one instance, which gives back the order the nodes
    // were made in.
    EXPECT_LT(text.find("INSTANCES 2\n"), text.find("GROUPS 1\n"));
    EXPECT_NE(text.find("NODE_ORDER 3\nI 1\nG 1\nI 1\n"), std::string::npos);

    test::expect_meshes_equal(p->mesh, model);
    test::expect_meshes_equal(r.root()->mesh, model);

    // Saving what was read writes the same text again.
    EXPECT_EQ(test::model_text(r, p->materials, p->mesh), text);
}

// Goes through the frame of a file: header, end line and block counts, and whether there is
// anything in between. The texts are spelled out in full, because the wrapper of the other tests
// would supply the very lines that are left out or altered here.
TEST(NativeFormat, FrameRefusalsAndTheirMessages) {
    const struct {
        std::string text;
        bool ok;
        // Empty together with ok false means that the file is well formed but holds nothing to
        // load, so there is no damage to describe. Empty together with ok true is the normal
        // result of a load.
        std::string message;
    } cases[] = {
        {"", false, "The file is empty (0 bytes)."},
        {"zelkor 0.1\nMATERIALS 1\nm\tM\nENDZELKOR\n", false, kNotModel},
        // A byte-order mark before the header is named, so the reader knows what to remove.
        {"\xEF\xBB\xBFZELKOR 0.1\nMATERIALS 1\nm\tM\nENDZELKOR\n", false,
         "This is not a Zelkor model as it stands: the file starts with a UTF-8 byte-order mark "
         "(the bytes EF BB BF) before its ZELKOR header, as some text editors write it. Save the "
         "file again without the mark (UTF-8 without BOM)."},
        {"\nZELKOR 0.1\nMATERIALS 1\nm\tM\nENDZELKOR\n", false, kNotModel},
        {"ZELKOR\nMATERIALS 1\nm\tM\nENDZELKOR\n", true, ""},
        {"VARNE 0.3\nMATERIALS 1\nm\tM\nENDVARNE\n", true, ""},
        {"ZELKOR 0.1\nMATERIALS 1\nm\tM\nTAGS 1\nx\t1\n", false, kTruncated},
        {"VARNE\nMATERIALS 1\nm\tM\n", false, kTruncated},
        {"ZELKOR 0.1\nENDZELKOR\n", false, ""},
        {"ZELKOR 0.1\nMATERIALS 0\nSCENES 0\nSECTIONS 0\nTAGS 0\n" + kEmptyMesh + "ENDZELKOR\n",
         false, ""},
        {"ZELKOR 0.1\nMATERIALS 1\nm\tM\nMESH\n", false,
         "The file is truncated: it ends inside the MESH block. It was probably cut off while it "
         "was being copied or saved."},
        {"ZELKOR 0.1\nMATERIALS 5\nm\tM\n", false,
         "The file is damaged: its MATERIALS block declares 5 entries, but only 4 bytes of the "
         "file follow."},
        {"ZELKOR 0.1\nMATERIALS -1\nm\tM\n", false,
         "The file is damaged: its MATERIALS block declares -1 entries, but only 4 bytes of the "
         "file follow."},
        // The first failure of a read is the one reported.
        {"ZELKOR 0.1\nDEFINITIONS 1\nDEF a\tb\tc\nMESH\nFACES 0\n", false,
         "The file is damaged: a MESH block has no VERTICES line."},
        {"ZELKOR 0.1\nTAGS 2\na\t1\n", false,
         "The file is truncated: it ends inside the TAGS block. It was probably cut off while it "
         "was being copied or saved."},
    };
    // The two "only 4 bytes" cases count what follows the header line: "m", a tab, "M" and the
    // line feed. A count of 5 or of -1 is refused on that ground before the lost end line is
    // noticed, whereas TAGS 2 over four bytes is let through and then runs out of lines, which
    // gives the truncation message. Plain EXPECT checks let the remaining cases run after a
    // failure.
    for (const auto& c : cases) {
        auto p = parse(c.text);
        EXPECT_EQ(p->ok, c.ok) << c.text;
        EXPECT_EQ(p->message, c.message) << c.text;
    }
}

// Rewrites a full document with a carriage return before each line feed and expects the same
// content from both forms. The two results are compared by saving them, since the saved text takes
// in names, numbers and meshes at once.
TEST(NativeFormat, CarriageReturnLineEndsReadLikeLineFeeds) {
    Document d;
    MaterialLibrary mats;
    fill_document(d, mats);
    std::string text = test::model_text(d, mats, test::sample_mesh());
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    auto lf = parse(text);
    auto cr = parse(crlf);
    ASSERT_TRUE(cr->ok) << cr->message;
    EXPECT_EQ(test::model_text(cr->document, cr->materials, cr->mesh),
              test::model_text(lf->document, lf->materials, lf->mesh));
    // Only the carriage return that belongs to a line end may go. One in the middle of a name is
    // part of the text, so stripping them all before parsing would join "a" and "b" here.
    auto lone = parse(file_with("TAGS 1\na\rb\t1\n"));
    ASSERT_TRUE(lone->ok);
    EXPECT_EQ(lone->document.tags[0].name, "a\rb") << "a lone carriage return survives";
}

// Sections may stand in any order, unknown lines are skipped, and a model
// holding only document content (no mesh, materials or definitions) loads.
TEST(NativeFormat, SectionOrderUnknownLinesAndContent) {
    auto p = parse(
        "ZELKOR 0.1\nTAGS 1\nWalls\t0\nsome future line\n\nMATERIALS 1\nm\tM\n"
        "ENDZELKOR\n");
    // The tag list ends after its one declared entry, so the unknown line and the blank line after
    // it fall between two sections and are passed over. Within a list a blank line counts as an
    // entry, as CollectionEntries shows.
    ASSERT_TRUE(p->ok) << p->message;
    EXPECT_EQ(p->document.tags.size(), 1u);
    EXPECT_EQ(p->materials.size(), 1u);

    // Each text is the one thing its file holds, so a load proves that this kind counts as content
    // by itself. For meshes that includes a lone guide and a lone edge, neither of which needs a
    // face.
    const std::string only[] = {
        "TAGS 1\nLayer0\t1\n",
        "SCENES 1\nS\t1 2 3 4 5 6 45\n",
        "SECTIONS 1\nC\t0 0 0 0 0 1 1\n",
        "LIGHTS 1\nL\tpoint 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 1\n",
        "LABELS 1\n0 0 0 0.3 -1\thello\n",
        "INSTANCES 1\nd\tn\t1 2 3\n",
        "GROUPS 1\nGROUP\tg\t0 0 0\nENDGROUP\n",
        "MESH\nVERTICES 0\nFACES 0\nGUIDES 1\n1 0 0 0 1 1 1 0\nENDMESH\n",
        "MESH\nVERTICES 2\n1 0 0 0\n1 1 0 0\nFACES 0\nLOOSE_EDGES 1\n0 1 0 1 0\nENDMESH\n",
    };
    for (const std::string& body : only) {
        // Built by hand, because file_with would add a material and the file would then load
        // whatever the body is.
        auto q = parse("ZELKOR 0.1\n" + body + "ENDZELKOR\n");
        EXPECT_TRUE(q->ok) << body;
        EXPECT_EQ(q->message, "") << body;
    }
    // What the program saves for a new, empty document loads again.
    Document fresh;
    // A new document is saved with the tag Layer0 in its list, as the next test spells out, and a
    // single tag is enough content for the file to load.
    auto f = parse(test::model_text(fresh, MaterialLibrary(), Mesh()));
    EXPECT_TRUE(f->ok);
}

// Pins the smallest file the writer makes, byte for byte, so the order of the sections is fixed
// here too. Unit options, shadows, view, lights, labels, definitions and nodes write no line while
// they are at their defaults or empty, but materials, scenes and sections keep their headers with
// a count of 0.
TEST(NativeFormat, DefaultSettingsWriteNoOptionalLines) {
    const std::string text = test::model_text(Document(), MaterialLibrary(), Mesh());
    EXPECT_EQ(text,
              "ZELKOR 0.1\nLENGTH_UNIT m\nMATERIALS 0\nSCENES 0\nSECTIONS 0\nTAGS 1\nLayer0\t1\n"
              "MESH\nVERTICES 0\nFACES 0\nLAYER_VIS 1\n0 1\nENDMESH\nENDZELKOR\n");
}

// Covers the settings that take one line each. Unit words are read without regard to case, numbers
// out of range are replaced instead of refused, and a view that cannot be used is dropped while
// the rest of the file still loads.
TEST(NativeFormat, SettingLines) {
    const struct {
        const char* line;
        std::function<void(const Document&)> check;
    } cases[] = {
        {"LENGTH_UNIT MM\n", [](const Document& d) { EXPECT_EQ(d.length_unit, 2); }},
        {"LENGTH_UNIT arch\n", [](const Document& d) { EXPECT_EQ(d.length_unit, 5); }},
        {"UNITS_OPTIONS 9 1 0 7 0 -2\n",
         [](const Document& d) {
             // The line gives 9, 1, 0, 7, 0 and -2. The precisions are held to their upper limits,
             // 9 becoming 6 and 7 becoming 3, while the snap steps that are not above zero are
             // replaced: 0 by 0.01 and -2 by 15. The two switches are taken as they stand.
             EXPECT_EQ(d.length_precision, 6);
             EXPECT_TRUE(d.length_snap_on);
             EXPECT_EQ(d.length_snap, 0.01f);
             EXPECT_EQ(d.angle_precision, 3);
             EXPECT_FALSE(d.angle_snap_on);
             EXPECT_EQ(d.angle_snap, 15.0f);
         }},
        {"SHADOW_INFO 1 2000 0\n",
         [](const Document& d) {
             // The time 2000 is brought down to 1439 and the day 0 up to 1, each to the nearest
             // value allowed. The switch is unaffected.
             EXPECT_TRUE(d.shadows_on);
             EXPECT_EQ(d.shadow_time, 1439);
             EXPECT_EQ(d.shadow_day, 1);
         }},
        {"VIEW 1 1 1 1 1 1 0 0 1 45 0 20\n", [](const Document& d) { EXPECT_FALSE(d.view_saved); }},
        {"VIEW 1 2 3 0 0 0 0 0 0 45 0 20\n", [](const Document& d) { EXPECT_FALSE(d.view_saved); }},
        {"VIEW 1 2 3 0 0 0 0 0 1 50 1 20\n",
         [](const Document& d) {
             // The twelve numbers are eye, target, up, field of view, the orthographic switch and
             // its height. The two views before this one are given up because they have no usable
             // direction: in one the eye and the target are the same point, in the other the up
             // vector is zero.
             EXPECT_TRUE(d.view_saved);
             EXPECT_TRUE(d.view.ortho);
             EXPECT_EQ(d.view.fov, 50.0f);
         }},
        {"VIEWPOINT 1 2 3 0 0 0 0 0 1 50 1 20\n",
         [](const Document& d) { EXPECT_FALSE(d.view_saved) << "VIEW needs its space"; }},
    };
    for (const auto& c : cases) {
        auto p = parse(file_with(c.line));
        // Each of these lines has to leave the file loadable, also the dropped views and the
        // unknown word VIEWPOINT, so the reading is settled before the check looks at the
        // document.
        ASSERT_TRUE(p->ok) << c.line << p->message;
        c.check(p->document);
    }
}

// Runs one file with full, short and odd entries through the list sections and follows what
// becomes of each. An entry that cannot be used is left out with a note of its line and the load
// goes on, in contrast to the next test, where the whole file is refused.
TEST(NativeFormat, CollectionEntries) {
    auto p = parse(
        "ZELKOR 0.1\n"
        "MATERIALS 4\nid\tOnly name\n\nx\ty\t0.5 0.5 0.8 1 0.6 0\tpath with\ttab\ntabbed\tT\t1 1 1 "
        "1 1 1\n"
        "MATERIALUV 3\n7 1 1 0 0 0 1\n1 2 2 0 0 0 5\n2 4 4 0 0 0 1\n"
        "SCENEPROPS 1\n0 0 10 0 0 0 -1 0 0 0\n"
        "SCENES 4\nNoUp\t1 2 3 4 5 6 40\nPhoto\t1 2 3 4 5 6 40 0 1 0\tG \tp.png\n"
        "Vals\t1 2 3 4 5 6 40 0 1 0\tG 1 2 3\tq.png\r\nBare\t8 -12 6 0 0 2 45 0 0 1\n"
        "SCENEPROPS 2\n9 0 10 0 0 0 -1 0 0 0\n1 1 5 3 0 1 2 1 5 6\t\tA\t\tB\n"
        "SECTIONS 1\nHalf\t1 2 1.5 0 1 0 0\n"
        "LIGHTS 4\nA\tarea 1 2 3 0 0 -1 0 1 0 1 1 1 1 1 1 1\nB\tSpot 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 "
        "1 1\n"
        "C\tspot 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 0\n"
        "D\tomni 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 1 5 6\n"
        "LABELS 3\n1 2 3 0.4 2\tok\n1 2 3 0.4 2\n1 2 3 0.4 2\t\n"
        "TAGS 0\n"
        "ENDZELKOR\n");
    ASSERT_TRUE(p->ok) << p->message;
    const auto& m = p->materials.materials();
    // The blank line takes index 1, so the material "x" that stands after it is number 2. The
    // MATERIALUV lines go by the same numbering, and dropping the blank line would move their
    // settings to the wrong material.
    ASSERT_EQ(m.size(), 4u) << "a blank line adds a material too";
    EXPECT_EQ(m[0].name, "Only name");
    // The first entry has no numbers at all, which is an accepted form: the colour, opacity and
    // roughness checked here are the defaults. An entry with only some of its six numbers is
    // refused.
    EXPECT_EQ(m[0].albedo, (std::array<float, 3>{0.8f, 0.8f, 0.8f}));
    EXPECT_EQ(m[0].opacity, 1.0f);
    EXPECT_EQ(m[0].roughness, 0.6f);
    EXPECT_EQ(m[1].id, "");
    EXPECT_EQ(m[2].albedo, (std::array<float, 3>{0.5f, 0.5f, 0.8f}));
    // The map is the last field and takes the rest of the line, so a tab in it is kept on reading.
    EXPECT_EQ(m[2].albedo_map, "path with\ttab");
    // The line "1 2 2 0 0 0 5" reads as material 1, scale 2 by 2, offset 0 by 0, rotation 0 and
    // pattern 5. Only the unknown pattern is replaced, by 0; the scale on the same line still
    // counts.
    EXPECT_EQ(m[1].uv_scale, (std::array<float, 2>{2, 2}));
    EXPECT_EQ(m[1].pattern, 0) << "pattern 5 is none";
    EXPECT_EQ(m[2].pattern, 1);

    const Document& d = p->document;
    ASSERT_EQ(d.scenes.size(), 4u) << "SCENEPROPS before SCENES is left out";
    // The entry holds seven numbers, eye, target and field of view, and so takes the default up
    // vector along z.
    EXPECT_EQ(d.scenes[0].up, Vec3(0, 0, 1));
    EXPECT_EQ(d.scenes[0].fov, 40.0f);
    EXPECT_EQ(d.scenes[0].photo, "");
    EXPECT_EQ(d.scenes[1].photo, "p.png");
    // After the numbers comes a "G" field with the match values and then the path. With nothing
    // after the "G" the list stays empty, and the path is still found in the field behind it.
    EXPECT_TRUE(d.scenes[1].photo_match.empty());
    EXPECT_EQ(d.scenes[2].photo_match, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(d.scenes[2].photo, "q.png");
    EXPECT_TRUE(d.scenes[1].props.saved);
    // Empty fields between the tabs are passed over, so the line gives two tag names and no blank
    // ones.
    EXPECT_EQ(d.scenes[1].props.hidden_tags, (std::vector<std::string>{"A", "B"}));
    // Kept as read although the file holds a single section plane, so code that uses the index has
    // to check it first.
    EXPECT_EQ(d.scenes[1].props.active_section, 2);
    EXPECT_FALSE(d.scenes[0].props.saved);

    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].point, Vec3(1, 2, 1.5f));
    EXPECT_EQ(d.sections[0].normal, Vec3(0, 1, 0));

    // The rejected light leaves no gap: the entries C and D move up to the indices 1 and 2 in the
    // checks below.
    ASSERT_EQ(d.lights.size(), 3u) << "a capitalised kind leaves the entry out";
    // The word "area" is accepted as another name for a rectangular light, just as "omni" is for a
    // point light. Only the reader knows these names; the last check of this test shows "rect"
    // being written back.
    EXPECT_EQ(d.lights[0].kind, kLightRect);
    EXPECT_EQ(d.lights[0].position, Vec3(1, 2, 3));
    EXPECT_EQ(d.lights[0].direction, Vec3(0, 0, -1));
    // With 16 numbers the entry stops at the enabled flag, so the cone angles take their defaults.
    // The light after it holds 18, and the last two, 5 and 6, are its inner and outer angle.
    EXPECT_EQ(d.lights[1].cone_inner, 20.0f) << "a light written without its cone angles";
    EXPECT_FALSE(d.lights[1].enabled);
    EXPECT_EQ(d.lights[2].kind, kLightPoint);
    EXPECT_EQ(d.lights[2].cone_outer, 6.0f);

    // The label without a third field and the one whose text is empty are both dropped. Of three
    // entries one is left, with tag 2 kept even though the file lists no tags.
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels[0].text, "ok");
    EXPECT_TRUE(d.tags.empty()) << "TAGS 0 leaves no tags at all";

    // Each entry left out is named in a note of its line.
    EXPECT_EQ(p->notes,
              (std::vector<std::string>{
                  "line 8, entry 1 of its MATERIALUV block: it names material 7, but the file "
                  "holds 4 materials before it; the line was left out",
                  "line 9, entry 2 of its MATERIALUV block: the pattern 5 is none of 0 (none), 1 "
                  "(checker) and 2 (brick); it was read as 0",
                  "line 12, entry 1 of its SCENEPROPS block: it names scene 0, but the file holds "
                  "0 scenes before it; the line was left out",
                  "line 19, entry 1 of its SCENEPROPS block: it names scene 9, but the file holds "
                  "4 scenes before it; the line was left out",
                  "line 25, entry 2 of its LIGHTS block: the light \"B\" is of the kind \"Spot\", "
                  "which is none of sun, rect, point and spot; it was left out",
                  "line 30, entry 2 of its LABELS block: the label has no text, and a label "
                  "without one is not kept; it was left out",
                  "line 31, entry 3 of its LABELS block: the label has no text, and a label "
                  "without one is not kept; it was left out",
              }));

    // Lights of kind "area" are written back as "rect".
    const std::string again = test::model_text(d, p->materials, p->mesh);
    EXPECT_NE(again.find("A\trect 1 2 3"), std::string::npos) << again;
}

// An entry that holds fewer or more numbers than its kind is written with (other than the
// shorter forms earlier writers wrote), or a number that is not whole where a whole number
// belongs, refuses the file naming its line: nothing is read as a default or shifted.
TEST(NativeFormat, EntriesOfNoneOfTheirFormsAreRefused) {
    const struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"MATERIALS 1\nx\ty\t0.5 0.5\n",
         "The file is damaged: line 5, entry 1 of its MATERIALS block, holds 2 numbers where an "
         "entry of that block holds 6."},
        {"SCENES 1\nS\t1 2 3 4 5 6\n",
         "The file is damaged: line 5, entry 1 of its SCENES block, holds 6 numbers where an "
         "entry of that block holds 10 (or 7, without its up vector)."},
        {"SECTIONS 1\nHalf\t1 2\n",
         "The file is damaged: line 5, entry 1 of its SECTIONS block, holds 2 numbers where an "
         "entry of that block holds 7."},
        {"LIGHTS 1\nA\tarea 1 2 3\n",
         "The file is damaged: line 5, entry 1 of its LIGHTS block, holds 3 numbers where an "
         "entry of that block holds 18 (or 16, without its cone angles)."},
        {"LIGHTS 1\nC\tspot 0 0 0 0 0 -1 0 1 0 1 1 1 1 1 1 0 5\n",
         "The file is damaged: line 5, entry 1 of its LIGHTS block, holds 17 numbers where an "
         "entry of that block holds 18 (or 16, without its cone angles)."},
        {"LABELS 1\n1 2 3\tshort\n",
         "The file is damaged: line 5, entry 1 of its LABELS block, holds 3 numbers where an "
         "entry of that block holds 5."},
        {"SCENES 1\nS\t1 2 3 4 5 6 40\nSCENEPROPS 1\n0 1 5\n",
         "The file is damaged: line 7, entry 1 of its SCENEPROPS block, holds 3 numbers where "
         "an entry of that block holds 10."},
        {"TAGS 1\nT\t1 1\n",
         "The file is damaged: line 5, entry 1 of its TAGS block, holds 2 numbers where an entry "
         "of that block holds 1."},
        {"TAGS 1\nT\t1.5\n",
         "The file is damaged: line 5, entry 1 of its TAGS block, holds \"1.5\", which is not a "
         "whole number."},
        {"MATERIALUV 1\n0.5 1 1 0 0 0 1\n",
         "The file is damaged: line 5, entry 1 of its MATERIALUV block, holds \"0.5\", which is "
         "not a whole number."},
        {"LABELS 1\n1 2 3 0.4 1e13\tx\n",
         "The file is damaged: line 5, entry 1 of its LABELS block, holds \"1e13\", which is not "
         "a whole number."},
        {"UNITS_OPTIONS 3 1 0.5 2 0\n",
         "The file is damaged: line 4, its UNITS_OPTIONS line, holds 5 numbers where that line "
         "holds 6."},
        {"SHADOW_INFO 1 810.5 312\n",
         "The file is damaged: line 4, its SHADOW_INFO line, holds \"810.5\", which is not a "
         "whole number."},
        {"VIEW 1 2 3 0 0 0 0 0 1 50 1\n",
         "The file is damaged: line 4, its VIEW line, holds 11 numbers where that line holds 12."},
    };
    // The accepted lengths are exact forms and not a range: a light may hold 16 or 18 numbers, but
    // 17 is refused, since one cone angle alone would leave it open which of the two is lost.
    // "1e13" is refused in a whole-number field too, although its value has no fraction.
    for (const auto& c : cases) {
        auto p = parse(file_with(c.lines));
        EXPECT_FALSE(p->ok) << c.lines;
        EXPECT_EQ(p->message, c.message) << c.lines;
    }
}

// Covers the encoding that node attributes travel in. Blanks, "=", "%" and control bytes become a
// percent sign with two upper-case hex digits, and bytes of UTF-8 letters stay as they are.
// Decoding also takes lower-case digits and leaves a percent sign alone when no two hex digits
// follow, so a hand-written "100%" survives.
TEST(NativeFormat, PercentEncoding) {
    EXPECT_EQ(percent_encode("a b"), "a%20b");
    EXPECT_EQ(percent_encode("x=y%"), "x%3Dy%25");
    // The explicit length of 5 counts the bytes 01, 7F, the tab, C3 and A9. The first three come
    // out as "%01", "%7F" and "%09", the last two unchanged.
    EXPECT_EQ(percent_encode(std::string("\x01\x7F\t\xC3\xA9", 5)), "%01%7F%09\xC3\xA9");
    EXPECT_EQ(percent_decode("a%20b%3dc"), "a b=c");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("100%"), "100%");
}

// Separates the forms a placement may take by their count of numbers: 3 is a translation, 4 adds a
// tag, 16 is a full matrix, and after the matrix a tag may follow. Other counts, here 2, 5 and 15,
// refuse the file. The second part reads the flag words behind a placement.
TEST(NativeFormat, NodePlacementsAndFlags) {
    const struct {
        const char* placement;
        bool created;
        Vec3 translation;
        std::int32_t tag;
    } cases[] = {
        {"1 2 3", true, {1, 2, 3}, -1},
        {"1 2 3 4", true, {1, 2, 3}, 4},
        {"1 2 3 4 5", false, {}, -1},
        {"1 0 0 0 0 1 0 0 0 0 1 0 7 8 9", false, {}, -1},
        {"1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1\t2", true, {7, 8, 9}, 2},
        {"1 2", false, {}, -1},
    };
    for (const auto& c : cases) {
        auto p = parse(
            file_with(std::string("TAGS 5\na\t1\nb\t1\nc\t1\nd\t1\ne\t1\nINSTANCES 1\nd\tn\t") +
                      c.placement + "\n"));
        // A placement of none of its forms is a damaged line, no longer a node left out.
        ASSERT_EQ(p->ok, c.created) << c.placement << ": " << p->message;
        if (!c.created) {
            EXPECT_NE(p->message.find("line 11, entry 1 of its INSTANCES block"), std::string::npos)
                << p->message;
            continue;
        }
        const auto& kids = p->document.root()->children;
        ASSERT_EQ(kids.size(), c.created ? 1u : 0u) << c.placement;
        if (!c.created) continue;
        // In "1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1" the translation is in the thirteenth to fifteenth
        // number, so x and z are at the indices 12 and 14. The short forms have to end up in the
        // same elements.
        EXPECT_EQ(kids[0]->transform.m[12], c.translation.x);
        EXPECT_EQ(kids[0]->transform.m[14], c.translation.z);
        EXPECT_EQ(kids[0]->tag, c.tag) << c.placement;
    }
    auto f =
        parse(file_with("TAGS 6\na\t1\nb\t1\nc\t1\nd\t1\ne\t1\nf\t1\nMATERIALS 2\nx\tX\ny\tY\n"
                        "INSTANCES 1\nd\tn\t1 2 3\t5\tv0\tL1\tM:2\tSC0\tSR0\tM:x\tA:novalue\n"
                        "GROUPS 1\nGROUP\tg\t0 0 0\tv0\nENDGROUP\n"));
    ASSERT_TRUE(f->ok) << f->message;
    const auto& kids = f->document.root()->children;
    ASSERT_EQ(kids.size(), 2u);
    const SceneNode& n = *kids[0];
    // The words after the placement are told apart by how they begin, and a bare number among them
    // is the tag.
    EXPECT_EQ(n.tag, 5);
    EXPECT_FALSE(n.visible);
    EXPECT_TRUE(n.locked);
    // The later word "M:x" holds no number and leaves the 2 from "M:2" in place, so a bad word
    // does not reset what a good one has set.
    EXPECT_EQ(n.material, 2);
    EXPECT_FALSE(n.cast_shadows);
    EXPECT_FALSE(n.receive_shadows);
    // The attribute word has no "=" and so no value, and it is dropped without refusing the file.
    EXPECT_TRUE(n.attributes.empty());
    EXPECT_EQ(kids[1]->transform, Mat4());
    EXPECT_FALSE(kids[1]->visible);
    // A group whose placement holds five numbers is a damaged line, no longer a group at the
    // identity.
    auto g = parse(file_with("GROUPS 1\nGROUP\tg\t1 2 3 4 5\tv0\nENDGROUP\n"));
    EXPECT_EQ(g->message,
              "The file is damaged: line 5, its GROUP line, holds 5 numbers in its placement, "
              "where a placement holds 16 (or 3 or 4, as earlier writers wrote it).");
}

// Every placement text makes the node that read_node_placement reads from it, whether the
// reader takes it in one pass (plain numbers within the bound, one blank apart) or word by
// word: a top-level instance, a group and an instance inside that group. A text that is none of
// a placement's forms (16 numbers, or 3 or 4 as earlier writers wrote them, then flag words and
// a whole tag) refuses the file at its first line, whatever the record.
TEST(NativeFormat, PlacementsReadAsTheirWordsSay) {
    // Sixteen numbers with a negative zero, a fraction, both signs of exponent and a last element
    // of 1. Its translation is 7.25, -8 and 1e+11, so the cases also cover large values.
    const std::string m16 = "0.5 0 -0 0 0 1 0 0 0 0 2.5e-05 0 7.25 -8 1e+11 1";
    const struct {
        std::string placement;
        const char* refusal;  // the end of the refusal, or null when the nodes are made
    } cases[] = {
        {m16, nullptr},
        {m16 + "\t5\tv0\tL1\tM:2\tSC0\tSR0\tA:k%20x=v%3D", nullptr},
        {m16 + "\tv1\tL0\tM:x\tA:novalue\t7", nullptr},
        {m16 + " 3", nullptr},             // a tag after a space
        {m16 + "\t99999999999", nullptr},  // a whole number past an int: a tag that names none
        {m16 + "\tv0\t\tL1", nullptr},     // an empty word between the tabs
        {"1 2 3", nullptr},
        {"1\t2\t3", nullptr},
        {"1 2 3\t4", nullptr},
        {"1 2 3 4\tv0\tL1", nullptr},
        {"1 2 3\tv0\t6", nullptr},  // the tag after a flag
        {"1 2 3\t16777217", nullptr},
        {"1 2 3\t2147483648", nullptr},  // a tag no int holds
        {"-1.5 .5 5.\tSC0", nullptr},
        {"1e-50 2 3", nullptr},  // too small for a float
        {" 1 2 3", nullptr},
        {"1  2 3", nullptr},
        {m16 + "\t2.5", "holds \"2.5\", which is not a whole number."},
        {"1 2 3\t4.5", "holds \"4.5\", which is not a whole number."},
        {"1 2 3 4 5",
         "holds 5 numbers in its placement, where a placement holds 16 (or 3 or 4, "
         "as earlier writers wrote it)."},
        {"1 2", "holds 2 numbers in its placement"},
        {"v0", "holds 0 numbers in its placement"},
        {"", "holds 0 numbers in its placement"},
        {"1 0 0 0 0 1 0 0 0 0 1 0 7 8 9", "holds 15 numbers in its placement"},
        {"1 2 nan", "holds \"nan\", which is not a finite decimal number."},
        {"1 2 3\tfoo", "holds \"foo\", which is not a finite decimal number."},
    };
    for (const auto& c : cases) {
        // These start out as a node without flags or a tag has them. What the text does not
        // mention keeps these values, and they are then compared with the nodes that were read.
        Mat4 transform;
        std::int32_t tag = -1;
        bool has_tag = false, visible = true, locked = false;
        NodeExtras extras;
        const PlacementFault fault =
            read_node_placement(c.placement, transform, tag, has_tag, visible, locked, extras);
        EXPECT_EQ(fault.kind == PlacementFault::Kind::none, c.refusal == nullptr) << c.placement;
        for (const std::string& record :
             {"INSTANCES 1\nd\tn\t" + c.placement + "\n",
              "GROUPS 1\nGROUP\tg\t" + c.placement + "\nENDGROUP\n",
              "GROUPS 1\nGROUP\tg\t1 2 3\nINSTANCE\td\ti\t" + c.placement + "\nENDGROUP\n"}) {
            auto p = parse(file_with(record));
            if (c.refusal != nullptr) {
                EXPECT_FALSE(p->ok) << c.placement;
                EXPECT_NE(p->message.find(c.refusal), std::string::npos)
                    << c.placement << ": " << p->message;
                // Searching from position 0 backwards makes this a test of how the message starts.
                EXPECT_EQ(p->message.rfind("The file is damaged: line ", 0), 0u) << p->message;
                continue;
            }
            ASSERT_TRUE(p->ok) << c.placement << ": " << p->message;
            const auto& top = p->document.root()->children;
            ASSERT_EQ(top.size(), 1u) << c.placement;
            const SceneNode* node = top[0].get();
            // Only the third record makes a group with something in it, and there the placement
            // under test belongs to the child, so the checks have to go one level down.
            if (!node->children.empty()) node = node->children[0].get();
            // The expected values come from read_node_placement, so this loop proves that the file
            // reader agrees with it, not that either gives a particular number. The fixed numbers
            // are checked after the loop.
            EXPECT_EQ(node->transform, transform) << c.placement;
            EXPECT_EQ(node->tag, has_tag ? tag : -1) << c.placement;
            EXPECT_EQ(node->visible, visible) << c.placement;
            EXPECT_EQ(node->locked, locked) << c.placement;
            EXPECT_EQ(node->material, extras.material) << c.placement;
            EXPECT_EQ(node->cast_shadows, extras.cast_shadows) << c.placement;
            EXPECT_EQ(node->receive_shadows, extras.receive_shadows) << c.placement;
            EXPECT_EQ(node->attributes, extras.attributes) << c.placement;
        }
    }
    // The short forms read as a translation, with a whole tag in the fourth place.
    Mat4 t;
    std::int32_t tag = -1;
    bool has_tag = false, visible = true, locked = false;
    NodeExtras extras;
    // 16777217 is 2 to the power of 24 plus 1, the first whole number a float cannot hold. Had the
    // tag passed through a float like its three neighbours, it would come back as 16777216.
    ASSERT_EQ(read_node_placement("1 2 3 16777217", t, tag, has_tag, visible, locked, extras).kind,
              PlacementFault::Kind::none);
    EXPECT_EQ(t, Mat4::translation({1, 2, 3}));
    EXPECT_TRUE(has_tag);
    EXPECT_EQ(tag, 16777217);
}

// Follows records through their nesting: which lines use up the declared count, where names end,
// and which block a cut-off file is said to end in. The keywords DEF, GROUP and INSTANCE may be
// followed by a tab or by a space.
TEST(NativeFormat, DefinitionAndGroupRecords) {
    auto p = parse(
        file_with("DEFINITIONS 3\nnot a def\nDEF \tid1\tName\tCat\textra\nMESH\nVERTICES 0\nFACES "
                  "0\nENDMESH\n"
                  "ENDDEF\nDEF\nsomething\nENDDEF\n"
                  "GROUPS 2\nGROUP\tA\t0 0 0\nINSTANCE\tid1\tI1\t1 1 1\nGROUP\tB\t0 0 0\n"
                  "INSTANCE id1\tI2\t2 2 2\nENDGROUP\nENDGROUP\nGROUP B\t0 0 0\nENDGROUP\n"));
    ASSERT_TRUE(p->ok) << p->message;
    const Document& d = p->document;
    // The declared 3 are used up by a line that is no definition, by id1 and by a record without
    // an id. Only one of them is kept, and the reader still finds GROUPS in the right place
    // afterwards.
    ASSERT_EQ(d.definitions.size(), 1u) << "count 3 with a non-DEF line and an empty id";
    EXPECT_EQ(d.definitions[0].id, "id1");
    EXPECT_EQ(d.definitions[0].category, "Cat");
    // GROUPS 2 counts the outermost groups only. The first B stands inside A and is no entry of
    // the list, so the root has A and the second B.
    ASSERT_EQ(d.root()->children.size(), 2u);
    const SceneNode& a = *d.root()->children[0];
    // Inside a group the children keep the order of their lines, whatever their kind: the instance
    // I1, then the group B with I2 in it.
    ASSERT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.children[0]->name, "I1");
    EXPECT_EQ(a.children[1]->name, "B");
    EXPECT_EQ(a.children[1]->children[0]->name, "I2");
    EXPECT_EQ(d.root()->children[1]->name, "B") << "GROUP and a space: the name runs to the tab";
    EXPECT_EQ(d.root()->children[1]->transform, Mat4());

    const std::string group_trunc =
        "The file is truncated: it ends inside the GROUP block. It was probably cut off while it "
        "was being copied or saved.";
    // The block that is named is the outermost record still open, so a cut inside a group's mesh
    // is reported as GROUP and not as MESH. In the third text the one ENDGROUP closes B, which
    // leaves A open.
    for (const char* body : {"GROUPS 1\nGROUP\tA\t0 0 0\nMESH\n", "GROUPS 1\nGROUP\tA\t0 0 0\n",
                             "GROUPS 1\nGROUP\tA\t0 0 0\nGROUP\tB\t0 0 0\nENDGROUP\n"}) {
        auto q = parse(std::string("ZELKOR 0.1\n") + body);
        EXPECT_FALSE(q->ok);
        EXPECT_EQ(q->message, group_trunc) << body;
    }
    auto q = parse("ZELKOR 0.1\nDEFINITIONS 1\nDEF a\tb\tc\nMESH\n");
    EXPECT_EQ(q->message,
              "The file is truncated: it ends inside the DEFINITIONS block. It was probably cut "
              "off while it was being copied or saved.");
}

// The runs of NODE_ORDER put the top-level nodes back in their own order; a file without
// the section (an older one) keeps the instances-then-groups order, and runs that do not
// account for the nodes read leave that order as well.
TEST(NativeFormat, NodeOrderRunsRestoreTheTopLevelOrder) {
    const std::string nodes =
        "DEFINITIONS 1\nDEF d\tD\tC\nMESH\nVERTICES 0\nFACES 0\nENDMESH\nENDDEF\n"
        "INSTANCES 2\nd\ti1\t0 0 0\nd\ti2\t0 0 0\n"
        "GROUPS 2\nGROUP\tg1\t0 0 0\nENDGROUP\nGROUP\tg2\t0 0 0\nENDGROUP\n";
    const struct {
        // Each run takes the next nodes of its kind, so "G 1, I 2, G 1" gives g1, then i1 and i2,
        // then g2. A run never reorders nodes of the same kind among themselves, and a count of 0
        // takes none.
        const char* order;
        const char* names;
    } cases[] = {
        {"", "i1 i2 g1 g2"},
        {"NODE_ORDER 3\nG 1\nI 2\nG 1\n", "g1 i1 i2 g2"},
        {"NODE_ORDER 4\nI 1\nG 2\nI 1\nG 0\n", "i1 g1 g2 i2"},
        {"NODE_ORDER 2\nG 2\nI 1\n", "i1 i2 g1 g2"},  // one instance short
        {"NODE_ORDER 2\nG 2\nI 3\n", "i1 i2 g1 g2"},  // one too many
        {"NODE_ORDER 3\nG 1\nI 2\nG 1\nUNKNOWN 1\nx\n", "g1 i1 i2 g2"},
    };
    for (const auto& c : cases) {
        auto p = parse(file_with(nodes + c.order));
        ASSERT_TRUE(p->ok) << p->message;
        std::string names;
        for (const SceneNodePtr& n : p->document.root()->children) {
            names += (names.empty() ? "" : " ") + n->name;
        }
        EXPECT_EQ(names, c.names) << c.order;
        // Saved again, the file carries the order it holds and reads back the same.
        const std::string again = test::model_text(p->document, p->materials, p->mesh);
        // Read once more, since an order that had been taken from the runs must also be written
        // back as runs. For the cases that fell back to the usual order this shows that the
        // fallback is stable.
        auto q = parse(again);
        ASSERT_TRUE(q->ok) << q->message;
        EXPECT_EQ(test::model_text(q->document, q->materials, q->mesh), again) << c.order;
    }
    // A run of a kind it does not know, or whose count is no count of the file's nodes, is a
    // damaged line.
    const struct {
        const char* order;
        const char* message;
    } refused[] = {
        {"NODE_ORDER 2\nG 2\nX 2\n",
         "The file is damaged: line 21, entry 2 of its NODE_ORDER block, holds \"X 2\", which "
         "is no run (\"G\" or \"I\", a space and a count)."},
        {"NODE_ORDER 2\nG 2\nI two\n",
         "The file is damaged: line 21, entry 2 of its NODE_ORDER block, holds \"I two\", but a "
         "run counts from 0 to as many instances as the file holds."},
        {"NODE_ORDER 2\nG -1\nI 2\n",
         "The file is damaged: line 20, entry 1 of its NODE_ORDER block, holds \"G -1\", but a "
         "run counts from 0 to as many groups as the file holds."},
        {"NODE_ORDER 2\nG 9223372036854775808\nI 2\n",
         "The file is damaged: line 20, entry 1 of its NODE_ORDER block, holds \"G "
         "9223372036854775808\", but a run counts from 0 to as many groups as the file holds."},
        {"NODE_ORDER 2\nG 2.0\nI 2\n",
         "The file is damaged: line 20, entry 1 of its NODE_ORDER block, holds \"G 2.0\", but a "
         "run counts from 0 to as many groups as the file holds."},
    };
    // Runs that are readable but do not add up only lose the order, as above, while these cannot
    // be read as a run at all and refuse the file. The long number is 2 to the power of 63, one
    // more than a signed 64-bit integer holds, and "2.0" is refused because a count has to be
    // written as a whole number.
    for (const auto& c : refused) {
        EXPECT_EQ(parse(file_with(nodes + c.order))->message, c.message) << c.order;
    }
    // The 14 bytes are "G 1" with its line feed, 4, and the end line of the file, 10.
    EXPECT_EQ(parse(file_with(nodes + "NODE_ORDER 99\nG 1\n"))->message,
              "The file is damaged: its NODE_ORDER block declares 99 entries, but only 14 bytes of "
              "the file follow.");
    // The usual order writes no NODE_ORDER section: files stay as they were.
    auto p = parse(file_with(nodes));
    EXPECT_EQ(test::model_text(p->document, p->materials, p->mesh).find("NODE_ORDER"), std::string::npos);
}

// Shows when a group gets a MESH block: a guide or an edge is reason enough, a vertex by itself is
// not, so such a vertex is not saved. A definition writes its block even when the mesh is empty.
// The sections are written on their own here, without the header and end line.
TEST(NativeFormat, GroupMeshIsWrittenOnlyWithContent) {
    Document d;
    SceneNode* empty = d.create_group(d.root(), "empty");
    empty->mesh.add_vertex({1, 2, 3});  // a vertex alone is not content
    SceneNode* guide = d.create_group(d.root(), "guide");
    guide->mesh.add_guide({0, 0, 0}, {1, 0, 0}, 0);
    SceneNode* line = d.create_group(d.root(), "line");  // an edge with no face is content
    line->mesh.add_vertex({0, 0, 0});
    line->mesh.add_vertex({1, 0, 0});
    // The edge has to exist before the text is checked. Without it the group would hold two bare
    // vertices and, like the first one, write no mesh.
    ASSERT_TRUE(add_loose_edge(line->mesh, 0, 1).has_value());
    ComponentDefinition def;
    def.id = "d";
    d.add_definition(std::move(def));
    std::string text;
    write_native_sections(text, d, MaterialLibrary());
    EXPECT_NE(text.find("DEF d\t\t\nMESH\nVERTICES 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GROUP\tempty\t1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nENDGROUP\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("GROUP\tguide\t1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nMESH\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("GROUP\tline\t1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nMESH\nVERTICES 2\n1 0 0 0\n1 1 0 "
                        "0\nFACES 0\nLOOSE_EDGES 1\n0 1 0 1 0\n"),
              std::string::npos)
        << text;
}

// Deep nesting costs heap only: a hundred thousand nested groups write and
// read without recursion.
TEST(NativeFormat, DeeplyNestedGroupsNeedNoRecursion) {
    // A reader or writer that called itself for each level would need this many stack frames at
    // once. The tree is also destroyed when the test ends, so taking it down has to cope with the
    // same depth.
    const int depth = 100000;
    std::string text = "ZELKOR 0.1\nGROUPS 1\n";
    for (int i = 0; i < depth; ++i) text += "GROUP\tg\t0 0 0\n";
    for (int i = 0; i < depth; ++i) text += "ENDGROUP\n";
    text += "ENDZELKOR\n";
    auto p = parse(text);
    ASSERT_TRUE(p->ok) << p->message;
    std::string again;
    write_native_sections(again, p->document, p->materials);
    std::size_t groups = 0;
    // Counts the opening lines only: the tab in the pattern keeps it from matching "ENDGROUP" and
    // the "GROUPS" header, where another character follows the word.
    for (std::size_t at = again.find("GROUP\t"); at != std::string::npos;
         at = again.find("GROUP\t", at + 1)) {
        ++groups;
    }
    EXPECT_EQ(groups, static_cast<std::size_t>(depth));
}

// Indices that name no tag or material are replaced on load.
// Ids that name nothing in the file's lists are kept as read (the places that
// index with them check the bound), so a load and save changes no id.
TEST(NativeFormat, OutOfRangeIndicesAreKeptAsRead) {
    auto p = parse(
        "ZELKOR 0.1\nMATERIALS 2\na\tA\nb\tB\nTAGS 2\nx\t1\ny\t1\n"
        "LABELS 2\n0 0 0 0.3 7\tfar tag\n0 0 0 0.3 1\tgood tag\n"
        "INSTANCES 2\nd\tn\t0 0 0\t9\tM:5\nd\tm\t0 0 0\t1\tM:1\n"
        "GROUPS 1\nGROUP\tg\t0 0 0 -7\tM:-3\nENDGROUP\n"
        "MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 3\n3 9 8 1 0 1 2\n3 1 1 1 0 2 1\n"
        "3 0 0 1 2\nFACE_EXTRAS 2\n0 4 1 1\n1 1 1 1\nENDMESH\nENDZELKOR\n");
    ASSERT_TRUE(p->ok) << p->message;
    const Document& d = p->document;
    // The file holds two tags, so 7 names none of them, and the same goes for tag 9 and material 5
    // on the first instance. The second label and instance use valid numbers and show that these
    // are read the same way.
    EXPECT_EQ(d.labels[0].tag_index, 7);
    EXPECT_EQ(d.labels[1].tag_index, 1);
    const auto& kids = d.root()->children;
    EXPECT_EQ(kids[0]->tag, 9);
    EXPECT_EQ(kids[0]->material, 5);
    EXPECT_EQ(kids[1]->tag, 1);
    EXPECT_EQ(kids[1]->material, 1);
    // The group gives its tag as the fourth number of the short form and the instances as a word
    // of their own; a negative one is kept in both its tag and its material.
    EXPECT_EQ(kids[2]->tag, -7);
    EXPECT_EQ(kids[2]->material, -3);
    const auto faces = p->mesh.alive_faces();
    ASSERT_EQ(faces.size(), 3u);
    // In the line "3 9 8 1 0 1 2" the 3 is the number of corners, 9 the material and 8 the layer,
    // and the last three are the vertices. The material of the back comes from the FACE_EXTRAS
    // line of the same face.
    EXPECT_EQ(p->mesh.faces()[faces[0]].material, 9);
    EXPECT_EQ(p->mesh.faces()[faces[0]].layer, 8);
    EXPECT_EQ(p->mesh.faces()[faces[0]].extras.back_material, 4);
    EXPECT_EQ(p->mesh.faces()[faces[1]].material, 1);
    EXPECT_EQ(p->mesh.faces()[faces[1]].layer, 1);
    EXPECT_EQ(p->mesh.faces()[faces[1]].extras.back_material, 1);
}

// The same text is read with and without the flag, and only the root's mesh may differ. The
// default of parse is the second case.
TEST(NativeFormat, CopyToRootFollowsTheFlag) {
    const std::string text =
        file_with("MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n3 0 0 1 2\nENDMESH\n");
    auto with = parse(text, true);
    auto without = parse(text, false);
    ASSERT_TRUE(with->ok && without->ok);
    EXPECT_EQ(with->document.root()->mesh.count_alive_faces(), 1u);
    EXPECT_EQ(without->document.root()->mesh.count_alive_faces(), 0u);
}

// A later list replaces the earlier one instead of adding to it, and content is judged by what is
// left at the end of the file, not by what was read on the way. The message is empty because
// nothing in the file is damaged.
TEST(NativeFormat, ATagListEmptiedByALaterSectionIsNoContent) {
    auto p = parse("ZELKOR 0.1\nTAGS 1\na\t1\nTAGS 0\nENDZELKOR\n");
    EXPECT_FALSE(p->ok);
    EXPECT_EQ(p->message, "");
}

// In a scene's entry a field that begins with "G" and a blank holds match values, so a path such
// as "G 1 2" could be taken for two numbers. Each path has to come back as the photo, with no
// match values, and give the same text when saved again.
TEST(NativeFormat, PhotoPathsThatLookLikeValueListsRoundTrip) {
    // A path beginning with "G" and white space must not come back as a value list.
    for (const std::string path : {"G p.png", "G\tp.png", "G 1 2", "Gp.png", "G "}) {
        Document d;
        Scene s;
        s.name = "S";
        s.photo = path;
        d.scenes.push_back(s);
        MaterialLibrary m = default_material_library();
        const std::string first = test::model_text(d, m, Mesh());
        auto p = parse(first);
        ASSERT_TRUE(p->ok) << path;
        ASSERT_EQ(p->document.scenes.size(), 1u);
        std::string expected = path;
        for (char& c : expected) c = c == '\t' ? ' ' : c;  // texts never hold tabs
        EXPECT_EQ(p->document.scenes[0].photo, expected) << path;
        EXPECT_TRUE(p->document.scenes[0].photo_match.empty()) << path;
        EXPECT_EQ(test::model_text(p->document, p->materials, p->mesh), first) << path;
    }
}

namespace {

// A square of two triangles (diagonal soft) as one MESH block of its own.
std::string square_block(float x) {
    // The position is cut to a whole number and used as text, so x has to be whole. For 1 the
    // corners run from 1 to 1.5 along x and from 0 to 1 along y, and squares at neighbouring
    // positions do not touch.
    const std::string s = std::to_string(static_cast<int>(x));
    return "MESH\nVERTICES 4\n1 " + s + " 0 0\n1 " + s + ".5 0 0\n1 " + s + ".5 1 0\n1 " + s +
           " 1 0\nFACES 2\n3 0 0 1 2\n3 0 0 2 3\nSOFT_EDGES 1\n0 2\nENDMESH\n";
}

}  // namespace

// Each block's faces are linked with each other as they are read; no pair is
// left for a link of the whole mesh, in the model, a group or a definition, and
// the edge sections of every block find their own edges.
TEST(NativeFormat, RepeatedMeshBlocksAreLinkedBlockByBlock) {
    std::string blocks;
    // The positions are 0, 1, 2, 0 and 1, so two squares lie exactly on top of earlier ones. A
    // link across blocks would join the edges of such a pair and change the counts below.
    for (int i = 0; i < 5; ++i) blocks += square_block(static_cast<float>(i % 3));
    const std::string text =
        file_with(blocks + "GROUPS 1\nGROUP\tg\t0 0 0\n" + blocks +
                  "ENDGROUP\nDEFINITIONS 1\nDEF d\tD\tC\n" + blocks + "ENDDEF\n");
    auto p = parse(text);
    ASSERT_TRUE(p->ok) << p->message;
    ASSERT_EQ(p->document.root()->children.size(), 1u);
    ASSERT_EQ(p->document.definitions.size(), 1u);
    for (Mesh* m :
         {&p->mesh, &p->document.root()->children[0]->mesh, &p->document.definitions[0].mesh}) {
        // Five squares of two triangles give 10 faces, four outer edges each give 20 naked edges,
        // and one diagonal each gives 5 soft pairs. The vertex numbers in each block start again
        // at 0, so the reader has to shift them by what the mesh already holds.
        EXPECT_EQ(m->count_alive_faces(), 10u);
        EXPECT_EQ(m->count_naked_edges(), 20u) << "each square's outline";
        EXPECT_EQ(collect_soft_edge_pairs(*m).size(), 5u);
        EXPECT_EQ(m->link_shared_edges(), 0u) << "every shared edge was linked in its block";
    }
    // Saving gathers the blocks of a mesh into one, and its squares on top of each other must
    // still not be joined when that text is read.
    const std::string saved = test::model_text(p->document, p->materials, p->mesh);
    auto again = parse(saved);
    ASSERT_TRUE(again->ok) << again->message;
    EXPECT_EQ(test::model_text(again->document, again->materials, again->mesh), saved);
}

// An edge anchor is found again once the mesh is whole: a later block's
// coincident edge is the one a load of the saved (single-block) mesh finds, so
// a load, save, load and save gives the same text.
TEST(NativeFormat, EdgeAnchorsAreResolvedOnTheWholeMesh) {
    // The point 0.5, 0, 0 of the dimension lies on the edge between the first two corners. The
    // same triangle follows in a second block, so there are two edges at that point, and the
    // second one is not there yet when the dimension is read.
    const std::string triangle =
        "MESH\nVERTICES 3\n1 0 0 0\n1 2 0 0\n1 0 2 0\nFACES 1\n3 0 0 1 2\n";
    const std::string dims = "DIMENSIONS 1\n0.5 0 0 9 9 9 1 0 0 0 0 0 0 0 0 0 0 0 2 7 0 2 7 0\t\n";
    // A mesh can stand in the model, a group or a definition, and each of them has to settle its
    // anchors after its own last block, so the same blocks are tried in all three.
    for (const std::string& where :
         {std::string("model"), std::string("group"), std::string("definition")}) {
        const std::string blocks = triangle + dims + "ENDMESH\n" + triangle + "ENDMESH\n";
        const std::string body = where == "model" ? blocks
                                 : where == "group"
                                     ? "GROUPS 1\nGROUP\tg\t0 0 0\n" + blocks + "ENDGROUP\n"
                                     : "DEFINITIONS 1\nDEF d\tD\tC\n" + blocks + "ENDDEF\n";
        auto p = parse(file_with(body));
        ASSERT_TRUE(p->ok) << p->message;
        const Mesh& m = where == "model"   ? p->mesh
                        : where == "group" ? p->document.root()->children[0]->mesh
                                           : p->document.definitions[0].mesh;
        ASSERT_EQ(m.dimensions().size(), 1u) << where;
        const Dimension& d = m.dimensions()[0];
        ASSERT_EQ(d.anchor_a.kind, kAnchorEdge) << where;
        // The element number 7 in the line is not relied on; the edge is looked up by its
        // position, and the result has to be the one that a search of the finished mesh gives.
        EXPECT_EQ(d.anchor_a.element, m.find_edge_at({0.5f, 0, 0}, 0.001f)) << where;
        std::uint32_t a = 0, b = 0;
        ASSERT_TRUE(m.edge_endpoints(d.anchor_a.element, a, b));
        // The first triangle has the vertices 0 to 2 and the second 3 to 5, so its matching edge
        // runs from 3 to 4. The ends are sorted because either may come first.
        EXPECT_EQ(std::minmax(a, b), std::minmax(3u, 4u)) << where << ": the second block's edge";
        // The other end is at 9, 9, 9, where there is no edge, so the anchor becomes a free one
        // although the line asks for an edge.
        EXPECT_EQ(d.anchor_b.kind, kAnchorFree) << where << ": no edge at b";

        const std::string saved = test::model_text(p->document, p->materials, p->mesh);
        auto again = parse(saved);
        ASSERT_TRUE(again->ok) << again->message;
        EXPECT_EQ(test::model_text(again->document, again->materials, again->mesh), saved) << where;
    }
}

// A top-level list with more entry lines than its header declares is refused at the first
// line past it, naming the list, its count and the line: such a line (a number line, or a named
// record with its tab) is no section of its own, and skipping it dropped an entry. Unknown
// section words, blank lines and the known one-line sections still pass.
TEST(NativeFormat, TopLevelListsThatDisagreeWithTheirHeadersAreRefused) {
    const struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"MATERIALS 1\na\tA\t1 1 1 1 1 0\nb\tB\t1 1 1 1 1 0\n",
         "The file is damaged: its MATERIALS block declares 1 entry, but line 6, "
         "\"b\tB\t1 1 1 1 1 0\", follows them where the next section should begin."},
        {"LABELS 1\n0 0 0 0.3 -1\tone\n1 0 0 0.3 -1\ttwo\n",
         "The file is damaged: its LABELS block declares 1 entry, but line 6, "
         "\"1 0 0 0.3 -1\ttwo\", follows them where the next section should begin."},
        {"TAGS 0\nLayer\t1\n",
         "The file is damaged: its TAGS block declares 0 entries, but line 5, \"Layer\t1\", "
         "follows them where the next section should begin."},
    };
    for (const auto& c : cases) {
        auto p = parse(file_with(c.lines));
        EXPECT_FALSE(p->ok) << c.lines;
        EXPECT_EQ(p->message, c.message) << c.lines;
    }
    // An unknown section word does not use up lines by its count: the blank line is skipped and
    // LENGTH_UNIT behind it is read as a section of its own.
    auto ok = parse(file_with("TAGS 1\nT\t1\nFUTURE_SECTION 2\n\nLENGTH_UNIT cm\n"));
    ASSERT_TRUE(ok->ok) << ok->message;
    EXPECT_EQ(ok->document.tags.size(), 1u);
}

// Damaged lines are refused naming their line, where they used to read as something else: a
// whole-number field holding a decimal, a record with a number lost or one too many, a node
// whose MESH line was deleted, a NODE_ORDER count out of range, and a counted list shorter than
// its header, whose next header would be read as an entry.
TEST(NativeFormat, DamagedLinesAreRefusedNamingTheirLine) {
    const std::string box = "MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n3 0 0 1 0 1 2\n";
    const struct {
        std::string lines;  // after the header and the material (line 4 on)
        std::string message;
    } cases[] = {
        {box + "SOFT_EDGES 1\n0.0 1\nENDMESH\n",
         "line 12, entry 1 of its SOFT_EDGES block, holds \"0.0\", which is not a whole number."},
        {box + "GUIDES 1\n1.5 0 0 0 3 4 5 0\nENDMESH\n",
         "line 12, entry 1 of its GUIDES block, holds \"1.5\", which is not a whole number."},
        {box + "CURVES 1\n1 0 4.0 0 0 0 1 0 0 1 1 0 0 1 0\nENDMESH\n",
         "line 12, entry 1 of its CURVES block, holds \"4.0\", which is not a whole number."},
        {box + "CURVES 1\n1 0 1e12 0 0 0 1 0 0\nENDMESH\n",
         "line 12, entry 1 of its CURVES block, holds \"1e12\", which is not a whole number."},
        {"MESH\nVERTICES 2\n1 10 8 3\n1 10 8\nFACES 0\nENDMESH\n",
         "line 7, entry 2 of its VERTICES block, holds 3 numbers where a vertex line holds 4 (its "
         "alive flag, x, y and z)."},
        {"MESH\nVERTICES 1\n1 10 8 3 7\nFACES 0\nENDMESH\n",
         "line 6, entry 1 of its VERTICES block, holds 5 numbers where a vertex line holds 4 (its "
         "alive flag, x, y and z)."},
        {"GROUPS 1\nGROUP\tG\t1 0 0 0 0 1 0 0 0 0 1 0 5 6 7\nENDGROUP\n",
         "line 5, its GROUP line, holds 15 numbers in its placement, where a placement holds 16 "
         "(or 3 or 4, as earlier writers wrote it)."},
        {"GROUPS 1\nGROUP\tG\t0 0 0\nINSTANCE\td\tI\t1 0 0 0 0 1 0 0 0 0 1 0 5 6 7\nENDGROUP\n",
         "line 6, its INSTANCE line, holds 15 numbers in its placement, where a placement holds "
         "16 (or 3 or 4, as earlier writers wrote it)."},
        {"GROUPS 1\nGROUP\tG\t0 0 0\nVERTICES 3\n1 0 0 0\n1 1 0 0\n1 0 1 0\nFACES 1\n"
         "3 0 0 1 0 1 2\nENDMESH\nENDGROUP\n",
         "line 6, \"VERTICES 3\", begins the vertex list of a mesh in its GROUP record, but no "
         "MESH "
         "line stands before it."},
        {"DEFINITIONS 1\nDEF d\tD\tC\nVERTICES 0\nFACES 0\nENDMESH\nENDDEF\n",
         "line 6, \"VERTICES 0\", begins the vertex list of a mesh in its DEF record, but no MESH "
         "line stands before it."},
        {"SCENES 4\nA\t8 -12 6 0 0 2 45 0 0 1\nB\t8 -12 6 0 0 2 45 0 0 1\n"
         "C\t8 -12 6 0 0 2 45 0 0 1\nSECTIONS 0\nTAGS 0\n",
         "its SCENES block declares 4 entries, but line 8, \"SECTIONS 0\", begins the next "
         "section."},
        {"SECTIONS 1\nTAGS 1\nLayer0\t1\n",
         "its SECTIONS block declares 1 entry, but line 5, \"TAGS 1\", begins the next section."},
        {box + "FACE_UV 2\n0 3 0 0 1 0 0 1\nENDMESH\n",
         "its FACE_UV block declares 2 entries, but line 13, \"ENDMESH\", begins the next "
         "section."},
        {"MESH\nVERTICES 3\n1 0 0 0\n1 1 0 0\nFACES 0\nENDMESH\n",
         "its VERTICES block declares 3 entries, but line 8, \"FACES 0\", begins the next "
         "section."},
    };
    // The cases give only the end of the message, since the damage prefix is common to them all.
    // For a list that is too short the line named is that of the next header, and the reader has
    // to recognise it before it reads it as an entry: "TAGS 1" would otherwise become a section
    // plane.
    for (const auto& c : cases) {
        auto p = parse(file_with(c.lines));
        EXPECT_FALSE(p->ok) << c.lines;
        EXPECT_EQ(p->message, "The file is damaged: " + c.message) << c.lines;
    }
}
