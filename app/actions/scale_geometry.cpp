#include "app/actions/scale_geometry.h"

#include <algorithm>
#include <memory>

#include "app/app_state.h"
#include "app/interactive_ops.h"
#include "app/run_command.h"
#include "core/commands/curve_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/vertex_transform_commands.h"
#include "core/mesh/mesh.h"
#include "tools/inference.h"

namespace zelkor {

void scale_loose_geometry(AppState& s, const ScaleRequest& r) {
    Mesh& mesh = active_mesh(s);
    if (r.vertices.empty()) {
        if (!r.faces.empty())
            run_command(s,
                        std::make_unique<ScaleFacesCommand>(&mesh, r.faces, r.centre, r.factors));
    } else {
        std::vector<std::uint32_t> set = r.vertices;
        std::vector<std::uint32_t> ring;
        for (std::uint32_t f : r.faces) {
            if (f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
            mesh.face_vertices_into(f, ring);
            set.insert(set.end(), ring.begin(), ring.end());
        }
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        run_command(
            s, std::make_unique<ScaleVerticesCommand>(&mesh, std::move(set), r.centre, r.factors));
    }
    if (r.reverse_faces && !r.faces.empty()) {
        std::vector<std::uint32_t> faces = r.faces;
        run_command(s, std::make_unique<ReverseFaceSubsetCommand>(&mesh, std::move(faces)));
    }
    if (!r.curves.empty()) {
        const Mat4 m =
            Mat4::translation(r.centre) * Mat4::scale(r.factors) * Mat4::translation(-r.centre);
        std::vector<std::uint64_t> curves = r.curves;
        run_command(s,
                    std::make_unique<TransformCurvesCommand>(&mesh, std::move(curves), m, "Scale"));
    }
    if (r.refresh_inference) rebuild_inference_with_index(s.inference, mesh);
}

}  // namespace zelkor
