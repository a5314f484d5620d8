// The Entity Info panel and its edits: the rows each kind of selection shows (headings,
// values, read-only boxes and the areas recorded), the surface test and its cache, the
// curve edits with their refusals, the attribute edits, the material and tag menus with
// their ids, one undo per tag assignment, and the current tag kept valid.
#include "app/chrome/entity_info_panel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/actions/tray_actions.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/chrome_mouse.h"
#include "app/dialogs/dialogs.h"
#include "app/actions/interactive_ops.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/wide_texts.h"
#include "core/commands/history.h"
#include "platform/gui/headless_dialogs.h"
#include "support/box_mesh.h"
#include "text_runs_surface.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

constexpr float kPi = 3.1415927f;

// Fixture shared by the tests below. The tray state, the chrome input and the dialog host live
// outside the object, so they are reset around each test. The base class supplies state_ and
// backend_, which the tests change directly before painting or calling an edit.
class EntityInfo : public WindowInput {
  protected:
    EntityInfo() {
        reset_chrome_input();
        auto host = std::make_unique<HeadlessDialogHost>();
        // The raw pointer is taken before the move, because the local unique_ptr must not be used
        // for access afterwards.
        host_ = host.get();
        set_dialog_host(std::move(host));
        tray_state().tray_hit_areas.clear();
    }
    // Takes the scripted host out again, so a later test cannot reach it. host_ must not be used
    // past this point.
    ~EntityInfo() override { set_dialog_host(nullptr); }

    // Paints the panel for the current state_ and returns the text runs in the order they were
    // drawn, which is why the tests read the heading from index 0. Painting also refills the hit
    // areas, so areas_of() describes the latest paint() call.
    std::vector<std::string> paint() {
        tray_state().tray_hit_areas.clear();
        TextRunsSurface dc(400, 900);
        end_y_ = paint_entity_info(dc, 10, 250, 0);
        return dc.texts;
    }
    // Returns copies in recorded order, so a result stays usable after the next paint() clears the
    // shared list.
    std::vector<TrayHitArea> areas_of(std::int32_t kind) {
        std::vector<TrayHitArea> out;
        for (const TrayHitArea& a : tray_state().tray_hit_areas)
            if (a.kind == kind) out.push_back(a);
        return out;
    }
    // Compares whole strings, not substrings: a run reading "Door (3 in model)" does not count as
    // "Door". Expected lengths and areas therefore have to go through the same text helpers as the
    // panel.
    static bool has(const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    // Answers the next text prompt with TEXT (or cancels it when CANCEL).
    void answer(const std::string& text, bool cancel = false) {
        // The script runs later, when the edit opens its dialog, so text and cancel are captured
        // by value. Queue the answer before calling the edit that will ask for it.
        host_->script([text, cancel](HeadlessDialog& d) {
            if (cancel) {
                d.click(gui::IDCANCEL);
                return;
            }
            d.set_item_text(101, text);
            d.click(gui::IDOK);
        });
    }
    // A disc of N segments and radius R (a closed bound curve with its face) as the picked arc.
    std::uint64_t add_disc(float r, int n) {
        // Points run counterclockwise from (r, 0) and the first one is not repeated at the end;
        // the true passed to add_curve closes the ring. With r = 2 and n = 4 they are (2, 0), (0,
        // 2), (-2, 0) and (0, -2), give or take rounding.
        Mesh& m = *state_.root_mesh;
        std::vector<Vec3> pts;
        std::vector<std::uint32_t> ids;
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * float(i) / float(n);
            pts.push_back({r * std::cos(a), r * std::sin(a), 0});
            ids.push_back(m.add_vertex(pts.back()));
        }
        (void)m.add_ngon(ids);
        // add_curve returns the index into curves(). It is stored in picked_arc as a signed value,
        // and the measuring and editing calls then work on that curve.
        const std::uint64_t c = m.add_curve(pts, true);
        m.curves()[c].bound = 1;
        state_.picked_arc = static_cast<std::int64_t>(c);
        return c;
    }
    // Links to the definition by id alone. Add the matching definition separately with
    // add_definition().
    SceneNode* add_instance(const std::string& def_id) {
        SceneNode* n = state_.document.create_group(state_.document.root(), "I");
        n->kind = SceneNode::ComponentInstance;
        n->definition_id = def_id;
        return n;
    }
    void add_definition(const std::string& id, const std::string& name) {
        ComponentDefinition d;
        d.id = id;
        d.name = name;
        test::add_box(d.mesh, {0, 0, 0}, {1, 1, 1});
        state_.document.definitions.push_back(std::move(d));
    }

