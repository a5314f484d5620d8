// Idle-time preparation: when the housekeeping tick starts a cache warming pass or a spare
// mesh reserve (idle checks in order, thresholds, memos, requests), and what the completion
// handlers adopt (caches, the warm table, the grown storage, the spare mesh) or drop (a
// sealed or stopped pass, a spare for another mesh). The clock is injected.
#include "app/shell/idle_preparation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/group_commands.h"
#include "app/document/document_files.h"
#include "app/shell/idle_workers.h"
#include "app/selection/inference_refresh.h"
#include "app/shell/main_window.h"
#include "app/services/perf_trace.h"
#include "core/mesh/caches.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

using test::add_grid;

class IdlePreparationTest : public testing::ShellTest {
  protected:
    IdlePreparationTest() {
        reset_idle_preparation_for_testing();
        inference_index_pending = false;
        perf_trace().last_input_tick = 0;
        tick_ = 0;
    }
    ~IdlePreparationTest() override {
        shell_.workers.cancel_and_join_all();
        reset_idle_preparation_for_testing();
        inference_index_pending = false;
    }
    Mesh& root() { return *state_.root_mesh; }
    void idle_for(std::uint64_t ms) { tick_ = perf_trace().last_input_tick + ms; }
    void tick() {
        start_idle_cache_warming(0);
        start_group_spare_reserve(0);
    }
    IdlePreparation& prep() { return idle_preparation(); }
    // A 62,500-face root with 60,000 faces selected, idle long enough, no warming pass in the
    // way: the tick starts the spare's reserve.
    void start_reserve_for_root() {
        add_grid(root(), 250);
        for (std::uint32_t f = 0; f < 60000; ++f) state_.selected_faces.push_back(f);
        prep().growth_memo_valid = true;
        prep().growth_mesh = &root();
        prep().growth_serial = root().serial();
        prep().growth_total = mesh_element_total(root());
        prep().idle_memo = true;
        prep().idle_memo_input_tick = perf_trace().last_input_tick;
        idle_for(1500);
        tick();
    }
};

TEST(IdleSizes, ElementTotalAndShortHalfEdgeCapacity) {
    Mesh small;
    add_grid(small, 2);
    EXPECT_EQ(mesh_element_total(small), small.vertices().size() + small.half_edges().size() +
                                             small.edges().size() + small.faces().size());
    EXPECT_FALSE(halfedge_capacity_short(small));  // far below 100,000 entries

    Mesh big;
    add_grid(big, 160);  // 102,400 half-edges
    ASSERT_GE(big.half_edges().size(), 100000u);
    if (big.half_edges().capacity() - big.half_edges().size() >= big.half_edges().size())
        GTEST_SKIP() << "the array happens to have room";
    EXPECT_TRUE(halfedge_capacity_short(big));
    big.reserve_more(0, big.half_edges().size(), 0, 0);
    EXPECT_FALSE(halfedge_capacity_short(big));
}

// The 1-second rule, drags, the painter and waiting input each postpone a pass.
TEST_F(IdlePreparationTest, IdleChecksPostponeWarmingUntilRealIdleness) {
    add_grid(root(), 250);  // 62,500 faces, half-edges short of room
    ASSERT_TRUE(halfedge_capacity_short(root()));
    struct Case {
        std::uint64_t idle_ms;
        bool left_drag;
        bool input_waiting;
        bool starts;
    };
    for (const Case& c : {Case{999, false, false, false}, Case{1500, true, false, false},
                          Case{1500, false, true, false}, Case{1000, false, false, true}}) {
        idle_for(c.idle_ms);
        state_.left_drag = c.left_drag;
        if (c.input_waiting) backend_.post_message(0, gui::WM_KEYDOWN, 'A', 0);
        start_idle_cache_warming(0);
        EXPECT_EQ(prep().warm_running, c.starts)
            << c.idle_ms << " " << c.left_drag << " " << c.input_waiting;
        backend_.pump();
        state_.left_drag = false;
    }
    finish_warm_tables();
}

