// Finding or adding a vertex: the answer of a scan in id order (lowest alive id within the
// tolerance), also on meshes large enough for the look-up index and across edits between
// look-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// The plain scan the look-up must agree with (kNoId: a vertex is to be added).
std::uint32_t scan(const Mesh& m, Vec3 p, float tolerance) {
    for (std::uint32_t v = 0; v < m.vertices().size(); ++v) {
        const Vertex& rec = m.vertices()[v];
        if (rec.alive && length(rec.position() - p) <= tolerance) return v;
    }
    return kNoId;
}

// Looks p up and checks the answer against the scan made just before.
void expect_scan_answer(Mesh& m, Vec3 p, float tolerance) {
    const std::uint32_t want = scan(m, p, tolerance);
    const std::uint64_t before = m.vertices().size();
    const std::uint32_t got = m.find_or_add_vertex(p, tolerance);
    if (want == kNoId) {
        ASSERT_EQ(got, before) << "a new vertex at " << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(m.vertices()[got].position(), p);
    } else {
        ASSERT_EQ(got, want);
        ASSERT_EQ(m.vertices().size(), before);
    }
}

TEST(FindOrAddVertex, SmallMeshCases) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec3 point;
        float tolerance;
        std::uint32_t want;  // kNoId: a new vertex
    };
    // Vertices: 0 at the origin (dead), 1 at the origin, 2 at (1, 0, 0), 3 at (1, 0, 0).
    const std::vector<Case> cases = {
        {"exact position, tolerance 0: the lowest alive", {0, 0, 0}, 0.0f, 1},
        {"a dead vertex is passed over", {0, 0, 0}, 1e-4f, 1},
        {"within the tolerance", {1, 0, 5e-5f}, 1e-4f, 2},
        {"just outside", {1, 0, 2e-4f}, 1e-4f, kNoId},
        {"tolerance 0 off the point", {1, 0, 1e-6f}, 0.0f, kNoId},
        {"tolerance not a number", {0, 0, 0}, kNaN, kNoId},
        {"negative tolerance", {0, 0, 0}, -1.0f, kNoId},
        {"infinite tolerance: the first alive", {7, 7, 7}, std::numeric_limits<float>::infinity(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        m.add_vertex({0, 0, 0});
        m.vertices().write(0).alive = 0;
        m.add_vertex({0, 0, 0});
        m.add_vertex({1, 0, 0});
        m.add_vertex({1, 0, 0});
        const std::uint32_t got = m.find_or_add_vertex(c.point, c.tolerance);
        EXPECT_EQ(got, c.want == kNoId ? 4u : c.want);
        EXPECT_EQ(m.vertices().size(), c.want == kNoId ? 5u : 4u);
    }
}

// A 100 x 100 grid of vertices 0.01 apart with repeats, so that ties are common.
Mesh grid_cloud() {
    Mesh m;
    for (int rep = 0; rep < 2; ++rep) {
        for (int i = 0; i < 100; ++i) {
            for (int j = 0; j < 100; ++j) m.add_vertex({0.01f * i, 0.01f * j, 0.5f});
        }
    }
    return m;
}

TEST(FindOrAddVertex, LargeMeshAgreesWithTheScanAcrossEdits) {
    Mesh m = grid_cloud();
    Mesh other = grid_cloud();
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> cell(0, 99);
    std::uniform_real_distribution<float> jitter(-2e-4f, 2e-4f);
    auto near_grid = [&] {
        return Vec3{0.01f * cell(rng) + jitter(rng), 0.01f * cell(rng) + jitter(rng),
                    0.5f + jitter(rng)};
    };
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        const float tolerance = round < 1500 ? 1e-4f : 3e-3f;  // a wider one rebuilds
        ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, near_grid(), tolerance));
        const std::uint32_t v = std::uniform_int_distribution<std::uint32_t>(
            0, static_cast<std::uint32_t>(m.vertices().size() - 1))(rng);
        switch (round % 10) {
            case 1: {  // a vertex moves away from the grid and is looked for there
                const Vec3 away = near_grid() + Vec3{2, 0, 0};
                m.vertices().write(v).set_position(away);
                ASSERT_NO_FATAL_FAILURE(
                    expect_scan_answer(m, away + Vec3{jitter(rng), 0, 0}, tolerance));
                break;
            }
            case 2:  // a vertex moves onto the grid
                m.vertices().write(v).set_position(near_grid());
                break;
            case 3:  // a vertex dies
                m.vertices().write(v).alive = 0;
                break;
            case 5:  // a vertex comes back
                m.vertices().write(v).alive = 1;
                break;
            case 7:  // another mesh is looked up in between
                ASSERT_NO_FATAL_FAILURE(expect_scan_answer(other, near_grid(), tolerance));
                break;
            default:
                break;
        }
        if (round == 600) m = other;  // assigned: every differing block is rewritten
        if (round == 900) {
            m.clear();  // emptied and refilled past its old size
            for (int i = 0; i < 100; ++i) {
                for (int j = 0; j < 120; ++j) m.add_vertex({0.01f * j, 0.01f * i, 0.5f});
            }
        }
    }
}

TEST(FindOrAddVertex, VerticesAddedByTheLookUpAreFoundNext) {
    Mesh m = grid_cloud();
    const std::uint32_t first = m.find_or_add_vertex({5, 5, 5}, 1e-4f);
    EXPECT_EQ(first, 20000u);
    EXPECT_EQ(m.find_or_add_vertex({5, 5, 5.00005f}, 1e-4f), first);
    m.vertices().write(first).alive = 0;
    EXPECT_EQ(m.find_or_add_vertex({5, 5, 5}, 1e-4f), 20001u) << "the dead one is passed over";
    EXPECT_EQ(m.find_or_add_vertex({0.01f, 0, 0.5f}, 1e-4f), 100u) << "the lower of two repeats";
    m.vertices().write(7).set_position({9, 9, 9});
    EXPECT_EQ(m.find_or_add_vertex({9, 9, 9}, 1e-4f), 7u) << "a moved vertex at its new place";
    EXPECT_EQ(m.find_or_add_vertex({0, 0.07f, 0.5f}, 1e-4f), 10007u) << "and not at its old one";
}

// An edit rolled back between two look-ups shortens the vertex array and puts moved vertices
// back; a vertex added after the rollback may reuse an id the look-up saw before.
TEST(FindOrAddVertex, AnEditRolledBackBetweenLookUpsIsSeen) {
    Mesh m = grid_cloud();
    const Vec3 home = m.vertices()[3].position();
    ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, {0.5f, 0.5f, 0.5f}, 1e-4f));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t before = m.vertices().size();
        const Vec3 added{7.0f + static_cast<float>(round), 7, 7};
        MeshEditJournal journal;
        journal.begin(m);
        EXPECT_EQ(m.find_or_add_vertex(added, 1e-4f), before);
        m.vertices().write(3).set_position({8, 8, 8});
        EXPECT_EQ(m.find_or_add_vertex({8, 8, 8}, 1e-4f), 3u);
        journal.rollback(m);
        ASSERT_EQ(m.vertices().size(), before);
        if (round % 2 == 1) m.add_vertex({6, 6, 6});  // takes the id the rolled-back one had
        ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, added, 1e-4f));
        ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, {8, 8, 8}, 1e-4f));
        ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, home, 1e-4f));
        ASSERT_NO_FATAL_FAILURE(expect_scan_answer(m, {6, 6, 6}, 1e-4f));
    }
}

}  // namespace
}  // namespace zelkor