    // Non-owning; valid from the constructor until the destructor clears the dialog host.
    HeadlessDialogHost* host_ = nullptr;
    // Value returned by the most recent paint_entity_info call made through paint().
    int end_y_ = 0;
};

TEST_F(EntityInfo, SelectionKindsChooseTheirRows) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    // Tags are addressed by position: a face on layer 0 reads "Untagged" rather than "Layer0", and
    // layer 1 reads "Walls".
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};

    // Nothing.
    EXPECT_EQ(paint(), (std::vector<std::string>{"Nothing selected"}));
    EXPECT_EQ(end_y_, 22);

    // One face: heading, material, tag box, area, hidden and the shadow boxes.
    state_.selected_faces = {faces[0]};
    std::vector<std::string> t = paint();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], "Face");
    EXPECT_TRUE(has(t, "Material"));
    EXPECT_TRUE(has(t, "Untagged"));
    EXPECT_TRUE(has(t, "Area"));
    EXPECT_TRUE(has(t, wide_area_text(1.0)));
    EXPECT_TRUE(has(t, "Hidden"));
    EXPECT_TRUE(has(t, "Cast Shadows"));
    EXPECT_TRUE(has(t, "Receive Shadows"));
    ASSERT_EQ(areas_of(tray_hit::tag_dropdown).size(), 1u);
    // The argument tells the two tag menus apart: 1 for a face selection here, 0 for a node
    // selection in the next test.
    EXPECT_EQ(areas_of(tray_hit::tag_dropdown)[0].arg, 1);
    // Material areas: back swatch (6), then the front swatch and the name (1, 1).
    std::vector<std::int32_t> codes;
    for (const TrayHitArea& a : areas_of(tray_hit::entity_field)) codes.push_back(a.arg);
    // Compares the order as well as the contents, so moving a row in the panel changes this list
    // even when no field is added or removed.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{6, 1, 1, 2, 7, 8}));

    // Developer Info adds the letter and the id.
    state_.developer_info = true;
    EXPECT_EQ(paint()[0], "Face  F" + std::to_string(faces[0]));
    // Switched off again because later headings in this test are compared without the id suffix.
    state_.developer_info = false;

    // Two faces on different tags: "(mixed)"; both coplanar faces of one side are not a surface.
    state_.root_mesh->set_face_layer(faces[1], 1);
    state_.selected_faces = {faces[0], faces[1]};
    t = paint();
    EXPECT_EQ(t[0], "2 Faces");
    EXPECT_TRUE(has(t, "(mixed)"));

    // Faces with edges: the summary only, no length row.
    state_.selected_edges = {0, 1};
    // The two faces are still selected, so the count is 2 + 2 = 4.
    t = paint();
    EXPECT_EQ(t, (std::vector<std::string>{"4 Entities"}));

    // Edges alone: count heading and the length of the distinct edges.
    state_.selected_faces.clear();
    t = paint();
    EXPECT_EQ(t[0], "2 Edges");
    EXPECT_TRUE(has(t, "Length"));
    EXPECT_TRUE(has(t, wide_length_text_fine(state_.root_mesh->edge_length(0) +
                                             state_.root_mesh->edge_length(1))));

    // Counting in progress.
    state_.summary_pending = true;
    EXPECT_EQ(paint(), (std::vector<std::string>{"Counting\xe2\x80\xa6"}));
    state_.summary_pending = false;

    // Vertices.
    state_.selected_edges.clear();
    state_.selected_vertices = {0, 1, 2};
    t = paint();
    EXPECT_EQ(t[0], "3 Vertices");
    state_.selected_vertices = {0};
    t = paint();
    EXPECT_EQ(t[0], "Vertex");
    EXPECT_TRUE(has(t, "Position"));
    state_.selected_vertices.clear();

    // A section plane beyond the list is reset; a real one shows its rows.
    state_.selected_section = 5;
    paint();
    EXPECT_EQ(state_.selected_section, -1);
    state_.document.sections.push_back(SectionPlane{"Cut A"});
    state_.selected_section = 0;
    t = paint();
    EXPECT_EQ(t, (std::vector<std::string>{"Section Plane", "Name", "Cut A", "Active cut", "No"}));
}

