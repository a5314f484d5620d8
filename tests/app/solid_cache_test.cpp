// The Entity Info solid cache: hits, staleness after edits, least recently used
// eviction, and the background analysis of large meshes.
#include "app/chrome/solid_cache.h"

#include <gtest/gtest.h>

#include "support/box_mesh.h"

using namespace zelkor;

namespace {

// SIZE stretches the box along x only and the other two sides stay 1, so the volume equals SIZE:
// box_mesh(2) holds 2.
Mesh box_mesh(float size) {
    Mesh m;
    zelkor::test::add_box(m, {0, 0, 0}, {size, 1, 1});
    return m;
}

// Stands in for the thread launcher: it counts the request, parks the worker's body in HELD and
// reports success without running it, so the test decides when the work happens. Both arguments
// are captured by reference and must outlive the returned starter.
SolidWorkerStarter counting(int& starts, std::function<void()>& held) {
    return [&starts, &held](std::function<void()> body) {
        ++starts;
        held = std::move(body);
        return true;
    };
}

}  // namespace

TEST(SolidCache, SmallMeshesAreAnsweredAtOnceAndThenFromTheCache) {
    SolidInfoCache cache;
    SolidAnalysisJob job;
    int starts = 0;
    std::function<void()> held;
    Mesh m = box_mesh(2);
    const auto first = cached_solid_info(cache, job, m, counting(starts, held));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is_solid);
    EXPECT_NEAR(first->volume, 2.0f, 1e-5f);
    const auto again = cached_solid_info(cache, job, m, counting(starts, held));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->stamp, first->stamp);  // the same entry
    // A hit also refreshes last_use, the order that eviction goes by.
    EXPECT_GT(again->last_use, first->last_use);
    EXPECT_EQ(starts, 0);

    // An edit makes the entry stale: the box opened up is no solid.
    ASSERT_TRUE(m.erase_face(0));
    const auto after = cached_solid_info(cache, job, m, counting(starts, held));
    ASSERT_TRUE(after);
    EXPECT_NE(after->stamp, first->stamp);
    EXPECT_FALSE(after->is_solid);
    EXPECT_EQ(after->volume, 0.0f);

    // A mesh without faces still gets an answer, one that says not solid; an empty result would
    // mean the analysis is pending.
    Mesh empty;
    const auto none = cached_solid_info(cache, job, empty, counting(starts, held));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->is_solid);
}

TEST(SolidCache, TheLeastRecentlyUsedOfFourGoes) {
    SolidInfoCache cache;
    SolidAnalysisJob job;
    int starts = 0;
    std::function<void()> held;
    std::vector<Mesh> meshes;
    for (int i = 0; i < 5; ++i) meshes.push_back(box_mesh(1.0f + i));
    std::uint32_t stamps[5];
    for (int i = 0; i < 4; ++i) stamps[i] = cached_solid_info(cache, job, meshes[i], counting(starts, held))->stamp;
    // Touch the first so that the second is the oldest.
    EXPECT_EQ(cached_solid_info(cache, job, meshes[0], counting(starts, held))->stamp, stamps[0]);
    // After the touch the order from oldest is 1, 2, 3, 0, so the fifth mesh pushes out meshes[1].
    stamps[4] = cached_solid_info(cache, job, meshes[4], counting(starts, held))->stamp;
    // The survivors are looked up before meshes[1], because that lookup misses and evicts in turn:
    // asked first, it would push out meshes[2] and fail the check on it.
    EXPECT_EQ(cached_solid_info(cache, job, meshes[0], counting(starts, held))->stamp, stamps[0]);
    EXPECT_EQ(cached_solid_info(cache, job, meshes[2], counting(starts, held))->stamp, stamps[2]);
    EXPECT_NE(cached_solid_info(cache, job, meshes[1], counting(starts, held))->stamp, stamps[1]);
}

TEST(SolidCache, LargeMeshesWaitForTheWorkerAndStartItOnce) {
    SolidInfoCache cache;
    SolidAnalysisJob job;
    int starts = 0;
    std::function<void()> held;
    Mesh big;
    for (int i = 0; i < 834; ++i)
        zelkor::test::add_box(big, {2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1});  // 5004 faces, 834 m³
    ASSERT_GT(big.count_alive_faces(), kBackgroundSolidFaces);
    EXPECT_FALSE(cached_solid_info(cache, job, big, counting(starts, held)));
    // The job is already busy, so this call returns empty again without a second start.
    EXPECT_FALSE(cached_solid_info(cache, job, big, counting(starts, held)));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(job.busy);
    // The result message before the worker finished does nothing.
    finish_solid_analysis(cache, job);
    EXPECT_TRUE(job.busy);
    // Run here on the test's own thread; the result reaches the cache only through the
    // finish_solid_analysis call that follows.
    held();  // the worker's body
    finish_solid_analysis(cache, job);
    EXPECT_FALSE(job.busy);
    EXPECT_EQ(job.snapshot.get(), nullptr);
    const auto info = cached_solid_info(cache, job, big, counting(starts, held));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->is_solid);
    // The unit boxes stand 1 apart, so 834 separate closed shells count together as one solid.
    EXPECT_NEAR(info->volume, 834.0f, 0.01f);
    EXPECT_EQ(starts, 1);
}

TEST(SolidCache, AWorkerThatCannotStartLeavesNoJobBehind) {
    SolidInfoCache cache;
    SolidAnalysisJob job;
    Mesh big;
    for (int i = 0; i < 700; ++i) zelkor::test::add_box(big, {2.0f * i, 0, 0}, {2.0f * i + 1, 1, 1});
    // 700 boxes make 4200 faces, enough for the background path; the starter's false must clear
    // both the busy flag and the snapshot.
    EXPECT_FALSE(cached_solid_info(cache, job, big, [](std::function<void()>) { return false; }));
    EXPECT_FALSE(job.busy);
    EXPECT_EQ(job.snapshot.get(), nullptr);
}
