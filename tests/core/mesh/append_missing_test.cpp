// Bringing back the slots a restored (shorter) mesh lost: dead records of every
// kind, corner UVs as they were, and a new revision even when nothing is missing.
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

Mesh square_with_uvs() {
    Mesh m;
    const std::uint32_t a = m.add_vertex({0, 0, 0});
    const std::uint32_t b = m.add_vertex({1, 0, 0});
    const std::uint32_t c = m.add_vertex({1, 1, 0});
    const std::uint32_t d = m.add_vertex({0, 1, 0});
    m.add_quad(a, b, c, d);
    for (std::uint32_t h = 0; h < m.half_edges().size(); ++h) m.set_corner_uv(h, 0.5f, 0.25f);
    return m;
}

TEST(AppendMissingElements, RestoresDeadSlotsAndCornerUvs) {
    Mesh live;
    live.add_vertex({0, 0, 0});
    const Mesh source = square_with_uvs();
    ASSERT_GT(source.corner_uvs().size(), 0u);
    const std::uint64_t before = live.revision();

    live.append_missing_elements(source);

    ASSERT_EQ(live.vertices().size(), source.vertices().size());
    ASSERT_EQ(live.faces().size(), source.faces().size());
    EXPECT_EQ(live.vertices()[0].alive, 1);  // what the live mesh held stays alive
    for (std::uint64_t v = 1; v < live.vertices().size(); ++v) EXPECT_EQ(live.vertices()[v].alive, 0);
    for (const Face& f : live.faces()) EXPECT_EQ(f.alive, 0);
    for (const Edge& e : live.edges()) EXPECT_EQ(e.alive, 0);
    ASSERT_EQ(live.corner_uvs().size(), source.corner_uvs().size());
    for (std::uint64_t h = 0; h < live.corner_uvs().size(); ++h) {
        EXPECT_EQ(live.corner_uvs()[h].valid, source.corner_uvs()[h].valid);
        EXPECT_EQ(live.corner_uvs()[h].u, source.corner_uvs()[h].u);
    }
    EXPECT_EQ(live.valid_uv_count(), source.valid_uv_count());
    // The whole UV array carries the newest stamp.
    for (std::uint32_t s : live.corner_uvs().block_stamps())
        EXPECT_EQ(s, live.corner_uvs().array_stamp());
    EXPECT_NE(live.revision(), before);
}

TEST(AppendMissingElements, ALongerMeshOnlyTakesANewRevision) {
    Mesh live = square_with_uvs();
    const Mesh source;  // holds less of everything
    const std::uint64_t vertices = live.vertices().size();
    const std::uint64_t before = live.revision();
    live.append_missing_elements(source);
    EXPECT_EQ(live.vertices().size(), vertices);
    EXPECT_EQ(live.faces()[0].alive, 1);
    EXPECT_NE(live.revision(), before);
}

}  // namespace
}  // namespace zelkor
