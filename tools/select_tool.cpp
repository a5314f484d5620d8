// Select tool: pick order vertex, edge, face; surfaces join or leave whole.
#include "tools/select_tool.h"

#include <algorithm>
#include <unordered_set>

#include "core/geometry/polygon2d.h"
#include "core/edit/close_run.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// The pair is tested before the single keys, because the Ctrl test alone would also match Ctrl
// with Shift and turn a remove into an add.
SelectMode select_mode(bool ctrl, bool shift) {
    if (ctrl && shift) return kSelectRemove;
    if (ctrl) return kSelectAdd;
    if (shift) return kSelectToggle;
    return kSelectReplace;
}

bool toggle_id(std::vector<std::uint32_t>& list, std::uint32_t id, SelectMode mode) {
    const auto it = std::find(list.begin(), list.end(), id);
    const bool present = it != list.end();
    // Removing an absent id also ends here, with the list unchanged. Toggling 7 in {4, 7} leaves
    // {4} and returns false; toggling 9 there gives {4, 7, 9} and returns true.
    if (mode == kSelectRemove || (mode == kSelectToggle && present)) {
        if (present) list.erase(it);
        return false;
    }
    if (!present) list.push_back(id);
    return true;
}

std::string count_selected_text(std::uint64_t count, const std::string& singular,
                                const std::string& plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural) + " selected.";
}

void SelectTool::clear() {
    primary_face = -1;
    faces.clear();
    edges.clear();
    vertices.clear();
}

void SelectTool::set_faces(std::vector<std::uint32_t> face_list) {
    faces = std::move(face_list);
    primary_face = faces.empty() ? -1 : std::int32_t(faces.front());
    edges.clear();
    vertices.clear();
}

void SelectTool::set_selection(std::vector<std::uint32_t> face_list,
                               std::vector<std::uint32_t> edge_list) {
    // set_faces empties the edges, so the new ones must go in after it.
    set_faces(std::move(face_list));
    edges = std::move(edge_list);
}

void SelectTool::replace_faces(std::vector<std::uint32_t> face_list) {
    faces = std::move(face_list);
    edges.clear();
    vertices.clear();
    primary_face = -1;
}

void SelectTool::on_click(ToolContext& context, const Vec3& point) {
    if (context.mesh == nullptr) return;
    Mesh& mesh = *context.mesh;
    const float r = context.pick_radius;
    const SelectMode mode = select_mode(context.ctrl, context.shift);
    // toggle_id does not empty a list for replace. A plain click clears all three lists first and
    // then adds, so the picked id ends up alone.
    const SelectMode list_mode = mode == kSelectReplace ? kSelectAdd : mode;
    // The vertex is asked for before the edge because a point near a corner is also close to the
    // edges meeting there, and they would take the click.
    const std::uint32_t vertex = mesh.nearest_vertex(point, 0.6f * r, context.cut_away());
    if (vertex != kNoId) {
        if (mode == kSelectReplace) clear();
        toggle_id(vertices, vertex, list_mode);
        return;
    }
    std::uint32_t edge = mesh.find_edge_at(point, 0.5f * r, context.cut_away());
    // A soft edge under a hovered face gives way to the smooth surface it lies in.
    if (edge != kNoId && edge < mesh.edges().size() && mesh.edges()[edge].soft &&
        context.has_hover && context.hover_face != -1) {
        // Dropping the id sends the click on to the face test below. With no face hovered, the
        // soft edge keeps the click.
        edge = kNoId;
    }
    if (edge != kNoId) {
        if (mode == kSelectReplace) clear();
        toggle_id(edges, edge, list_mode);
        return;
    }
    const std::int32_t f = context.face_at(mesh, point);
    // A click that meets nothing drops the selection, but with a modifier held it leaves the lists
    // alone.
    if (f < 0) {
        if (mode == kSelectReplace) clear();
        return;
    }
    click_surface(context, std::uint32_t(f), mode);
}

