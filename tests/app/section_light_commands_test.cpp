// The section-plane and light commands through the main window: Active Cut, deleting the
// active plane, Split and Cap at Active Section, and the five light commands with their one
// undo step per batch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/actions/light_commands.h"
#include "app/actions/section_commands.h"
#include "app/actions/section_planes.h"
#include "app/input/typed_value_internal.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor::testing {
namespace {

// The helpers write planes and lights straight into state_.document, so the undo steps the tests
// look at come from the commands they send and not from the setup.
class SectionLight : public WindowInput {
  protected:
    SectionLight() { state_.main_window = window_; }

    // The plane is y = const with its normal along +Y, so plane("A", 1.0f) cuts a box standing
    // from y = 0 to y = 2 at half its extent.
    SectionPlane plane(const char* name, float y, bool active = false) {
        SectionPlane p;
        p.name = name;
        p.point = {0.0f, y, 0.0f};
        p.normal = {0.0f, 1.0f, 0.0f};
        p.active = active;
        return p;
    }
    std::string newest_label() {
        // The history index stands one past the last command done, so index - 1 is the step that
        // the next undo takes back. A null command gives an empty label, which fails a comparison
        // instead of crashing the test.
        const Command* c = state_.history.command_at(state_.history.index() - 1);
        return c ? c->label() : "";
    }
    // The modifiers go down before the key and come up in reverse order, so none of them is still
    // held when a test calls this again.
    void ctrl_alt_shift(std::uint32_t vk) {
        key(VK_CONTROL);
        // Bit 29 of the lParam says that Alt is down and the low word is a repeat count of 1. The
        // release below sets bits 30 and 31 instead: the key was down before and is now going up.
        send(WM_SYSKEYDOWN, VK_MENU, 1 | (1 << 29));
        key(VK_SHIFT);
        key(vk);
        key(VK_SHIFT, false);
        send(WM_SYSKEYUP, VK_MENU, 0xC0000001);
        key(VK_CONTROL, false);
    }
    // Replaces the whole light list. The names follow the position, L0, L1 and so on, so a test
    // can tell the lights apart after a batch command.
    void lights_with(std::initializer_list<std::pair<bool, float>> list) {
        state_.document.lights.clear();
        int i = 0;
        for (auto [on, intensity] : list) {
            Light l;
            l.name = "L" + std::to_string(i++);
            l.enabled = on;
            l.intensity = intensity;
            state_.document.lights.push_back(l);
        }
    }
};

// --- sections ---------------------------------------------------------------------------

TEST_F(SectionLight, ActiveCutMakesTheSelectedPlaneTheOnlyActiveOneAndForgetsAStaleIndex) {
    state_.document.sections = {plane("A", 1.0f, true), plane("B", 2.0f)};
    // Index 5 lies past the two planes. The command must drop it to -1 and leave both the cut and
    // A's active flag as they were.
    state_.selected_section = 5;
    command(3213);
    EXPECT_EQ(state_.selected_section, -1);
    EXPECT_FALSE(state_.section_cut_on);
    EXPECT_TRUE(state_.document.sections[0].active);

    state_.selected_section = 1;
    command(3213);
    EXPECT_TRUE(state_.section_cut_on);
    EXPECT_FALSE(state_.document.sections[0].active);
    EXPECT_TRUE(state_.document.sections[1].active);
    EXPECT_EQ(state_.last_active_section, 1);
    EXPECT_EQ(state_.status_text, "Section " + section_cut_state_text());
    // rfind with position 0 can match at the start alone, so this is a prefix test; the offset
    // that follows the name is covered by the comparison above.
    EXPECT_EQ(state_.status_text.rfind("Section ON \xc2\xb7 B", 0), 0u);
    // Comparing addresses shows that the result points at the document's own element, not at a
    // copy of it.
    EXPECT_EQ(active_section_if_cut(), &state_.document.sections[1]);
    // B keeps its active flag here, so the null below comes from the switch alone.
    state_.section_cut_on = false;
    EXPECT_EQ(active_section_if_cut(), nullptr);
}

TEST_F(SectionLight, DeletingTakesTheActivePlaneWhileCuttingElseTheFirst) {
    ctrl_alt_shift(VK_BACK);
    EXPECT_EQ(state_.status_text, "Sections empty \xe2\x80\x94 nothing to delete");

    // With the cut off the first plane goes, even when another one is flagged active.
    state_.document.sections = {plane("A", 1.0f), plane("B", 2.0f, true), plane("C", 3.0f)};
    ctrl_alt_shift(VK_BACK);
    ASSERT_EQ(state_.document.sections.size(), 2u);
    EXPECT_EQ(state_.document.sections[0].name, "B");
    EXPECT_EQ(state_.status_text, "Section plane deleted.");

    // Cutting: the active plane goes and the first one left takes over the cut.
    state_.section_cut_on = true;
    // The list is now B (active) and C. B goes, and C, which was not active, must be activated or
    // the cut would be on with no plane to cut by.
    ctrl_alt_shift(VK_BACK);
    ASSERT_EQ(state_.document.sections.size(), 1u);
    EXPECT_EQ(state_.document.sections[0].name, "C");
    EXPECT_TRUE(state_.document.sections[0].active);
    EXPECT_TRUE(state_.section_cut_on);
    EXPECT_EQ(state_.status_text, "Section plane deleted. Now cutting: " + section_cut_state_text() + ".");
    EXPECT_EQ(newest_label(), "Delete Section");

    // The only plane: the cut goes off and the text stays short.
    ctrl_alt_shift(VK_BACK);
    EXPECT_TRUE(state_.document.sections.empty());
    EXPECT_FALSE(state_.section_cut_on);
    EXPECT_EQ(state_.status_text, "Section plane deleted.");
    state_.history.undo();
    EXPECT_EQ(state_.document.sections.size(), 1u);
}

TEST_F(SectionLight, SplitAndCapCutOnlyWithAnActiveCut) {
    // The plane y = 1 crosses the four sides of this 2 m box and runs parallel to the faces at y =
    // 0 and y = 2. Four faces are cut in two, so the count grows by 4.
    test::add_box(*state_.root_mesh, {0, 0, 0}, {2, 2, 2});
    state_.root_mesh->link_shared_edges();
    command(1986);
    EXPECT_EQ(state_.status_text, "Sections are off \xe2\x80\x94 turn them on, then place or activate a plane");
    state_.section_cut_on = true;
    // The cut is on but no plane is flagged active, which must give a different message from the
    // cut being off.
    state_.document.sections = {plane("A", 1.0f)};
    command(1987);
    EXPECT_EQ(state_.status_text, "No active section plane \xe2\x80\x94 place one first (Tools \xe2\x96\xb8 Section Plane)");
    state_.document.sections[0].active = true;
    const std::uint64_t faces = state_.root_mesh->count_alive_faces();
    command(1986);
    EXPECT_EQ(state_.status_text.rfind("Split at section \xc2\xb7 4 face(s) cut", 0), 0u) << state_.status_text;
    EXPECT_EQ(state_.root_mesh->count_alive_faces(), faces + 4);
    state_.document.sections[0].point.y = 50.0f;
    command(1986);
    EXPECT_EQ(state_.status_text, "Split at section: the plane misses the model \xe2\x80\x94 nothing cut");
    command(1987);
    EXPECT_EQ(state_.status_text, "Cap at section: nothing to cap \xe2\x80\x94 no boundary loop lies in that plane");
}

// --- lights -----------------------------------------------------------------------------

TEST_F(SectionLight, TheCeilingPanelFitsTheShownModel) {
    struct Case {
        const char* name;
        Vec3 lo, hi;
        float w, h;
        Vec3 at;
        const char* status;
    };
    // Expected size and place for each model. The panel hangs 0.1 m below the top, over the
    // middle: for the 20 x 6 x 3 box that is (10, 3, 2.9). Its depth 1.98 is 0.33 of 6 m and is
    // shown as 2.0. The same share of 20 m would be 6.6 and of 0.5 m 0.165, so the other sizes,
    // 4.0 and 0.3, pin the upper and lower limits.
    const Case cases[] = {
        {"empty model", {}, {}, 1.0f, 1.0f, {0, 0, 2.5f},
         "Added rect light 0 (1.0 x 1.0 m at z=2.50 m) \xe2\x80\x94 visible in the F6 still"},
        {"20 m wide", {0, 0, 0}, {20, 6, 3}, 4.0f, 1.98f, {10, 3, 2.9f},
         "Added rect light 0 (4.0 x 2.0 m at z=2.90 m) \xe2\x80\x94 visible in the F6 still"},
        {"0.5 m wide", {0, 0, 0}, {0.5f, 0.5f, 1}, 0.3f, 0.3f, {0.25f, 0.25f, 0.9f},
         "Added rect light 0 (0.3 x 0.3 m at z=0.90 m) \xe2\x80\x94 visible in the F6 still"},
    };
    for (const Case& c : cases) {
        *state_.root_mesh = Mesh{};
        state_.document.lights.clear();
        // A zero hi.x marks the empty model, for which no box is added.
        if (c.hi.x > 0) test::add_box(*state_.root_mesh, c.lo, c.hi);
        command(1845);
        ASSERT_EQ(state_.document.lights.size(), 1u) << c.name;
        const Light& l = state_.document.lights[0];
        EXPECT_EQ(l.name, "Ceiling Panel") << c.name;
        EXPECT_EQ(l.kind, kLightRect) << c.name;
        EXPECT_EQ(l.intensity, 5.0f) << c.name;
        EXPECT_NEAR(l.size[0], c.w, 1e-5f) << c.name;
        EXPECT_NEAR(l.size[1], c.h, 1e-5f) << c.name;
        EXPECT_NEAR(l.position.x, c.at.x, 1e-5f) << c.name;
        EXPECT_NEAR(l.position.y, c.at.y, 1e-5f) << c.name;
        EXPECT_NEAR(l.position.z, c.at.z, 1e-5f) << c.name;
        EXPECT_EQ(state_.status_text, c.status) << c.name;
    }
    // The panel of the last case is still in the list, so the point light gets index 1.
    command(1846);
    ASSERT_EQ(state_.document.lights.size(), 2u);
    EXPECT_EQ(state_.document.lights[1].kind, kLightPoint);
    EXPECT_EQ(state_.document.lights[1].position, state_.view_camera.eye);
    EXPECT_EQ(state_.document.lights[1].intensity, 8.0f);
    EXPECT_EQ(state_.status_text, "Added point light 1 at the camera \xe2\x80\x94 visible in the F6 still");
}

TEST_F(SectionLight, ToggleAllIsOneUndoStep) {
    command(1847);
    EXPECT_EQ(state_.status_text, "No lights in this document");
    // One light on among three is enough for the toggle to turn all off, and the status counts all
    // three, not just the one that changed.
    lights_with({{true, 1}, {false, 1}, {false, 1}});
    command(1847);
    EXPECT_EQ(state_.status_text, "3 light(s) turned off");
    for (const Light& l : state_.document.lights) EXPECT_FALSE(l.enabled);
    EXPECT_EQ(newest_label(), "Lights Off");
    state_.history.undo();
    EXPECT_TRUE(state_.document.lights[0].enabled);
    EXPECT_FALSE(state_.document.lights[1].enabled || state_.document.lights[2].enabled);
    // With every light off the same command turns them on.
    lights_with({{false, 1}, {false, 1}});
    command(1847);
    EXPECT_EQ(state_.status_text, "2 light(s) turned on");
    EXPECT_EQ(newest_label(), "Lights On");
}

TEST_F(SectionLight, BrightnessRefusesNonPositiveAndNonFiniteValues) {
    // The value is valid, so the refusal comes from the empty list.
    set_all_light_brightness(2.0f);
    EXPECT_EQ(state_.status_text, "No lights in this document \xe2\x80\x94 add one first (Draw \xe2\x96\xb8 Lights)");
    lights_with({{true, 1}, {true, 5}});
    const std::uint64_t stamp = state_.history.stamp();
    // NaN is neither above nor below zero, so a plain "<= 0" check would let it through; infinity
    // passes a "> 0" check.
    for (float bad : {0.0f, -1.0f, INFINITY, std::nanf("")}) {
        set_all_light_brightness(bad);
        EXPECT_EQ(state_.status_text, "Brightness must be a positive number") << bad;
    }
    // An unchanged stamp shows that the refused values left no undo step behind.
    EXPECT_EQ(state_.history.stamp(), stamp);
    EXPECT_EQ(state_.document.lights[1].intensity, 5.0f);

    // Through the typed prompt of its menu entry.
    command(1988);
    EXPECT_EQ(state_.typing.prompt.kind, 19);
    state_.typing.prompt.text = "2";
    apply_typed_prompt();
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows: \x935 would be read as one escape too large for a char. The range 1 to 5 is the
    // lowest and highest intensity before the change.
    EXPECT_EQ(state_.status_text,
              "Brightness 2 \xc2\xb7 2 light(s) | was 1\xe2\x80\x93" "5 \xc2\xb7 Ctrl+Z undoes all of them");
    EXPECT_EQ(state_.document.lights[0].intensity, 2.0f);
    EXPECT_EQ(state_.document.lights[1].intensity, 2.0f);
    EXPECT_EQ(state_.document.lights[1].name, "L1");
    state_.history.undo();
    EXPECT_EQ(state_.document.lights[0].intensity, 1.0f);
    EXPECT_EQ(state_.document.lights[1].intensity, 5.0f);
}

TEST_F(SectionLight, DeleteAllGoesLastFirstAndComesBackInOneUndo) {
    command(1848);
    EXPECT_EQ(state_.status_text, "No lights in this document");
    // The intensities 1, 2, 3 mark the original positions, so the loop at the end proves that a
    // single undo restores the order as well as the number of lights.
    lights_with({{true, 1}, {true, 2}, {false, 3}});
    command(1848);
    EXPECT_TRUE(state_.document.lights.empty());
    EXPECT_EQ(state_.status_text, "Deleted 3 light(s)");
    EXPECT_EQ(newest_label(), "Delete Lights");
    state_.history.undo();
    ASSERT_EQ(state_.document.lights.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state_.document.lights[i].intensity, static_cast<float>(i + 1));
}

}  // namespace
}  // namespace zelkor::testing