// A 60,000-face model gets one partial pass with growth and is never warmed by the
// 4-second rule; its storage is grown by the swap.
TEST_F(IdlePreparationTest, ShortCapacityGivesOnePartialGrowingPass) {
    add_grid(root(), 250);
    ASSERT_TRUE(halfedge_capacity_short(root()));
    const std::uint64_t half_edges = root().half_edges().size();
    idle_for(1500);
    tick();
    ASSERT_TRUE(prep().warm_running);
    EXPECT_TRUE(prep().warm_partial);
    EXPECT_TRUE(prep().warm_idle);
    EXPECT_TRUE(prep().warm_grow);
    EXPECT_EQ(prep().reserves_started, 0u);  // the reserve waits while warming runs
    finish_warm_tables();
    EXPECT_FALSE(prep().warm_running);
    EXPECT_TRUE(warm_table_current(prep(), root(), false));
    EXPECT_FALSE(warm_table_current(prep(), root(), true));
    EXPECT_EQ(root().half_edges().size(), half_edges);
    EXPECT_GE(root().half_edges().capacity(), 2 * half_edges);
    EXPECT_FALSE(halfedge_capacity_short(root()));
    EXPECT_TRUE(root().caches().spatial_index != nullptr);
    for (std::uint64_t ms : {2000, 4500, 9000}) {
        idle_for(ms);
        tick();
        EXPECT_FALSE(prep().warm_running) << ms;
    }
    EXPECT_EQ(prep().warm_passes_started, 1u);
}

// A 120,000-face model is warmed fully once after 4 s of idleness, not again until it
// changes; after an edit and new input it is warmed again.
TEST_F(IdlePreparationTest, LargeModelIsWarmedFullyOnceUntilItChanges) {
    add_grid(root(), 347);                                     // 120,409 faces
    root().reserve_more(0, root().half_edges().size(), 0, 0);  // not short: no growth pass
    ASSERT_FALSE(halfedge_capacity_short(root()));
    idle_for(3999);
    tick();
    EXPECT_FALSE(prep().warm_running);
    idle_for(4000);
    tick();
    ASSERT_TRUE(prep().warm_running);
    EXPECT_FALSE(prep().warm_partial);
    EXPECT_FALSE(prep().warm_grow);
    finish_warm_tables();
    EXPECT_TRUE(warm_table_current(prep(), root(), true));
    EXPECT_TRUE(root().caches().face_rings != nullptr);
    for (std::uint64_t ms : {5000, 8000, 60000}) {
        idle_for(ms);
        tick();
        EXPECT_FALSE(prep().warm_running);
    }
    EXPECT_EQ(prep().warm_passes_started, 1u);
    // An edit and new input: warmed again after 4 s.
    root().add_vertex({-1, -1, 0});
    EXPECT_FALSE(warm_table_current(prep(), root(), true));
    perf_trace().last_input_tick = tick_;
    idle_for(4000);
    tick();
    ASSERT_TRUE(prep().warm_running);
    finish_warm_tables();
    EXPECT_EQ(prep().warm_passes_started, 2u);
}

// An edit while the pass runs seals its snapshot: nothing is adopted, and the idle memo
// waits for new input.
TEST_F(IdlePreparationTest, EditDuringPassDropsItsResult) {
    add_grid(root(), 347);
    root().reserve_more(0, root().half_edges().size(), 0, 0);
    idle_for(4000);
    tick();
    ASSERT_TRUE(prep().warm_running);
    root().vertices().write(0).z = 0.5f;
    finish_warm_tables();
    EXPECT_FALSE(warm_table_current(prep(), root(), false));
    EXPECT_TRUE(prep().idle_memo);
    idle_for(9000);
    tick();
    EXPECT_FALSE(prep().warm_running);  // no input since: not repeated
    perf_trace().last_input_tick = tick_;
    idle_for(4000);
    tick();
    EXPECT_TRUE(prep().warm_running);
    finish_warm_tables();
    EXPECT_TRUE(warm_table_current(prep(), root(), true));
}

