/*
 * Splits one scale of mixed loose geometry into separate commands on the active mesh: first the
 * scale, then the face reversal of a mirroring scale, then the curve transform. Empty lists run no
 * command, and the inference cache is rebuilt last so that it is built from the final geometry.
 */
#include "app/actions/scale_geometry.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "core/commands/curve_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

void scale_selected_geometry(AppState& s, std::vector<std::uint32_t> vertices,
                             std::vector<std::uint32_t> faces, std::vector<std::uint64_t> curves,
                             Vec3 factors, Vec3 anchor, bool mirrored, bool geometry_present) {
    Mesh& mesh = active_mesh(s);
    if (vertices.empty()) {
        if (!faces.empty())
            run_command(s, std::make_unique<ScaleFacesCommand>(&mesh, faces, anchor, factors));
    } else {
        // Faces sharing an edge both list its vertices, so the set is sorted and made unique:
        // rings 0 1 2 3 and 1 4 5 2 become 0 1 2 3 4 5. Sorting comes first because unique drops
        // only adjacent equals.
        std::vector<std::uint32_t> set = std::move(vertices);
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f : faces) {
            if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(f, ring);
            set.insert(set.end(), ring.begin(), ring.end());
        }
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        run_command(s,
                    std::make_unique<ScaleVerticesCommand>(&mesh, std::move(set), anchor, factors));
    }
    // The last use of the face list, so it may be moved from here; the scale above had to leave it
    // intact.
    if (mirrored && !faces.empty())
        run_command(s, std::make_unique<ReverseFaceSubsetCommand>(&mesh, std::move(faces)));
    if (!curves.empty()) {
        // Read right to left, this leaves the anchor fixed: with anchor 2 and factor 3, x = 4 goes
        // to 2, 6, then 8.
        const Mat4 m =
            Mat4::translation(anchor) * Mat4::scale(factors) * Mat4::translation(-anchor);
        run_command(s,
                    std::make_unique<TransformCurvesCommand>(&mesh, std::move(curves), m, "Scale"));
    }
    if (geometry_present) rebuild_inference_with_index(s.inference, mesh);
}

}  // namespace zelkor