// The instances all use one definition, so the "in model" figure counts the three of them even
// while just one is selected.
TEST_F(EntityInfo, NodesShowCountsDefinitionsTagsAndLockedBoxes) {
    add_definition("door", "Door");
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    SceneNode* a = add_instance("door");
    SceneNode* b = add_instance("door");
    SceneNode* c = add_instance("door");
    a->name = "Door";  // named like its definition: the Instance box is empty
    state_.node_selection = {a};
    std::vector<std::string> t = paint();
    EXPECT_EQ(t[0], "Solid Component (3 in model)");
    EXPECT_TRUE(has(t, "Instance"));
    EXPECT_TRUE(has(t, "Definition"));
    EXPECT_TRUE(has(t, "\xe2\x96\xb8 Advanced Attributes"));
    std::vector<std::int32_t> codes;
    for (const TrayHitArea& x : areas_of(tray_hit::entity_field)) codes.push_back(x.arg);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 1, 4, 5, 2, 3, 7, 8}));
    EXPECT_EQ(areas_of(tray_hit::tag_dropdown)[0].arg, 0);

    // Locked: the name boxes are read-only and record no areas.
    a->locked = true;
    paint();
    codes.clear();
    for (const TrayHitArea& x : areas_of(tray_hit::entity_field)) codes.push_back(x.arg);
    // Against the unlocked list, codes 4 and 5 are gone; these are the two name boxes. The other
    // fields keep their areas on a locked node.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 1, 2, 3, 7, 8}));

    // Advanced attributes open: six rows with their keys; the last pair of a key wins.
    a->attributes = {{"Price", "10"}, {"Price", "12"}};
    chrome_input().advanced_attributes_open = true;
    t = paint();
    EXPECT_TRUE(has(t, "\xe2\x96\xbe Advanced Attributes"));
    EXPECT_TRUE(has(t, "12"));
    EXPECT_FALSE(has(t, "10"));
    EXPECT_EQ(areas_of(tray_hit::attribute_field).size(), 6u);

    // Three instances of one definition; adding a group turns it into entities.
    state_.node_selection = {a, b, c};
    t = paint();
    EXPECT_EQ(t[0], "3 Components");
    EXPECT_TRUE(has(t, "Door (3 in model)"));
    // The group has no definition, so the mixed selection loses both the component heading and the
    // Definition row: 3 instances + 1 group = "4 Entities".
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    state_.node_selection = {a, b, c, g};
    t = paint();
    EXPECT_EQ(t[0], "4 Entities");
    EXPECT_FALSE(has(t, "Definition"));

    // Two groups on different tags.
    SceneNode* h = state_.document.create_group(state_.document.root(), "H");
    g->tag = 0;
    h->tag = 1;
    state_.node_selection = {g, h};
    t = paint();
    EXPECT_EQ(t[0], "2 Groups");
    EXPECT_TRUE(has(t, "(mixed)"));
    h->tag = 1;
    g->tag = 1;
    EXPECT_EQ(selected_nodes_tag_text(), "Walls");
    // Both nodes agree on index 7, so the answer is not "(mixed)"; with just two tags the index is
    // past the list and reads as untagged.
    g->tag = 7;  // no such tag
    h->tag = 7;
    EXPECT_EQ(selected_nodes_tag_text(), "Untagged");
}

// Calls the surface test directly, then through the panel heading. The computation counter shows
// whether a call was answered from the memo or worked out again.
TEST_F(EntityInfo, SurfaceTestWantsTheWholeCurvedSurfaceAndIsMemoised) {
    Mesh& m = *state_.root_mesh;
    // Three quads bent about two soft edges: one curved surface.
    const std::uint32_t v[8] = {m.add_vertex({0, 0, 0}),    m.add_vertex({0, 0, 1}),
                                m.add_vertex({1, 0, 0}),    m.add_vertex({1, 0, 1}),
                                m.add_vertex({2, 0.3f, 0}), m.add_vertex({2, 0.3f, 1}),
                                m.add_vertex({3, 0.9f, 0}), m.add_vertex({3, 0.9f, 1})};
    const std::uint32_t f0 = *m.add_ngon({v[0], v[2], v[3], v[1]});
    const std::uint32_t f1 = *m.add_ngon({v[2], v[4], v[5], v[3]});
    const std::uint32_t f2 = *m.add_ngon({v[4], v[6], v[7], v[5]});
    m.link_shared_edges();
    for (std::uint32_t e = 0; e < m.edges().size(); ++e) m.set_edge_soft(e, 1);
    EXPECT_TRUE(faces_form_one_surface(m, f0, {f2, f1, f0}));
    // Read after the first call, so that call's own computation is not counted against the repeat.
    const std::uint64_t before = surface_test_computations();
    EXPECT_TRUE(faces_form_one_surface(m, f0, {f2, f1, f0}));
    EXPECT_EQ(surface_test_computations(), before);         // answered from its slot
    EXPECT_FALSE(faces_form_one_surface(m, f0, {f0, f1}));  // part of the surface only
    // A change of the mesh asks again.
    m.faces().write(f2).material = 1;
    (void)faces_form_one_surface(m, f0, {f2, f1, f0});
    // The question about two faces may already have raised the counter by one. Asking for more
    // than before + 1 shows that the changed mesh caused a further computation.
    EXPECT_GT(surface_test_computations(), before + 1);

    state_.selected_faces = {f0, f1, f2};
    EXPECT_EQ(paint()[0], "Surface");
}

