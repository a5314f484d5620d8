// The wall slab of the thin-wall demonstration.
#include <gtest/gtest.h>

#include <limits>

#include "cli/commands/wall_slab.h"

namespace zelkor {
namespace {

// Builds wall slabs from rows of three sizes and expects either a closed box or a single quad. It
// then checks how far the box reaches and which way the lone quad faces.
TEST(WallSlab, PushedIntoAClosedBoxOrKeptAsOneQuad) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float l, h, t;
        std::uint64_t faces, vertices;
    };
    // Either sign of 0.2 gives the box. A third size of 0, 1e-6 of either sign, infinity or NaN
    // gives the quad, as does a zero first or second size.
    const Row rows[] = {{4, 2.7f, 0.2f, 6, 8},  {4, 2.7f, -0.2f, 6, 8}, {4, 2.7f, 1e-6f, 1, 4},
                        {4, 2.7f, -1e-6f, 1, 4}, {4, 2.7f, 0, 1, 4},     {0, 2.7f, 0.2f, 1, 4},
                        {4, 0, 0.2f, 1, 4},      {4, 2.7f, inf, 1, 4},   {4, 2.7f, nan, 1, 4}};
    for (const Row& row : rows) {
        const Mesh m = make_wall_slab_mesh(row.l, row.h, row.t);
        EXPECT_EQ(m.count_alive_faces(), row.faces) << row.l << " " << row.h << " " << row.t;
        EXPECT_EQ(m.count_alive_vertices(), row.vertices) << row.l << " " << row.h << " " << row.t;
    }
    Mesh slab = make_wall_slab_mesh(4, 2.7f, 0.2f);
    Aabb box;
    ASSERT_TRUE(slab.compute_aabb(box));
    EXPECT_EQ(box.max.x, 4.0f);
    EXPECT_EQ(box.max.z, 2.7f);
    // Only the extent in y is compared, so the check holds on whichever side of y = 0 the slab
    // lies.
    EXPECT_NEAR(box.max.y - box.min.y, 0.2f, 1e-6f);
    const Mesh lone = make_wall_slab_mesh(4, 2.7f, 0);
    EXPECT_NEAR(lone.faces()[0].normal.y, -1.0f, 1e-6f);  // the quad faces -y
}

}  // namespace
}  // namespace zelkor