// An edit made by input while the pass runs (a key erasing a face) is input the pass did not
// see: the dropped pass does not hold back the warming of the changed model.
TEST_F(IdlePreparationTest, AnEditTypedDuringAPassIsWarmedInItsTurn) {
    add_grid(root(), 347);
    root().reserve_more(0, root().half_edges().size(), 0, 0);
    idle_for(4000);
    tick();
    ASSERT_TRUE(prep().warm_running);
    perf_trace().last_input_tick = tick_;  // the key, while the pass runs
    root().vertices().write(0).z = 0.5f;
    finish_warm_tables();
    EXPECT_FALSE(warm_table_current(prep(), root(), false));
    idle_for(3999);
    tick();
    EXPECT_FALSE(prep().warm_running);
    idle_for(4000);
    tick();
    ASSERT_TRUE(prep().warm_running);
    EXPECT_FALSE(prep().warm_partial);
    finish_warm_tables();
    EXPECT_TRUE(warm_table_current(prep(), root(), true));
    EXPECT_EQ(prep().warm_passes_started, 2u);
}

// Requests skip the 1-second rule and are consumed once past the checks; a pending index
// rebuild warms the active mesh's index and rebuilds inference with it.
TEST_F(IdlePreparationTest, RequestsStartAPartialPassAtOnceAndAreConsumed) {
    add_grid(root(), 250);
    root().reserve_more(0, root().half_edges().size(), 0, 0);
    inference_index_pending = true;
    backend_.post_message(0, gui::WM_MOUSEMOVE, 0, 0);
    idle_for(0);
    start_idle_cache_warming(0);
    EXPECT_FALSE(prep().warm_running);     // waiting input still postpones
    EXPECT_TRUE(inference_index_pending);  // not consumed
    backend_.pump();
    start_idle_cache_warming(0);
    ASSERT_TRUE(prep().warm_running);
    EXPECT_FALSE(inference_index_pending);
    EXPECT_TRUE(prep().warm_partial);
    EXPECT_FALSE(prep().warm_idle);
    finish_warm_tables();
    EXPECT_TRUE(warm_table_current(prep(), root(), false));

    // Make Group's request on a selected group of 60,000 faces.
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    add_grid(g->mesh, 245);
    state_.node_selection = {g};
    state_.edit.idle_work_requested = true;
    start_idle_cache_warming(0);
    ASSERT_TRUE(prep().warm_running);
    EXPECT_EQ(prep().warm_mesh, &g->mesh);
    EXPECT_FALSE(state_.edit.idle_work_requested);
    finish_warm_tables();
    EXPECT_TRUE(warm_table_current(prep(), g->mesh, false));
    // A second request finds a current entry: nothing starts, the request is gone.
    state_.edit.idle_work_requested = true;
    start_idle_cache_warming(0);
    EXPECT_FALSE(prep().warm_running);
    EXPECT_FALSE(state_.edit.idle_work_requested);
}

// 40,000 selected faces start no reserve; 60,000 of a 200,000-face mesh start one with
// d = (half-edges / (2 faces)) x e x 1.01 + 64, and its spare is adopted; a ready spare
// starts no second job.
TEST_F(IdlePreparationTest, LargeSelectionReservesTheGroupSpare) {
    add_grid(root(), 448);  // 200,704 faces
    root().reserve_more(0, root().half_edges().size(), 0, 0);
    const std::uint64_t faces = root().faces().size();
    // The full warming pass goes first; the reserve waits for it.
    prep().warm_table[0] = {&root(), root().serial(), open_block_epoch(), true};
    for (std::uint32_t f = 0; f < 40000; ++f) state_.selected_faces.push_back(f);
    idle_for(1500);
    start_group_spare_reserve(0);
    EXPECT_FALSE(prep().reserve_running);
    for (std::uint32_t f = 40000; f < 60000; ++f) state_.selected_faces.push_back(f);
    idle_for(999);
    start_group_spare_reserve(0);
    EXPECT_FALSE(prep().reserve_running);
    idle_for(1000);
    start_group_spare_reserve(0);
    ASSERT_TRUE(prep().reserve_running);
    const auto d = static_cast<std::uint64_t>((static_cast<double>(root().half_edges().size()) /
                                               (2.0 * static_cast<double>(faces))) *
                                              60000 * 1.01) +
                   64;
    EXPECT_EQ(prep().reserve_d, d);
    EXPECT_EQ(prep().reserve_e, 60000u);
    finish_group_spare();
    EXPECT_FALSE(prep().reserve_running);
    EXPECT_GE(prep().group_spare.half_edges().capacity(), 2 * d);
    EXPECT_GE(prep().group_spare.faces().capacity(), 60000u);
    EXPECT_EQ(prep().group_spare.faces().size(), 0u);
    start_group_spare_reserve(0);
    EXPECT_FALSE(prep().reserve_running);
    EXPECT_EQ(prep().reserves_started, 1u);
}

