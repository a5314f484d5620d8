#include "app/selection/curve_snap_data.h"

#include "app/app_state.h"
#include "app/view/view_frame.h"
#include "core/document/document.h"
#include "core/spatial/spatial_index.h"

namespace zelkor {

void refresh_curve_snap_data(AppState& s) {
    const Mesh* edit_mesh = s.open_node ? &s.document.node_mesh(s.open_node) : s.root_mesh;
    std::vector<VisibleMesh> meshes;
    s.document.collect_visible_meshes(meshes, s.root_mesh);
    const ContextFrame frame = edit_context_frame(s);
    std::vector<CurveSegment> segments;
    std::vector<Vec3> centres;
    for (const VisibleMesh& item : meshes) {
        // Instances of the definition being edited share its mesh and go with it.
        if (!item.mesh || item.mesh == edit_mesh) continue;
        const Mat4 place = frame.is_identity ? item.world : frame.inverse * item.world;
        for (const Curve& curve : item.mesh->curves()) {
            if (!curve.alive || curve.bound || curve.points.size() < 2) continue;
            const std::vector<Vec3>& p = curve.points;
            Vec3 centre;
            if (curve.arc && !curve.closed && p.size() > 2 && three_point_circle_center(p, centre))
                centres.push_back(place.transform_point(centre));
            for (std::size_t i = 1; i < p.size(); ++i)
                segments.push_back({place.transform_point(p[i - 1]), place.transform_point(p[i])});
            if (curve.closed) segments.push_back({place.transform_point(p.back()), place.transform_point(p.front())});
        }
    }
    s.curve_segments = std::move(segments);
    s.inference.scene_centres = std::move(centres);
    // The engine's segment list is derived from the state's; it is taken once per generation.
    s.inference.scene_segments.clear();
    s.inference.scene_segments.reserve(s.curve_segments.size());
    for (const CurveSegment& c : s.curve_segments) s.inference.scene_segments.push_back({c.a, c.b});
    ++s.curve_snap_generation;
    // The viewport's uploaded scene draws the same curves: it is rebuilt too.
    s.scene_dirty = true;
}

void refresh_curve_snap_data() { refresh_curve_snap_data(app()); }

}  // namespace zelkor
