// The current material's actions through the window: names and the Paint prompt, choice by
// number, duplicate and systematic rename, the nudges and the texture menu, painting the
// selection (the open group's faces while one is open) and the two-click quick replacement.
#include "app/actions/material_actions.h"

#include <gtest/gtest.h>

#include "app/actions/tool_switching.h"
#include "app/document/open_container.h"
#include "core/foundation/decimal.h"
#include "support/box_mesh.h"
#include "tools/tool.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// Checks the material commands by driving them through window input or by direct calls, then
// reading the library, the status text and the undo history in `state_`. A test starts from five
// named materials with index 0 current, so an expected text such as "Oak" follows from the index
// alone. The current material is held in two places, `current_material_index` and
// `tool_context.material`; a test that writes just the first relies on the action under test
// reading that one.
class MaterialActions : public WindowInput {
  protected:
    // With `developer_info` off, names appear without their index, which the exact status texts
    // depend on. The camera stands in front of the origin on the -y side and above it, so the y =
    // -1 faces of the boxes built later face the viewer and can be clicked.
    MaterialActions() {
        state_.main_window = window_;
        state_.developer_info = false;
        set_library({"Brick", "Oak", "Glass", "Steel", "Tile"});
        state_.view_camera.eye = {0, -20, 12};
        state_.view_camera.target = {0, 0, 0};
    }
    // The decimal mark is set through a free function and not through `state_`, so a test that
    // switches to the comma must not leave it behind for the tests that follow.
    ~MaterialActions() override { set_decimal_mark(kDecimalPoint); }
    // Replaces the whole library with materials that differ from a default `Material` in their
    // name alone. Both index fields go back to 0 because the old ones may lie past the end of a
    // shorter list; tests that want another current material set it after this call.
    void set_library(std::initializer_list<const char*> names) {
        state_.materials.clear();
        for (const char* name : names) {
            Material m;
            m.name = name;
            state_.materials.add(m);
        }
        state_.current_material_index = 0;
        state_.tool_context.material = 0;
    }
    const Material& material(std::size_t i) { return state_.materials.materials()[i]; }
    Mesh& mesh() { return *state_.root_mesh; }
    // The label of the newest recorded step.
    std::string last_label() {
        // `index()` is one past the newest step, so that step sits at `index() - 1`. Zero is
        // tested first, since with no step the subtraction would ask for one before the first.
        const Command* c = state_.history.index()
                               ? state_.history.command_at(state_.history.index() - 1)
                               : nullptr;
        return c ? c->label() : std::string();
    }
    // Press and release share one pixel, so the window sees a click with no movement that could
    // count as a drag.
    void click(std::array<int, 2> p) {
        press(p[0], p[1]);
        release(p[0], p[1]);
    }
};

// --- names, prompt and choice by number -------------------------------------------------

TEST_F(MaterialActions, NamesAndLabels) {
    // A sixth material with no name lands at index 5 and makes the name fall back to "mat" plus
    // the index. Index 6 is then the first one past the end.
    Material unnamed;
    state_.materials.add(unnamed);
    EXPECT_EQ(material_name(1), "Oak");
    EXPECT_EQ(material_name(5), "mat5");
    EXPECT_EQ(material_name(6), "(none)");
    EXPECT_EQ(material_display_name(-1), "(none)");
    // For a replacement a negative index stands for the Default material, whatever its size, while
    // `material_display_name` calls the same -1 "(none)".
    EXPECT_EQ(replace_material_label(-1), "Default");
    EXPECT_EQ(replace_material_label(-7), "Default");
    EXPECT_EQ(replace_material_label(2), "Glass");
    // 2 to the power 40 has 32 zero low bits. If the index were cut to 32 bits before the range
    // check it would become 0 and read "Brick".
    EXPECT_EQ(replace_material_label(std::int64_t{1} << 40), "(none)");
    // Developer info adds the zero-based index in brackets, also after a name that is itself a
    // fallback.
    state_.developer_info = true;
    EXPECT_EQ(material_display_name(4), "Tile (4)");
    EXPECT_EQ(material_display_name(5), "mat5 (5)");
}