// A spare reserved for one mesh is not adopted when another mesh is active by the time it
// arrives.
TEST_F(IdlePreparationTest, SpareForAnotherMeshIsFreed) {
    start_reserve_for_root();
    EXPECT_FALSE(prep().warm_running);
    ASSERT_TRUE(prep().reserve_running);
    SceneNode* g = state_.document.create_group(state_.document.root(), "G");
    state_.open_node = g;
    finish_group_spare();
    EXPECT_EQ(prep().group_spare.faces().capacity(), 0u);
    state_.open_node = nullptr;
}

// Make Group lends the reserved spare to the new group: its storage is taken, so the next
// idle moment reserves again.
TEST_F(IdlePreparationTest, MakeGroupTakesTheReservedSpare) {
    add_grid(root(), 10);
    prep().group_spare.reserve_more(5000, 10000, 5000, 2500);
    const std::uint64_t reserved = prep().group_spare.half_edges().capacity();
    ASSERT_GE(reserved, 10000u);
    for (std::uint32_t f = 0; f < 100; ++f) state_.selected_faces.push_back(f);
    do_make_group();
    ASSERT_EQ(state_.document.root()->children.size(), 1u);
    const Mesh& group = state_.document.root()->children[0]->mesh;
    EXPECT_EQ(group.faces().size(), 100u);
    EXPECT_GE(group.half_edges().capacity(), reserved);
    EXPECT_LT(prep().group_spare.half_edges().capacity(), reserved);
    EXPECT_TRUE(state_.edit.idle_work_requested);
}

// New starts a model the spare was not sized for: the spare goes with its reserved memory,
// whether it was waiting or still being reserved for the old model.
TEST_F(IdlePreparationTest, NewDropsTheSpareAndItsReservedMemory) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a reserve running" : "a spare waiting");
        reset_idle_preparation_for_testing();
        if (running) {
            start_reserve_for_root();
            ASSERT_TRUE(prep().reserve_running);
        } else {
            prep().group_spare.reserve_more(5000, 10000, 5000, 2500);
            ASSERT_GE(prep().group_spare.half_edges().capacity(), 10000u);
        }
        do_new_document();
        finish_group_spare();
        const Mesh& spare = prep().group_spare;
        EXPECT_EQ(spare.vertices().capacity(), 0u);
        EXPECT_EQ(spare.half_edges().capacity(), 0u);
        EXPECT_EQ(spare.edges().capacity(), 0u);
        EXPECT_EQ(spare.faces().capacity(), 0u);
        EXPECT_FALSE(prep().reserve_memo.valid);
    }
}

// Closing the window while both jobs run: they stop at a safe point, nothing is adopted,
// and nothing runs afterwards.
TEST_F(IdlePreparationTest, ClosingStopsRunningJobs) {
    add_grid(root(), 347);
    idle_for(1500);
    start_idle_cache_warming(0);
    ASSERT_TRUE(prep().warm_running);
    shell_.table_workers_stop.store(1);
    finish_warm_tables();
    finish_group_spare();
    EXPECT_FALSE(prep().warm_running);
    EXPECT_FALSE(warm_table_current(prep(), root(), false));
    shell_.workers.cancel_and_join_all();
    EXPECT_EQ(shell_.workers.running(), 0u);
}

}  // namespace
}  // namespace zelkor