void SelectTool::click_surface(ToolContext& context, std::uint32_t f, SelectMode mode) {
    const std::vector<std::uint32_t> surface = context.mesh->surface_faces(f, false, 0.999f);
    if (mode == kSelectReplace) {
        clear();
        // The clicked face goes in first, so primary_face equals faces.front(), as it does after
        // set_faces.
        faces.push_back(f);
        for (std::uint32_t g : surface) {
            if (g != f) faces.push_back(g);
        }
        primary_face = std::int32_t(f);
        return;
    }
    if (surface.size() >= 2) {
        // One set beside each list keeps a whole smooth surface linear to add or remove.
        if (mode == kSelectToggle) {
            // The clicked face alone decides for the whole surface. With surface {3, 4, 5} and
            // only 4 selected, a toggle on 3 adds 3 and 5, while a toggle on 4 takes 4 out.
            mode = std::find(faces.begin(), faces.end(), f) == faces.end() ? kSelectAdd
                                                                         : kSelectRemove;
        }
        if (mode == kSelectRemove) {
            std::unordered_set<std::uint32_t> pending(surface.begin(), surface.end());
            std::vector<std::uint32_t> kept;
            kept.reserve(faces.size());
            for (std::uint32_t g : faces) {
                // erase returns 1 just the first time an id is met, so one occurrence goes, as in
                // toggle_id, and the remaining faces keep their order.
                if (pending.erase(g) == 0) kept.push_back(g);
            }
            faces = std::move(kept);
        } else {
            std::unordered_set<std::uint32_t> present(faces.begin(), faces.end());
            for (std::uint32_t g : surface) {
                if (present.insert(g).second) faces.push_back(g);
            }
        }
    } else {
        toggle_id(faces, f, mode);
    }
    // After a modified click the oldest face left in the list is primary, not the clicked one:
    // adding 3 to {8} keeps 8.
    primary_face = faces.empty() ? -1 : std::int32_t(faces.front());
}

std::string SelectTool::prompt() const {
    if (!vertices.empty()) return count_selected_text(vertices.size(), "point", "points");
    // Faces left without a primary, as replace_faces leaves them, get the general help instead of
    // a count. In a mixed selection points are reported before edges, and edges before faces.
    if (edges.empty() && (primary_face == -1 || faces.empty())) {
        return "Click or drag to select objects. Shift = Add/Subtract. Ctrl = Add. Shift + Ctrl "
               "= Subtract.";
    }
    if (edges.empty()) return count_selected_text(faces.size(), "face", "faces");
    return count_selected_text(edges.size(), "edge", "edges");
}

bool polygon_contains(const std::vector<Vec2>& polygon, Vec2 q) {
    return polygon.size() >= 3 && point_in_polygon(polygon, q);
}

bool lasso_side_meets_box(Vec2 a, Vec2 b, float x0, float y0, float x1, float y1) {
    const auto in_box = [&](Vec2 p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
    if (in_box(a) || in_box(b)) return true;
    // The corner test below treats the side as an endless line, so a side whose own box misses the
    // target must be turned away first.
    const bool overlaps = std::min(a.x, b.x) <= x1 && std::max(a.x, b.x) >= x0 &&
                          std::min(a.y, b.y) <= y1 && std::max(a.y, b.y) >= y0;
    if (!overlaps) return false;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    bool left = false;
    bool right = false;
    for (const Vec2& c : corners) {
        // The sign tells which side of the line a corner is on; zero counts for neither. For the
        // box 0..2 by 0..2 and a side from (-1, 1) to (3, 1), corner (0, 0) gives -4 and (0, 2)
        // gives 4, so the side crosses.
        const float side = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        left = left || side > 0.0f;
        right = right || side < 0.0f;
    }
    return left && right;
}

bool lasso_box_test(bool crossing, const std::vector<Vec2>& lasso, float x0, float y0, float x1,
                    float y1) {
    if (lasso.size() < 3) return false;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    bool contact = false;
    // The first point is paired with the last, which closes the lasso.
    for (std::size_t i = 0; i < lasso.size() && !contact; ++i)
        contact = lasso_side_meets_box(lasso[i == 0 ? lasso.size() - 1 : i - 1], lasso[i], x0, y0,
                                       x1, y1);
    int inside = 0;
    for (const Vec2& c : corners) inside += polygon_contains(lasso, c) ? 1 : 0;
    // Four corners inside are not enough for window mode, since a notch in a concave lasso can
    // still cut into the box between them.
    return crossing ? (contact || inside > 0) : (inside == 4 && !contact);
}

}  // namespace zelkor