TEST_F(MaterialActions, ThePaintPromptFollowsTheActiveTool) {
    state_.current_material_index = 1;
    show_paint_prompt("Mat: ");
    EXPECT_EQ(state_.status_text, "Mat: Oak");
    // Activating the tool writes the prompt by itself; no call to `show_paint_prompt` is needed
    // here.
    activate_tool(kToolPaint);
    EXPECT_EQ(state_.status_text, "Click a face to paint it with Oak.");
    state_.developer_info = true;
    show_paint_prompt("Sampled: ");  // the prefix is ignored while painting
    EXPECT_EQ(state_.status_text, "Click a face to paint it with Oak (1).");
}

TEST_F(MaterialActions, ChoosingByNumberWrapsOverTheLibrary) {
    // The number is a zero-based index taken modulo the library size: 7 % 5 = 2 and 5 % 5 = 0. The
    // largest 32-bit value is a multiple of 5 and gives 0; read as a signed number it would be -1
    // and give another result.
    const struct {
        std::uint32_t n;
        std::int32_t current;
    } rows[] = {{7, 2}, {4, 4}, {5, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu % 5}};
    for (const auto& r : rows) {
        select_material_index(r.n);
        EXPECT_EQ(state_.current_material_index, r.current) << r.n;
        EXPECT_EQ(state_.tool_context.material, r.current) << r.n;
    }
    // The last row left index 0 current, hence Brick.
    EXPECT_EQ(state_.status_text, "Mat: Brick");

    // The digits typed while the Paint tool is active.
    activate_tool(kToolPaint);
    // The digit goes through the same wrapping, 7 % 5 = 2, and the text is now the Paint prompt in
    // place of the "Mat: " form.
    tap('7');
    EXPECT_EQ(state_.current_material_index, 2);
    EXPECT_EQ(state_.status_text, "Click a face to paint it with Glass.");

    // With no materials there is no size to wrap by, so the call must leave without touching the
    // status or storing the 3.
    set_library({});
    state_.status_text = "kept";
    select_material_index(3);
    EXPECT_EQ(state_.status_text, "kept");
    EXPECT_EQ(state_.current_material_index, 0);
}

// --- duplicate and rename ---------------------------------------------------------------

TEST_F(MaterialActions, DuplicateMakesTheCopyCurrent) {
    state_.current_material_index = 1;
    // The second argument tells the two M shortcuts apart: with true the material is duplicated,
    // without it, as in the rename test, it is renamed. The copy is appended, so in a library of
    // five it gets index 5.
    ctrl_alt('M', true);
    ASSERT_EQ(state_.materials.size(), 6u);
    EXPECT_EQ(material(5).name, "Oak copy");
    EXPECT_EQ(state_.current_material_index, 5);
    EXPECT_EQ(state_.tool_context.material, 5);
    EXPECT_EQ(state_.status_text, "Material duplicated as Oak copy.");
    EXPECT_EQ(last_label(), "Duplicate Material");
    state_.history.undo();
    EXPECT_EQ(state_.materials.size(), 5u);
}

