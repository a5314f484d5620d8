// The window benchmarks' large model: the 1000 x 1000 quad grid as the root mesh and 10,000
// boxed groups on a 100 x 100 raster 10 m apart (1,000,000 + 60,000 faces), in a 1280 x 720
// viewport.
#pragma once
#include "app/app_state.h"
#include "bench/grid_fixture.h"
#include "tests/support/box_mesh.h"

namespace zelkor::bench {

// (The single checking run builds the middle 100 x 100 quads and 10 x 10 groups of it.)
inline void fill_grouped_grid(AppState& state) {
    *state.root_mesh = island_quad_grid_or_middle(1000, 1000, 100);
    const int raster = scene_size(100, 10);
    const float shift = static_cast<float>((100 - raster) / 2) * 10.0f;
    for (int i = 0; i < raster * raster; ++i) {
        SceneNode* g = state.document.create_group(state.document.root(), "G");
        test::add_box(g->mesh, Vec3{0, 0, 0}, Vec3{0.5f, 0.5f, 0.5f});
        g->transform = Mat4::translation({shift + static_cast<float>(i % raster) * 10.0f,
                                          shift + static_cast<float>(i / raster) * 10.0f, 1});
    }
    state.view_width = 1280;
    state.view_height = 720;
}

}  // namespace zelkor::bench