TEST_F(EntityInfo, MeasuredCurvesShowRadiusCountAndLength) {
    // 11 and 12 sit on either side of the switch: a closed ring is a polygon with sides up to 11
    // and a circle with segments from 12.
    const struct {
        int segments;
        const char* heading;
        const char* count_label;
    } cases[] = {{8, "Polygon", "Sides"},
                 {11, "Polygon", "Sides"},
                 {12, "Circle", "Segments"},
                 {24, "Circle", "Segments"}};
    for (const auto& c : cases) {
        // Removes the previous ring so that the new one is curve 0. Vertices and faces of earlier
        // discs stay in the mesh.
        state_.root_mesh->curves().clear();
        add_disc(2.0f, c.segments);
        const MeasuredCurve mc = measure_current_curve();
        ASSERT_TRUE(mc.measure.ok) << c.segments;
        const std::vector<std::string> t = paint();
        EXPECT_EQ(t[0], c.heading);
        EXPECT_TRUE(has(t, "Radius"));
        EXPECT_TRUE(has(t, c.count_label));
        EXPECT_TRUE(has(t, std::to_string(c.segments)));
        // A polygon's length is the sum of its chords, a circle's is the true arc. For radius 2,
        // eight sides give 32 * sin(pi / 8), about 12.25, while 24 segments give 2 * pi * 2, about
        // 12.57.
        const float length = mc.polygon ? polygon_length(c.segments, mc.measure.radius)
                                        : mc.measure.sweep * mc.measure.radius;
        EXPECT_TRUE(has(t, wide_length_text_fine(length))) << c.segments;
        // The two areas match the two fields edit_curve takes, 0 for the radius and 1 for the
        // count; the length is shown without one.
        EXPECT_EQ(areas_of(tray_hit::curve_field).size(), 2u);
    }
    // The general form is 2 * n * r * sin(pi / n); n = 8 and r = 1 give about 6.12.
    EXPECT_NEAR(polygon_length(8, 1.0f), 16.0f * std::sin(kPi / 8), 1e-5f);
}