TEST_F(MaterialActions, RenameGivesTheFirstFreeSystematicName) {
    // The name is "Mat " plus the one-based position, so index 2 gives "Mat 3". If another
    // material holds it, suffixes are tried from _2 upwards until one is free. In the last row
    // "Mat 3", "Mat 3_2" and "Mat 3_3" are taken, in mixed order, which leaves "Mat 3_4".
    const struct {
        std::initializer_list<const char*> names;
        const char* expected;
    } rows[] = {
        {{"A", "B", "C"}, "Mat 3"},
        {{"A", "Mat 3", "C"}, "Mat 3_2"},
        {{"Mat 3_2", "Mat 3", "C"}, "Mat 3_3"},
        {{"A", "B", "Mat 3"}, "Mat 3"},  // its own name is no clash
        {{"Mat 3", "Mat 3_3", "C", "Mat 3_2"}, "Mat 3_4"},
    };
    for (const auto& r : rows) {
        set_library(r.names);
        // `set_library` has just put the index back to 0, so it must be set again for each row.
        state_.current_material_index = 2;
        ctrl_alt('M');
        EXPECT_EQ(material(2).name, r.expected);
        EXPECT_EQ(state_.status_text, std::string("Material renamed to ") + r.expected + ".");
    }
    // The two numbers in this text count differently: "Mat 3" is the one-based name and "(2)" the
    // zero-based index.
    state_.developer_info = true;
    set_library({"A", "B", "C"});
    state_.current_material_index = 2;
    do_rename_material();
    EXPECT_EQ(state_.status_text, "Material renamed to Mat 3 (2).");
    state_.history.undo();
    EXPECT_EQ(material(2).name, "C");
}

TEST_F(MaterialActions, LongAndBrokenNamesAreRenamedAndDuplicatedWhole) {
    const std::string long_name(10000, 'x');
    // Not valid UTF-8: C3 opens a two-byte sequence that 28 cannot continue, and FF never occurs
    // in UTF-8. The bytes must reach the copy's name and the status text unchanged.
    const std::string broken = "Bad\xC3\x28\xFF name";
    set_library({long_name.c_str(), broken.c_str()});
    state_.current_material_index = 0;
    do_duplicate_material();
    EXPECT_EQ(material(2).name, long_name + " copy");
    // The first copy already took index 2, so the copy of the broken name lands at 3. It becomes
    // current, which is why the rename below gives "Mat 4".
    state_.current_material_index = 1;
    do_duplicate_material();
    EXPECT_EQ(material(3).name, broken + " copy");
    EXPECT_EQ(state_.status_text, "Material duplicated as " + broken + " copy.");
    do_rename_material();
    EXPECT_EQ(material(3).name, "Mat 4");
}

// Every action that reads the current material first brings 12 back to 4 of 5, and every
// one refuses an empty library with its own sentence.
TEST_F(MaterialActions, ActionsClampTheCurrentMaterialAndRefuseAnEmptyLibrary) {
    // Lambdas without captures convert to plain function pointers, so actions with different
    // parameters fit one table.
    const struct {
        void (*action)();
        const char* empty_text;
        const char* status_part;  // what the status shows of the clamped material's edit
    } rows[] = {
        {[] { do_duplicate_material(); }, "Materials empty — nothing to duplicate",
         "as Tile copy."},
        {[] { do_rename_material(); }, "Materials empty — nothing to rename", "renamed to Mat 5."},
        {[] { do_nudge_material_albedo(0.05f); }, "Materials empty — nothing to nudge",
         "Mat: Tile · albedo"},
        {[] { do_nudge_material_metallic(0.05f); }, "Materials empty — nothing to nudge",
         "Mat: Tile · metallic"},
        {[] { do_nudge_material_opacity(-0.05f); }, "Materials empty — nothing to nudge",
         "Mat: Tile · opacity"},
        {[] { do_nudge_material_roughness(0.05f); }, "Materials empty — nothing to nudge",
         "Mat: Tile · roughness"},
        {[] { do_texture_material(1, 0.6f, 0.6f); }, "Materials empty — nothing to texture",
         "Mat: Tile · checker"},
    };
    for (const auto& r : rows) {
        set_library({"Brick", "Oak", "Glass", "Steel", "Tile"});
        // An index out of range is clamped here, not wrapped as in a choice by number: 12 becomes
        // 4, the last material, whereas 12 % 5 would be 2.
        state_.current_material_index = 12;
        r.action();
        EXPECT_NE(state_.history.size(), 0u) << r.empty_text;
        const std::int32_t expected =
            state_.materials.size() == 6 ? 5 : 4;  // a duplicate moves to its copy
        EXPECT_EQ(state_.current_material_index, expected) << r.empty_text;
        EXPECT_NE(state_.status_text.find(r.status_part), std::string::npos) << state_.status_text;

        set_library({});
        // On an empty library the refusal comes before any clamping: the 3 stays as it is and no
        // undo step is added.
        state_.current_material_index = 3;
        const std::size_t steps = state_.history.size();
        r.action();
        EXPECT_EQ(state_.status_text, r.empty_text);
        EXPECT_EQ(state_.history.size(), steps);
        EXPECT_EQ(state_.current_material_index, 3);
    }
}

