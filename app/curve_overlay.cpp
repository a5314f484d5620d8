/*
 * Walks the visible meshes and flattens their living curves into one shared list of world-space
 * line segments, plus the centres of open arcs. Each refresh empties both lists, refills them,
 * then raises the change counter and marks the scene dirty. Callers reach the lists through the
 * single shared overlay.
 */
#include "app/curve_overlay.h"

#include <cmath>

#include "app/app_state.h"
#include "core/document/document.h"
#include "core/mesh/curve_measure.h"

namespace zelkor {

namespace {
// Arc centres this far from the origin or farther are numerical noise of nearly straight arcs.
constexpr float kFarCentre = 1e4f;
}  // namespace

CurveOverlay& curve_overlay() {
    static CurveOverlay overlay;
    return overlay;
}

void refresh_curve_overlay(AppState& s) {
    CurveOverlay& o = curve_overlay();
    o.segments.clear();
    o.arc_centres.clear();
    const SceneNode* context = s.open_node ? s.open_node : s.document.root();
    std::vector<VisibleMesh> meshes;
    s.document.collect_visible_meshes(meshes);
    for (const VisibleMesh& vm : meshes) {
        // With no group open the context is the root, so the root's own curves are the ones left
        // out.
        if (!vm.mesh || vm.node == context) continue;
        for (const Curve& c : vm.mesh->curves()) {
            if (!c.alive || c.points.size() < 2) continue;
            const std::size_t n = c.points.size();
            // Each segment stores both ends, so 4 points give 6 entries, and a closed curve adds 2
            // more.
            for (std::size_t i = 0; i + 1 < n; ++i) {
                o.segments.push_back(vm.world.transform_point(c.points[i]));
                o.segments.push_back(vm.world.transform_point(c.points[i + 1]));
            }
            if (c.closed) {
                o.segments.push_back(vm.world.transform_point(c.points[n - 1]));
                o.segments.push_back(vm.world.transform_point(c.points[0]));
            } else if (c.arc && n > 2) {
                const auto centre = circle_through_points(vm.world.transform_point(c.points[0]),
                                                          vm.world.transform_point(c.points[n / 2]),
                                                          vm.world.transform_point(c.points[n - 1]));
                // Points in a line may yield no centre, so it is tested before use.
                if (centre && std::sqrt(dot(*centre, *centre)) < kFarCentre) o.arc_centres.push_back(*centre);
            }
        }
    }
    ++o.changes;
    // The viewport's uploaded scene holds the same curves: it is rebuilt too.
    s.scene_dirty = true;
}

void refresh_curve_overlay() { refresh_curve_overlay(app()); }

}  // namespace zelkor