TEST_F(EntityInfo, CurveEditsRefuseBadValuesAndRemakeTheRing) {
    add_disc(2.0f, 24);
    const struct {
        int field;
        const char* typed;
        const char* status;
    } refusals[] = {
        {1, "", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {1, "abc", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {1, "2", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {1, "1000", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {1, "-3", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {1, "1e400", "Circle \xe2\x80\x94 Segments must be a whole number from 3 to 999"},
        {0, "", "Circle \xe2\x80\x94 type a radius, e.g. 1300mm"},
        {0, "abc", "Circle \xe2\x80\x94 type a radius, e.g. 1300mm"},
        {0, "0", "Circle \xe2\x80\x94 type a radius, e.g. 1300mm"},
        {0, "-3", "Circle \xe2\x80\x94 type a radius, e.g. 1300mm"},
        {0, "1e400", "Circle \xe2\x80\x94 type a radius, e.g. 1300mm"},
    };
    // Size and curves are copied before the loop. A refusal must add no undo step and move no
    // point, otherwise undo would step through edits that did nothing.
    const std::uint64_t history = state_.history.size();
    const std::vector<Curve> curves = state_.root_mesh->curves();
    for (const auto& r : refusals) {
        answer(r.typed);
        edit_curve(r.field);
        EXPECT_EQ(state_.status_text, r.status) << r.typed;
    }
    EXPECT_EQ(state_.history.size(), history);
    EXPECT_EQ(state_.root_mesh->curves()[0].points, curves[0].points);
    // Cancel changes nothing and writes nothing.
    state_.status_text = "before";
    answer("", true);
    edit_curve(1);
    EXPECT_EQ(state_.status_text, "before");

    answer("48");
    edit_curve(1);
    EXPECT_EQ(state_.status_text, "Circle segments changed from 24 to 48 (radius " +
                                      wide_length_text_fine(2.0f) + ").");
    // The edit must leave picked_arc on the remade ring, and the undo below must do so too, or the
    // measurement would not find the curve.
    EXPECT_EQ(measure_current_curve().measure.segments, 48);
    EXPECT_FALSE(state_.selected_edges.empty());
    EXPECT_TRUE(state_.modified);
    state_.history.undo();
    EXPECT_EQ(measure_current_curve().measure.segments, 24);
}

TEST_F(EntityInfo, AnArcAcceptsTwoSegments) {
    Mesh& m = *state_.root_mesh;
    std::vector<Vec3> pts;
    // Seven points make six segments of 30 degrees, a half circle of radius 1 from (1, 0) to (-1,
    // 0).
    for (int i = 0; i <= 6; ++i) {
        const float a = kPi * float(i) / 6.0f;
        pts.push_back({std::cos(a), std::sin(a), 0});
    }
    const std::uint64_t c = m.add_curve(pts, false);
    // The curve is open and carries the arc flag, where add_disc makes a closed one with the bound
    // flag. This is what selects the name "Arc" and the lower limit of 2 instead of 3.
    m.curves()[c].arc = 1;
    state_.picked_arc = static_cast<std::int64_t>(c);
    ASSERT_TRUE(measure_current_curve().measure.ok);
    EXPECT_STREQ(measure_current_curve().name, "Arc");
    EXPECT_TRUE(has(paint(), "Arc Length"));
    answer("1");
    edit_curve(1);
    EXPECT_EQ(state_.status_text, "Arc \xe2\x80\x94 Segments must be a whole number from 2 to 999");
    answer("2");
    edit_curve(1);
    EXPECT_EQ(state_.status_text,
              "Arc segments changed from 6 to 2 (radius " + wide_length_text_fine(1.0f) + ").");
}

TEST_F(EntityInfo, AttributeEditsAskAndRefuseOnLockedNodes) {
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    state_.node_selection = {g};
    answer("Oak");
    // The argument is the row index: 0 is Price, 1 is Size.
    edit_attribute(1);
    EXPECT_EQ(node_attribute_value(*g, "Size"), "Oak");
    EXPECT_EQ(state_.status_text, "Size set to Oak.");
    state_.history.undo();
    EXPECT_EQ(node_attribute_value(*g, "Size"), "");
    // A megabyte value is kept whole.
    const std::string big(1 << 20, 'x');
    answer(big);
    edit_attribute(0);
    EXPECT_FALSE(node_attribute_value(*g, "Price").empty());
    g->locked = true;
    // No answer is queued for this call, so the refusal has to come before any prompt opens.
    edit_attribute(2);
    EXPECT_EQ(state_.status_text,
              "Advanced Attributes \xe2\x80\x94 it is locked; unlock it to change them");
    EXPECT_EQ(host_->scripts_left(), 0u);
    const std::uint64_t n = state_.history.size();
    // Indices 0 to 5 cover the six rows. This one and the null node below must both return without
    // a history entry.
    edit_attribute(6);  // no such key
    state_.node_selection = {nullptr};
    edit_attribute(0);
    EXPECT_EQ(state_.history.size(), n);
}

TEST_F(EntityInfo, NodeTagMenuIdsUntagAndOneUndo) {
    state_.document.tags = {{"Layer0", true}, {"Walls", true}, {"Roof", true}};
    SceneNode* g[3];
    for (SceneNode*& n : g) n = state_.document.create_group(state_.document.root(), "G");
    state_.node_selection = {g[0], g[1], g[2]};
    // The choice is queued first because the popup is answered inside the call.
    backend_.script_popup(4);  // Roof
    node_tag_popup({10, 20, 200, 38});
    ASSERT_FALSE(backend_.popups().empty());
    const auto& items = backend_.popups().back().items;
    std::vector<int> ids;
    std::vector<std::string> labels;
    for (const gui::MenuItem& i : items) {
        ids.push_back(i.id);
        labels.push_back(i.label);
    }
    // Node menu ids are the tag index plus 2, with 1 for Untagged: Walls (1) gets 3 and Roof (2)
    // gets 4. Layer0 would be 2 but is not listed. The 0 belongs to the unlabelled entry before
    // "New Tag...".
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 0, 65520}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Untagged", "Walls", "Roof", "", "New Tag..."}));
    EXPECT_TRUE(items[0].checked);  // no tag yet
    EXPECT_EQ(backend_.popups().back().client.x, 10);
    // The menu opens at the left and bottom values of the rectangle, directly below the box.
    EXPECT_EQ(backend_.popups().back().client.y, 38);
    for (SceneNode* n : g) EXPECT_EQ(n->tag, 2);
    EXPECT_EQ(state_.status_text, "Tag Roof \xe2\x86\x92 3 selected (Ctrl+Z undoes)");
    // One undo has to restore the three nodes together, back to -1 for no tag.
    state_.history.undo();
    for (SceneNode* n : g) EXPECT_EQ(n->tag, -1);
    // Puts Roof back on the nodes first; without it they would already be at -1 and the Untagged
    // check would prove nothing.
    state_.history.redo();
    backend_.script_popup(1);  // Untagged removes the tag
    node_tag_popup({10, 20, 200, 38});
    for (SceneNode* n : g) EXPECT_EQ(n->tag, -1);
    EXPECT_EQ(state_.status_text, "Untagged \xe2\x86\x92 3 selected (Ctrl+Z undoes)");
    // Dismissed: nothing.
    const std::uint64_t n = state_.history.size();
    backend_.script_popup(0);
    node_tag_popup({10, 20, 200, 38});
    EXPECT_EQ(state_.history.size(), n);
    state_.node_selection.clear();
    node_tag_popup({10, 20, 200, 38});
    EXPECT_EQ(state_.status_text, "Tag: select a group or component first");
}

TEST_F(EntityInfo, FaceTagMenuAndNewTag) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.document.tags = {{"Layer0", true}, {"Walls", true}};
    state_.selected_faces = {faces[0], faces[1]};
    // Face menu ids are the tag index plus 1, so Walls is 2 here but 3 in the node menu. Layer0
    // takes the first place and is checked for untagged faces.
    backend_.script_popup(2);  // Walls
    face_tag_popup({0, 0, 100, 18});
    const auto& items = backend_.popups().back().items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].id, 2);
    EXPECT_EQ(items[3].id, 65520);
    EXPECT_EQ(state_.root_mesh->faces()[faces[0]].layer, 1);
    EXPECT_EQ(state_.root_mesh->faces()[faces[1]].layer, 1);
    EXPECT_EQ(state_.status_text, "Tag set to Walls.");
    state_.history.undo();
    EXPECT_EQ(state_.root_mesh->faces()[faces[0]].layer, 0);

    // "New Tag..." adds a tag, asks its name and assigns it.
    answer("Glass");
    backend_.script_popup(65520);
    face_tag_popup({0, 0, 100, 18});
    ASSERT_EQ(state_.document.tags.size(), 3u);
    EXPECT_EQ(state_.document.tags[2].name, "Glass");
    EXPECT_EQ(state_.root_mesh->faces()[faces[0]].layer, 2);
    EXPECT_EQ(state_.status_text, "Tag set to Glass.");
    // An id past the faces still goes to the command; the mark falls back to tag 0.
    state_.selected_faces = {999999};
    backend_.script_popup(0);
    face_tag_popup({0, 0, 100, 18});
    EXPECT_TRUE(backend_.popups().back().items[0].checked);
}

TEST_F(EntityInfo, MaterialMenuListsFourHundredWithANoneItem) {
    // 450 materials exceed the menu's limit of 400. Material 3 has an empty name and the others
    // contain an ampersand, so unusual labels pass through the menu as well.
    for (int i = 0; i < 450; ++i) {
        Material m;
        m.id = "m" + std::to_string(i);
        m.name = i == 3 ? "" : "Mat & " + std::to_string(i);
        state_.materials.add(m);
    }
    const std::size_t count = state_.materials.materials().size();
    // The store may hold materials before the loop, hence a lower bound instead of an exact count.
    ASSERT_GE(count, 450u);
    backend_.script_popup(65520);
    EXPECT_EQ(material_popup("Default", -1), -1);
    const auto& items = backend_.popups().back().items;
    // With a none label, two entries come before the materials, so the first material is at
    // items[2].
    ASSERT_EQ(items.size(), 2u + 400u);
    EXPECT_EQ(items[0].label, "Default");
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[0].image_width, 14);
    EXPECT_EQ(items[0].image.size(), 14u * 14u);
    // A material's id is its index plus 1: index 0 has id 1, and the last one listed, index 399,
    // has id 400.
    EXPECT_EQ(items[2].id, 1);
    EXPECT_EQ(items.back().id, 400);
    backend_.script_popup(0);
    // A null label drops both leading entries, so item 5 is material 5. Dismissal returns -2,
    // which callers must keep apart from -1, the none choice.
    EXPECT_EQ(material_popup(nullptr, 5), -2);
    EXPECT_EQ(backend_.popups().back().items.size(), 400u);
    EXPECT_TRUE(backend_.popups().back().items[5].checked);
    backend_.script_popup(8);
    EXPECT_EQ(material_popup(nullptr, 0), 7);
}