// --- nudges and the texture menu ------------------------------------------------------

TEST_F(MaterialActions, NudgesStepAndHoldTheirFactorToZeroOne) {
    // `field` points to the member that the key changes, so one loop can preset, read and compare
    // metallic, opacity or roughness. `paint_tool` matters because the status text opens with the
    // Paint prompt while that tool is active.
    struct Row {
        std::uint32_t vk;
        bool paint_tool;
        float before;
        const char* text;
        float Material::*field;
    };
    // One key press moves the factor by 0.05 and the result is held to 0..1: 0.98 + 0.05 = 1.03
    // shows as 1.00, and 0.02 - 0.05 = -0.03 shows as 0.00. Both the main and the numeric keypad
    // plus raise the roughness.
    const Row rows[] = {
        {'0', false, 0.98f, "Mat: Brick · metallic 1.00", &Material::metallic},
        {'9', false, 0.02f, "Mat: Brick · metallic 0.00", &Material::metallic},
        {'P', false, 0.5f, "Mat: Brick · opacity 0.55", &Material::opacity},
        {'O', true, 0.02f, "Click a face to paint it with Brick. · opacity 0.00",
         &Material::opacity},
        {VK_OEM_PLUS, false, 0.98f, "Mat: Brick · roughness 1.00", &Material::roughness},
        {VK_ADD, false, 0.3f, "Mat: Brick · roughness 0.35", &Material::roughness},
        {VK_OEM_MINUS, false, 0.3f, "Mat: Brick · roughness 0.25", &Material::roughness},
    };
    const char* labels[] = {"Set Material Metallic", "Set Material Opacity",
                            "Set Material Roughness"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // The tool is set for each row, since an earlier row may have left Paint active.
        activate_tool(r.paint_tool ? kToolPaint : kToolSelect);
        Material* m = state_.materials.get(0);
        m->*r.field = r.before;
        ctrl_alt(r.vk);
        EXPECT_EQ(state_.status_text, r.text);
        const float after = material(0).*r.field;
        EXPECT_GE(after, 0.0f);
        EXPECT_LE(after, 1.0f);
        const std::string label = last_label();
        EXPECT_TRUE(label == labels[0] || label == labels[1] || label == labels[2]) << label;
        state_.history.undo();
        // Compared exactly, because undo must bring back the stored old value. Stepping back by
        // 0.05 from a held 1.00 would give 0.95, not 0.98.
        EXPECT_EQ(material(0).*r.field, r.before);
    }
}

TEST_F(MaterialActions, AlbedoNudgeShowsItsListInTheDecimalMarkOfTheSettings) {
    // Each channel is held on its own: one step up gives 1.03, 0.55 and 0.07, and just the first
    // is cut to 1.00.
    state_.materials.get(0)->albedo = {0.98f, 0.5f, 0.02f};
    ctrl_alt(VK_OEM_6);
    EXPECT_EQ(state_.status_text, "Mat: Brick · albedo 1.00,0.55,0.07");
    EXPECT_EQ(last_label(), "Set Material Albedo");
    // Two steps down take the channels to 0.90, 0.45 and 0.00, the last one held at zero instead
    // of reaching -0.03. The step up that follows therefore shows 0.95, 0.50 and 0.05.
    ctrl_alt(VK_OEM_4);
    ctrl_alt(VK_OEM_4);
    EXPECT_EQ(material(0).albedo[2], 0.0f);
    set_decimal_mark(kDecimalComma);
    do_nudge_material_albedo(0.05f);
    // With a comma as decimal mark the list separator changes to a semicolon, or the numbers could
    // not be told apart.
    EXPECT_EQ(state_.status_text, "Mat: Brick · albedo 0,95;0,50;0,05");
    do_nudge_material_metallic(0.05f);
    EXPECT_EQ(state_.status_text, "Mat: Brick · metallic 0,05");
}

