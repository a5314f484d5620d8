// The Components panel's thumbnails: the lookup queues one request per definition with
// faces (not for a pending, failed or queued one), a batch renders the whole queue on a
// joinable worker and posts one result each, the window files them (or the failed keys)
// and a raised generation drops results made for the old size.
#include "app/actions/component_thumbnails.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/services/ui_scale.h"
#include "shell_fixture.h"
#include "support/box_mesh.h"

namespace zelkor {
namespace {

class ComponentThumbnails : public testing::ShellTest {
  protected:
    ComponentThumbnails() { reset_thumbnail_state_for_testing(); }
    ~ComponentThumbnails() override {
        shell_.workers.cancel_and_join_all();
        backend_.pump();
        reset_thumbnail_state_for_testing();
    }
    ComponentDefinition& add(const char* id, bool with_faces) {
        ComponentDefinition d;
        d.id = id;
        d.name = id;
        if (with_faces) test::add_box(d.mesh, {0, 0, 0}, {1, 2, 3});
        return *state_.document.add_definition(std::move(d));
    }
    // Waits until every batch has posted its results, then delivers them.
    void deliver() {
        for (int i = 0; i < 6000 && shell_.workers.running() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(shell_.workers.running(), 0u);
        backend_.pump();
    }
    ThumbnailState& t() { return thumbnail_state(); }
};

TEST_F(ComponentThumbnails, TwoQueuedDefinitionsGiveTwoAdoptedPictures) {
    const gui::WindowId window = create_main_window();
    ASSERT_NE(state_.main_window, 0u);
    backend_.pump();
    const ComponentDefinition& a = add("box-a", true);
    const ComponentDefinition& b = add("box-b", true);
    const ComponentDefinition& empty = add("empty", false);
    EXPECT_EQ(definition_thumbnail(a, 32), nullptr);
    EXPECT_EQ(definition_thumbnail(b, 32), nullptr);
    EXPECT_EQ(definition_thumbnail(a, 32), nullptr);  // already queued
    EXPECT_EQ(definition_thumbnail(empty, 32), nullptr);
    ASSERT_EQ(t().queue.size(), 2u);
    start_thumbnail_jobs();
    EXPECT_TRUE(t().queue.empty());
    EXPECT_EQ(t().pending.size(), 2u);
    EXPECT_EQ(t().batches_started, 1u);
    EXPECT_EQ(definition_thumbnail(a, 32), nullptr);  // pending: not queued again
    EXPECT_TRUE(t().queue.empty());
    deliver();
    EXPECT_TRUE(t().pending.empty());
    const ThumbnailImage* pa = definition_thumbnail(a, 32);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->width, 32);
    EXPECT_EQ(pa->pixels.size(), 32u * 32u * 4u);
    EXPECT_NE(definition_thumbnail(b, 32), nullptr);
    EXPECT_TRUE(t().queue.empty());
    (void)window;
}

TEST_F(ComponentThumbnails, EmptyQueueOrNoWindowStartsNothing) {
    start_thumbnail_jobs();
    EXPECT_EQ(t().batches_started, 0u);
    const ComponentDefinition& a = add("box-a", true);
    definition_thumbnail(a, 32);
    start_thumbnail_jobs();  // no main window yet
    EXPECT_EQ(t().batches_started, 0u);
    EXPECT_EQ(t().queue.size(), 1u);
    EXPECT_EQ(shell_.workers.running(), 0u);
}

TEST_F(ComponentThumbnails, RaisedGenerationDropsResultsOfTheOldSize) {
    create_main_window();
    backend_.pump();
    const ComponentDefinition& a = add("box-a", true);
    const ComponentDefinition& b = add("box-b", true);
    definition_thumbnail(a, 32);
    definition_thumbnail(b, 32);
    start_thumbnail_jobs();
    // The UI scale changes while the batch runs.
    ::setenv("ZELKOR_UI_SCALE", "1.5", 1);
    reset_ui_scale_for_testing();
    apply_window_dpi(backend_, 0, 96);
    ::unsetenv("ZELKOR_UI_SCALE");
    deliver();
    EXPECT_TRUE(t().pictures.empty());
    EXPECT_TRUE(t().pending.empty());
    // Asked again at the new size, they are made again.
    EXPECT_EQ(definition_thumbnail(a, 48), nullptr);
    EXPECT_EQ(t().queue.size(), 1u);
}

TEST_F(ComponentThumbnails, ResultsAreFiledOnlyForTheCurrentGeneration) {
    create_main_window();
    t().pending = {"a", "b", "stale"};
    struct Case {
        const char* key;
        bool ok;
        bool current;
        bool pictured;
        bool failed;
        bool still_pending;
    };
    for (const Case& c :
         {Case{"a", true, true, true, false, false}, Case{"b", false, true, false, true, false},
          Case{"stale", true, false, false, false, true}}) {
        auto r = std::make_unique<ThumbnailResult>();
        r->key = c.key;
        r->ok = c.ok;
        r->generation = c.current ? t().generation : t().generation + 1;
        if (c.ok) r->image = {2, 2, std::vector<std::uint8_t>(16, 0x80)};
        EXPECT_EQ(adopt_thumbnail_result(std::move(r)), c.current) << c.key;  // filed: the tray repaints
        EXPECT_EQ(t().pictures.count(c.key) != 0, c.pictured) << c.key;
        EXPECT_EQ(t().failed.count(c.key) != 0, c.failed) << c.key;
        EXPECT_EQ(t().pending.count(c.key) != 0, c.still_pending) << c.key;
    }
    // A failed key is not asked for again.
    ComponentDefinition& b = add("b", true);
    EXPECT_EQ(definition_thumbnail(b, 32), nullptr);
    EXPECT_TRUE(t().queue.empty());
    EXPECT_FALSE(adopt_thumbnail_result(nullptr));  // nothing to free, nothing changes
}

// Closing the window stops a batch between requests; what it posted is freed, nothing
// leaks (AddressSanitizer) and nothing runs on.
TEST_F(ComponentThumbnails, ClosingStopsABatchBetweenRequests) {
    create_main_window();
    backend_.pump();
    for (int i = 0; i < 40; ++i) {
        const std::string id = "box-" + std::to_string(i);
        definition_thumbnail(add(id.c_str(), true), 64);
    }
    start_thumbnail_jobs();
    shell_.workers.cancel_and_join_all();
    EXPECT_EQ(shell_.workers.running(), 0u);
    backend_.pump();
    EXPECT_LE(t().pictures.size(), 40u);
}

}  // namespace
}  // namespace zelkor