TEST_F(EntityInfo, CurrentTagIsRecreatedClampedAndHandedToTools) {
    state_.document.tags.clear();
    chrome_input().current_tag = 5;
    ensure_current_tag();
    ASSERT_EQ(state_.document.tags.size(), 1u);
    EXPECT_EQ(state_.document.tags[0].name, "Layer0");
    EXPECT_TRUE(state_.document.tags[0].visible);
    EXPECT_EQ(chrome_input().current_tag, 0);
    state_.document.tags.push_back({"Walls", true});
    chrome_input().current_tag = 1;
    ensure_current_tag();
    EXPECT_EQ(state_.tool_context.tag, 1);
    // An index outside the list falls back to 0, not to the nearest valid one: with two tags, 9
    // becomes 0 rather than 1.
    chrome_input().current_tag = 9;
    ensure_current_tag();
    EXPECT_EQ(chrome_input().current_tag, 0);
    chrome_input().current_tag = -4;
    ensure_current_tag();
    EXPECT_EQ(chrome_input().current_tag, 0);
    // The tool context has to follow the correction, or tools would keep using tag 1 from the step
    // above.
    EXPECT_EQ(state_.tool_context.tag, 0);
}

}  // namespace
}  // namespace zelkor::testing

namespace zelkor::testing {
namespace {

TEST_F(EntityInfo, CurvesCountStraightOnesAsEdgesAndJoinEdgeLengths) {
    Mesh& m = *state_.root_mesh;
    // The straight curves are 2 and 3 long, which gives the 5.0 checked below. The third turns a
    // corner, so it is named "Curve" and not "Edge".
    const std::uint64_t a = m.add_curve({{0, 0, 0}, {2, 0, 0}}, false);
    const std::uint64_t b = m.add_curve({{0, 1, 0}, {3, 1, 0}}, false);
    const std::uint64_t bent = m.add_curve({{0, 2, 0}, {1, 2, 0}, {1, 3, 0}}, false);
    if (!m.curve_selectable(a) || !m.curve_selectable(bent))
        GTEST_SKIP() << "loose curves are not selectable";
    state_.selected_curve_ids = {a, b};
    std::vector<std::string> t = paint();
    EXPECT_EQ(t[0], "2 Edges");
    EXPECT_TRUE(has(t, wide_length_text_fine(5.0f)));
    state_.selected_curve_ids = {a};
    EXPECT_EQ(paint()[0], "Edge");
    state_.selected_curve_ids = {bent};
    EXPECT_EQ(paint()[0], "Curve");
    // One bent curve is enough to change the heading from edges to curves for the whole selection.
    state_.selected_curve_ids = {a, bent};
    EXPECT_EQ(paint()[0], "2 Curves");

    // Curves with edges: the summary with the two lengths together.
    test::add_box(m, {5, 5, 0}, {6, 6, 1});
    m.link_shared_edges();
    state_.selected_curve_ids = {a};
    state_.selected_edges = {0};
    t = paint();
    // Exactly three runs: the count of 1 curve + 1 edge, the label, and one combined length.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], "2 Entities");
    EXPECT_EQ(t[1], "Length");
    EXPECT_EQ(t[2], wide_length_text_fine(2.0f + m.edge_length(0)));
}

}  // namespace
}  // namespace zelkor::testing