TEST_F(MaterialActions, TheTextureMenuSetsThePatternAndTileSize) {
    Material* m = state_.materials.get(0);
    // Offset and rotation get unusual values first, so the checks in the loop show that a texture
    // choice leaves them alone.
    m->uv_offset = {0.25f, 0.5f};
    m->uv_rotation = 30.0f;
    // Tile sizes are stored in metres and shown in millimetres: 0.6 reads as 600 mm. The "off" row
    // comes last so that there is a pattern to remove, and it also returns the size to 1 x 1.
    const struct {
        CommandId id;
        std::uint8_t pattern;
        float width, height;
        const char* text;
    } rows[] = {
        {1881, 1, 0.6f, 0.6f,
         "Mat: Brick · checker 600 x 600 mm — shows in the rendered image (F6)"},
        {1882, 2, 0.2f, 0.1f, "Mat: Brick · brick 200 x 100 mm — shows in the rendered image (F6)"},
        {1880, 0, 1.0f, 1.0f, "Mat: Brick · texture off"},
    };
    for (const auto& r : rows) {
        command(r.id);
        EXPECT_EQ(state_.status_text, r.text);
        EXPECT_EQ(material(0).pattern, r.pattern);
        EXPECT_FLOAT_EQ(material(0).uv_scale[0], r.width);
        EXPECT_FLOAT_EQ(material(0).uv_scale[1], r.height);
        EXPECT_EQ(material(0).uv_offset, (std::array<float, 2>{0.25f, 0.5f}));
        EXPECT_EQ(material(0).uv_rotation, 30.0f);
        EXPECT_EQ(last_label(), "Set Material UV");
    }
}

// --- painting the selection -------------------------------------------------------------

TEST_F(MaterialActions, PaintingTheSelectionPaintsTheEditedMesh) {
    const std::vector<std::uint32_t> root_faces = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    Mesh& inner = state_.document.mutable_node_mesh(group);
    const std::vector<std::uint32_t> group_faces = test::add_box(inner, {3, 0, 0}, {4, 1, 1});
    // The root is painted with 3 and the group with 2, so a 2 found on a root face later would
    // mean that the wrong mesh was painted.
    state_.current_material_index = 3;

    // No group open: the root mesh.
    EXPECT_TRUE(do_paint_selection({root_faces[0], root_faces[1]}));
    EXPECT_EQ(state_.status_text, "Painted 2 face(s)");
    EXPECT_EQ(mesh().faces()[root_faces[0]].material, 3);
    EXPECT_EQ(last_label(), "Paint Faces");

    // A group open: the same ids name the group's faces, and only those change.
    state_.open_node = group;
    state_.current_material_index = 2;
    EXPECT_TRUE(do_paint_selection({group_faces[2], group_faces[3]}));
    EXPECT_EQ(inner.faces()[group_faces[2]].material, 2);
    EXPECT_EQ(inner.faces()[group_faces[3]].material, 2);
    for (std::uint32_t f : root_faces) EXPECT_NE(mesh().faces()[f].material, 2) << f;
    state_.history.undo();
    // One undo takes back the group's paint, and its faces return to 0, the value of an unpainted
    // face.
    EXPECT_EQ(inner.faces()[group_faces[2]].material, 0);

    // Nothing to paint: no ids, ids past the mesh.
    for (const std::vector<std::uint32_t>& ids :
         {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{999, 12345}}) {
        // Cleared so that the text must come from this call and not from the round before.
        state_.status_text.clear();
        EXPECT_FALSE(do_paint_selection(ids));
        EXPECT_EQ(state_.status_text, "Paint: no face selected");
    }
}

