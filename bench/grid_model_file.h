// The 1,000 x 1,000 quad grid (1,000,000 linked faces; 100 x 100 in the checking run) saved
// once per program as a native model in the scratch folder, over the default materials: the
// file the window's and the console's opens of a large model read.
#pragma once
#include <cstdlib>
#include <string>

#include "bench/grid_fixture.h"
#include "bench/scratch_folder.h"
#include "bench/support/once.h"
#include "core/persist/native_file.h"

namespace zelkor::bench {

inline const std::string& saved_quad_grid_model() {
    static const std::string path = [] {
        const std::uint32_t side = scene_size(1000u, 100u);
        Mesh mesh = island_quad_grid(side, side);
        mesh.link_shared_edges();
        Document doc;
        const std::string p = (scratch_folder() / "grid.zelk").string();
        if (!save_native_model(p, doc, default_material_library(), &mesh)) std::abort();
        return p;
    }();
    return path;
}

}  // namespace zelkor::bench
