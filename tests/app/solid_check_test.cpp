// The Solid Check: the menu command docks the tray, opens the Solid Check page and scans a
// snapshot of the edited mesh on a worker, writing the verdict when the scan's message
// arrives; a scan overtaken by an edit or a synchronous inspection keeps the newer answer;
// closing the window during a scan joins it and posts nothing. Scans are run by a test starter at a moment the test chooses, or by the shell's
// real worker.
#include "app/actions/solid_check.h"
#include "app/chrome/list_panels.h"
#include "app/chrome/tray_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "core/foundation/background.h"
#include "support/box_mesh.h"
#include "window_input_fixture.h"

namespace zelkor {
namespace {

using namespace gui;

class SolidCheck : public testing::WindowInput {
  protected:
    SolidCheck() { state_.main_window = window_; }
    ~SolidCheck() override {
        shell_.workers.cancel_and_join_all();
        abandon_solid_scan();
        solid_inspection() = SolidInspection{};
        solid_check_flags() = SolidCheckFlags{};
    }
    // Keeps the scan's body to run later; counts the scans started.
    SolidScanStarter held_starter() {
        return [this](std::function<void()> body) {
            held_ = std::move(body);
            ++started_;
            return true;
        };
    }
    // Runs the held scan and delivers its message.
    void finish_scan() {
        ASSERT_TRUE(held_);
        held_();
        held_ = nullptr;
        collect_solid_inspection(window_);
    }
    // The real worker's scan ends with its message; pumps until it has been taken.
    void wait_for_scan() {
        for (int i = 0; i < 20000 && solid_scan().running; ++i) {
            background::set_held(false);  // input messages hold workers until the window idles
            backend_.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        backend_.pump();
    }
    Mesh& mesh() { return *state_.root_mesh; }
    std::function<void()> held_;
    int started_ = 0;
};

constexpr const char* kSuffix = ". Click a row to select it, or Fix to repair.";

void add_flat_sheet(Mesh& mesh) {
    const std::uint32_t a = mesh.add_vertex({0, 0, 0});
    const std::uint32_t b = mesh.add_vertex({1, 0, 0});
    const std::uint32_t c = mesh.add_vertex({1, 1, 0});
    const std::uint32_t d = mesh.add_vertex({0, 1, 0});
    mesh.add_quad(a, b, c, d);
    mesh.link_shared_edges();
}

TEST_F(SolidCheck, TheMenuCommandDocksTheTrayOpensThePageAndJudgesTheModel) {
    test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.tray_docked = false;
    state_.tray_inspector_open = false;
    command(1817);
    EXPECT_TRUE(state_.scene_dirty);
    EXPECT_EQ(tray_state().scroll_to_panel, 8);  // the next paint scrolls to the page
    wait_for_scan();
    EXPECT_TRUE(state_.tray_docked);
    EXPECT_TRUE(state_.tray_inspector_open);
    EXPECT_EQ(state_.status_text, std::string("Solid Check: solid") + kSuffix);
    // Run again with the tray docked: it stays docked.
    command(1817);
    wait_for_scan();
    EXPECT_TRUE(state_.tray_docked);
}

// The verdict is on the open group's mesh, not the model's.
TEST_F(SolidCheck, TheOpenGroupsMeshIsTheOneJudged) {
    struct Case {
        const char* name;
        bool open_group;
        const char* verdict;
    };
    const Case cases[] = {
        {"the model, a flat sheet", false, "open surface -- not a solid, no defects"},
        {"the open group, a box", true, "solid"},
    };
    add_flat_sheet(*state_.root_mesh);
    SceneNode* group = state_.document.create_group(state_.document.root(), "Box");
    test::add_box(group->mesh, {0, 0, 0}, {1, 1, 1});
    group->mesh.link_shared_edges();
    for (const Case& c : cases) {
        state_.open_node = c.open_group ? group : nullptr;
        command(1817);
    wait_for_scan();
        EXPECT_EQ(state_.status_text, std::string("Solid Check: ") + c.verdict + kSuffix) << c.name;
    }
    state_.open_node = nullptr;
}

// A box with one face missing has naked edges that do not border a flat sheet: defects.
TEST_F(SolidCheck, ABoxWithAFaceMissingIsNotASolid) {
    const std::vector<std::uint32_t> faces = test::add_box(*state_.root_mesh, {0, 0, 0}, {1, 1, 1});
    state_.root_mesh->link_shared_edges();
    state_.root_mesh->erase_face(faces[1]);
    command(1817);
    wait_for_scan();
    EXPECT_EQ(state_.status_text.rfind("Solid Check: ", 0), 0u);
    EXPECT_NE(state_.status_text.find(" defect(s) in "), std::string::npos) << state_.status_text;
}

TEST_F(SolidCheck, TheCommandScansInTheBackgroundAndReportsWhenTheScanEnds) {
    const std::vector<std::uint32_t> box = test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().link_shared_edges();
    do_solid_check(held_starter());
    EXPECT_EQ(state_.status_text, "Solid Check: scanning\xe2\x80\xa6");
    EXPECT_TRUE(state_.tray_inspector_open);
    // A second command while the scan runs starts none and is answered by the same scan.
    do_solid_check(held_starter());
    EXPECT_EQ(started_, 1);
    finish_scan();
    EXPECT_EQ(state_.status_text, "Solid Check: solid. Click a row to select it, or Fix to repair.");
    EXPECT_TRUE(inspection_key_is_current(solid_inspection().key));
    // An open box: the naked edges are reported.
    mesh().erase_faces({box[1]});
    do_solid_check(held_starter());
    finish_scan();
    EXPECT_EQ(state_.status_text,
              "Solid Check: " + solid_check_summary() + ". Click a row to select it, or Fix to repair.");
    EXPECT_EQ(solid_inspection().report.naked_edges.size(), 4u);
    EXPECT_NE(solid_check_summary(), "solid");
}

TEST_F(SolidCheck, ANewerAnswerIsKeptOverAStaleScan) {
    test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().link_shared_edges();
    // Edit after the scan started, then a synchronous inspection: the scan's result is dropped.
    do_solid_check(held_starter());
    mesh().add_vertex({5, 5, 5});
    inspect_active_mesh_now(true);
    const SolidInspectionKey synchronous = solid_inspection().key;
    finish_scan();
    EXPECT_EQ(solid_inspection().key.generation, synchronous.generation);
    // Without the edit the scan's result, still current, replaces the synchronous one.
    do_solid_check(held_starter());
    inspect_active_mesh_now(true);
    finish_scan();
    EXPECT_NE(solid_inspection().key.generation, synchronous.generation);
    EXPECT_TRUE(inspection_key_is_current(solid_inspection().key));
    // An edit with no synchronous inspection: the stale scan is still taken (nothing better).
    do_solid_check(held_starter());
    mesh().add_vertex({6, 6, 6});
    finish_scan();
    EXPECT_FALSE(inspection_key_is_current(solid_inspection().key));
    EXPECT_TRUE(solid_inspection().filled);
}

TEST_F(SolidCheck, TheSynchronousPathSkipsAnUnchangedShape) {
    mesh().create_rectangle({0, 0, 0}, 2, 2, 0);
    inspect_active_mesh_now(false);
    const std::uint32_t generation = solid_inspection().key.generation;
    inspect_active_mesh_now(false);
    EXPECT_EQ(solid_inspection().key.generation, generation);
    inspect_active_mesh_now(true);
    EXPECT_NE(solid_inspection().key.generation, generation);
    EXPECT_EQ(solid_check_summary(), "open surface -- not a solid, no defects");
    // The hash follows the salt and the geometry.
    EXPECT_NE(mesh_shape_hash(mesh(), 1), mesh_shape_hash(mesh(), 2));
    const std::uint64_t before = mesh_shape_hash(mesh(), 1);
    mesh().add_vertex({1, 1, 1});
    EXPECT_NE(mesh_shape_hash(mesh(), 1), before);
}

TEST_F(SolidCheck, ClosingDuringAScanJoinsItAndPostsNothing) {
    // A mesh big enough that the scan is still running, or just done, when the window closes.
    for (int i = 0; i < 400; ++i)
        test::add_box(mesh(), {static_cast<float>(i), 0, 0}, {static_cast<float>(i) + 0.5f, 1, 1});
    mesh().link_shared_edges();
    do_solid_check();
    EXPECT_TRUE(solid_scan().running);
    backend_.destroy_window(window_);
    EXPECT_FALSE(solid_scan().running);
    EXPECT_EQ(solid_scan().snapshot, nullptr);
    EXPECT_EQ(shell_.workers.running(), 0u);
    // Whatever the scan got to, the status still reads as the command left it.
    EXPECT_EQ(state_.status_text, "Solid Check: scanning\xe2\x80\xa6");
}

TEST_F(SolidCheck, TheRealWorkerPostsItsMessage) {
    test::add_box(mesh(), {0, 0, 0}, {1, 1, 1});
    mesh().link_shared_edges();
    do_solid_check();
    wait_for_scan();
    EXPECT_FALSE(solid_scan().running);
    EXPECT_EQ(state_.status_text, "Solid Check: solid. Click a row to select it, or Fix to repair.");
}

}  // namespace
}  // namespace zelkor