TEST_F(MaterialActions, APlainPaintClickWithFacesSelectedPaintsThemAll) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    activate_tool(kToolPaint);
    // Chosen through the function and not by writing the index, so that `tool_context.material`
    // follows as well.
    select_material_index(4);
    state_.selected_faces = {faces[0], faces[2], faces[4]};
    click(pixel_of({0, -1, 1}));
    // The count is the size of the selection, not the single face under the cursor.
    EXPECT_EQ(state_.status_text, "Painted 3 face(s)");
    for (std::uint32_t f : {faces[0], faces[2], faces[4]})
        EXPECT_EQ(mesh().faces()[f].material, 4) << f;
}

// With a group open, a Paint click on one of its faces paints that face of the group's mesh
// as one undo step; the root's faces and the group's node material stay.
TEST_F(MaterialActions, APaintClickInsideAnOpenGroupPaintsTheGroupsFace) {
    // This box ends at x = -2 and the group's begins at x = -1, so the click at x = 0 meets the
    // group's box and not the root's.
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {-4, -1, 0}, {-2, 1, 2});
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    Mesh& inner = state_.document.mutable_node_mesh(group);
    const std::vector<std::uint32_t> group_faces = test::add_box(inner, {-1, -1, 0}, {1, 1, 2});
    open_container_node(state_, group);
    // Stops the test if the group did not open, since the click below would then not be testing a
    // paint inside a group.
    ASSERT_EQ(state_.open_node, group);
    activate_tool(kToolPaint);
    select_material_index(2);
    const std::uint64_t steps = state_.history.index();
    click(pixel_of({0, -1, 1}));
    EXPECT_EQ(state_.history.index(), steps + 1);
    std::size_t painted = 0;
    // The comparison adds 1 for each face of material 2. The group's faces start unpainted, so the
    // sum counts just what the click changed.
    for (std::uint32_t f : group_faces) painted += inner.faces()[f].material == 2;
    EXPECT_EQ(painted, 1u);
    for (std::uint32_t f : faces) EXPECT_NE(mesh().faces()[f].material, 2) << f;
    // -1 means that the node has no material of its own.
    EXPECT_EQ(group->material, -1);
    state_.history.undo();
    for (std::uint32_t f : group_faces) EXPECT_NE(inner.faces()[f].material, 2) << f;
}

// --- quick replacement ------------------------------------------------------------------

TEST_F(MaterialActions, QuickReplacementTakesTwoClicksAndStaysOn) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    Mesh& inner = state_.document.mutable_node_mesh(group);
    const std::vector<std::uint32_t> group_faces = test::add_box(inner, {4, -1, 0}, {6, 1, 2});
    // The faces are painted Steel while the group node keeps -1, so the node itself still counts
    // as Default in the replacement below.
    for (std::uint32_t f : group_faces) inner.set_face_material(f, 3);
    const auto root_face = pixel_of({0, -1, 1});
    const auto group_face = pixel_of({5, -1, 1});
    const auto sky = pixel_of({0, 0, 30});

    // While the mode is off the function returns false, leaving the click to others.
    EXPECT_FALSE(handle_replace_material_click(root_face[0], root_face[1]));  // off
    command(3321);
    // Mode 1 waits for the click that picks the source, mode 2 for the one that picks the
    // replacement, and 0 is off.
    EXPECT_EQ(state_.replace_material_mode, 1);
    EXPECT_EQ(state_.status_text, "Chọn Vật liệu khác để thay thế");

    // A miss keeps the state and is consumed.
    const std::size_t before = state_.history.size();
    click(sky);
    EXPECT_EQ(state_.replace_material_mode, 1);
    EXPECT_EQ(state_.history.size(), before);

    // An unpainted root face: the source is Default.
    click(root_face);
    EXPECT_EQ(state_.replace_material_mode, 2);
    // A face value of 0 means unpainted and is read as Default, -1, although index 0 of the
    // library is Brick.
    EXPECT_EQ(state_.replace_material_source, -1);
    EXPECT_EQ(state_.status_text, "Chọn Vật liệu khác để thay thế Default.");

    // The group's face of Steel: every Default face and node becomes Steel.
    const std::size_t steps = state_.history.size();
    click(group_face);
    // The six faces are the root box's. The group's faces were Steel already and are not counted,
    // but its node goes from -1 to 3 and is the one group. Faces and node change in a single undo
    // step, and the mode returns to 1 for the next source.
    EXPECT_EQ(state_.status_text,
              "Đã thay Default bằng Steel: 6 mặt, 1 group/component • Ctrl+Z để hoàn tác");
    EXPECT_EQ(group->material, 3);
    EXPECT_EQ(state_.replace_material_mode, 1);
    EXPECT_EQ(state_.history.size(), steps + 1);
    EXPECT_EQ(last_label(), "Replace Materials");
    for (std::uint32_t f : faces) EXPECT_EQ(mesh().faces()[f].material, 3);

    // A group face of 0 shows the group's own material: Steel for Steel changes nothing.
    click(root_face);
    EXPECT_EQ(state_.replace_material_source, 3);
    for (std::uint32_t f : group_faces) inner.set_face_material(f, 0);
    click(group_face);
    EXPECT_EQ(state_.status_text,
              "Đã thay Steel bằng Steel: 0 mặt, 0 group/component • Ctrl+Z để hoàn tác");

    // Esc switches it off, from either state.
    click(root_face);
    EXPECT_EQ(state_.replace_material_mode, 2);
    tap(VK_ESCAPE);
    EXPECT_EQ(state_.replace_material_mode, 0);
    EXPECT_EQ(state_.status_text, "Thay thế nhanh Vật liệu: đã tắt");
    state_.status_text = "kept";
    // With the mode already off there is nothing to cancel: the call returns false and writes no
    // status.
    EXPECT_FALSE(cancel_replace_material());
    EXPECT_EQ(state_.status_text, "kept");
}

TEST_F(MaterialActions, AReplacementByDefaultWritesZeroAndUndoes) {
    const std::vector<std::uint32_t> faces = test::add_box(mesh(), {-1, -1, 0}, {1, 1, 2});
    for (std::uint32_t f : faces) mesh().set_face_material(f, 2);
    SceneNode* group = state_.document.create_group(state_.document.root(), "G");
    group->material = 2;
    Mesh& inner = state_.document.mutable_node_mesh(group);
    test::add_box(inner, {4, -1, 0}, {6, 1, 2});  // unpainted: the group's Glass shows
    // A second group with neither face nor node material, so that a click on it yields Default as
    // the replacement.
    SceneNode* other = state_.document.create_group(state_.document.root(), "H");
    test::add_box(state_.document.mutable_node_mesh(other), {-6, -1, 0}, {-4, 1, 2});

    begin_replace_material();
    click(pixel_of({5, -1, 1}));
    EXPECT_EQ(state_.status_text, "Chọn Vật liệu khác để thay thế Glass.");
    click(pixel_of({-5, -1, 1}));  // nothing on the face or its group: Default
    // Six root faces and the node of "G" held Glass. The faces inside "G" store 0 and merely show
    // the node's Glass, so they are not counted.
    EXPECT_EQ(state_.status_text,
              "Đã thay Glass bằng Default: 6 mặt, 1 group/component • Ctrl+Z để hoàn tác");
    // Default is stored in two ways, 0 on a face and -1 on a node, and the replacement must write
    // the right one to each.
    for (std::uint32_t f : faces) EXPECT_EQ(mesh().faces()[f].material, 0);
    EXPECT_EQ(group->material, -1);
    state_.history.undo();
    for (std::uint32_t f : faces) EXPECT_EQ(mesh().faces()[f].material, 2);
    EXPECT_EQ(group->material, 2);
    // A finished replacement leaves the mode on, waiting for a new source, so the test switches it
    // off itself.
    cancel_replace_material();
}

}  // namespace
}  // namespace zelkor::testing
