#include "app/actions/door_window_placement.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "app/actions/definition_actions.h"
#include "app/actions/interactive_ops.h"
#include "app/actions/placement_queries.h"
#include "app/actions/tag_actions.h"
#include "app/app_state.h"
#include "app/document/run_command.h"
#include "app/document/wide_texts.h"
#include "app/selection/node_names.h"
#include "app/selection/screen_picking.h"
#include "app/services/chrome_input_state.h"
#include "core/commands/history.h"
#include "core/commands/tree_edits.h"
#include "core/document/catalogs.h"
#include "core/document/context_frame.h"
#include "core/foundation/assets.h"
#include "generators/opening_commands.h"
#include "generators/opening_components.h"
#include "tools/opening_tools.h"

namespace zelkor {

namespace {

constexpr float kShiftIntoWall = 0.03f;

std::string shown_name(const ComponentDefinition& d) {
    return d.name.empty() ? d.id : d.name;
}

// The built-in material catalogue, read on first use and kept for the process.
const MaterialLibrary& material_catalogue() {
    static const MaterialLibrary catalogue = [] {
        MaterialLibrary library;
        load_material_catalog(assets_dir(), library);
        return library;
    }();
    return catalogue;
}

// A definition names its material by the material's id; a name given instead is taken too.
int find_material(const MaterialLibrary& library, const std::string& key) {
    const std::vector<Material>& list = library.materials();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == key) return static_cast<int>(i);
    return library.find_by_name(key);
}

// The definition's material for a new instance that wears none: from the window's library,
// else added to it from the built-in catalogue; -1 when neither has it.
std::int32_t instance_material(AppState& s, const std::string& key) {
    if (key.empty()) return -1;
    if (const int found = find_material(s.materials, key); found >= 0) return found;
    const MaterialLibrary& catalogue = material_catalogue();
    const int in_catalogue = find_material(catalogue, key);
    if (in_catalogue < 0) return -1;
    return static_cast<std::int32_t>(
        s.materials.add(*catalogue.get(static_cast<std::uint32_t>(in_catalogue))));
}

// The wall under the click: the point on the face's plane at the face's lowest height plus
// the sill, facing along the face normal. A face without a usable normal is no wall.
WallPlacement wall_frame(const Mesh& mesh, std::int32_t face, Vec3 point, float sill) {
    WallPlacement frame = wall_placement(mesh, face, point, sill);
    if (frame.ok && !(length_squared(frame.normal) > 1e-12f))
        frame = WallPlacement{point, Vec3{0.0f, -1.0f, 0.0f}, false};
    return frame;
}

bool inside(const SceneNode* node, const SceneNode* context) {
    for (const SceneNode* at = node ? node->parent() : nullptr; at; at = at->parent())
        if (at == context) return true;
    return false;
}

// The mesh whose wall a door or window goes into: the edited mesh (no group), or the
// grouped wall under the click when the click found no face of the edited mesh.
struct WallHost {
    Mesh* mesh = nullptr;
    std::int32_t face = -1;
    GroupedWall wall;  // its group null for the edited mesh
};

WallHost wall_host(AppState& s, std::int32_t face, const PlaceClickRay* through) {
    WallHost host;
    host.mesh = &active_mesh(s);
    host.face = face;
    if (face >= 0 || !through ||
        !grouped_wall(through->hit_node, through->hit_mesh, through->hit_face, host.wall))
        return host;
    host.mesh = host.wall.mesh;
    host.face = host.wall.face;
    return host;
}

// A normal of a group's mesh in the edited frame (the inverse transpose of the transform, so
// that a scaled group's walls face the right way).
Vec3 normal_to_frame(const GroupedWall& wall, Vec3 n) {
    const float* m = wall.from_frame.m;
    return normalize(Vec3{m[0] * n.x + m[1] * n.y + m[2] * n.z,
                          m[4] * n.x + m[5] * n.y + m[6] * n.z,
                          m[8] * n.x + m[9] * n.y + m[10] * n.z});
}

// The opening the click's ray passes through before the picked surface: one of the edited
// mesh (in the edited frame), else one of the grouped wall's mesh (in the group's
// coordinates, IN_GROUP set).
bool opening_along(AppState& s, const WallHost& host, const PlaceClickRay& through,
                   WallOpening& out, bool& in_group) {
    in_group = false;
    if (opening_under_ray(active_mesh(s), through.ray, through.hit_distance, out)) return true;
    if (!host.wall.group) return false;
    const Mat4& from = host.wall.from_frame;
    const Vec3 origin = from.transform_point(through.ray.origin);
    const Vec3 direction = from.transform_vector(through.ray.direction);
    float reach = through.hit_distance;
    const float unit = length(through.ray.direction);
    if (std::isfinite(reach) && unit > 1e-9f && length(direction) > 1e-9f) {
        const Vec3 hit =
            from.transform_point(through.ray.origin + through.ray.direction * (reach / unit));
        reach = dot(hit - origin, normalize(direction));
    }
    if (!opening_under_ray(*host.mesh, Ray{origin, direction}, reach, out)) return false;
    in_group = true;
    return true;
}

// What a door or window click places, worked out once for the click and for its ghost.
struct DoorWindowPlan {
    bool window = false;
    float width = 0.9f;
    float height = 2.1f;
    std::string definition_id;  // empty: the kind's default definition
    bool into_opening = false;  // set into an opening already in the wall, no cut
    bool cut_wanted = false;    // an opening is to be cut into MESH's FACE round CENTRE
    bool fits = false;          // that opening lies inside the face
    Mesh* mesh = nullptr;
    std::int32_t face = -1;
    Vec3 centre;
    // The instance's parent and, in its coordinates, the insertion point (before the shift
    // into the wall that a cut or an opening brings) and the facing normal.
    SceneNode* parent = nullptr;
    Vec3 point;
    Vec3 normal;
    Mat4 to_frame;  // the parent's coordinates to the edited frame's
    // The point the instance stands on when the wall is cut (or the opening taken).
    Vec3 shifted() const { return point - normal * kShiftIntoWall; }
};

DoorWindowPlan plan_door_or_window(AppState& s, const ComponentDefinition* definition, Vec3 point,
                                   std::int32_t face, const PlaceClickRay* through) {
    DoorWindowPlan plan;
    plan.window = definition ? definition->category == "windows" : s.edit.place_kind == 1;
    if (definition) plan.definition_id = definition->id;
    const float sill = plan.window ? 0.9f : 0.0f;
    // A wall of a group inside the edited frame is cut in the group's own mesh, in its
    // coordinates, and the door or window becomes a child of that group, so that it goes
    // wherever the group goes.
    const WallHost host = wall_host(s, face, through);
    SceneNode* frame_node = s.open_node ? s.open_node : s.document.root();
    const bool grouped = host.wall.group != nullptr;
    plan.mesh = host.mesh;
    plan.face = host.face;
    plan.parent = grouped ? host.wall.group : frame_node;
    if (grouped) plan.to_frame = host.wall.to_frame;
    // An opening under the click takes the door or window as it is: the wall is not cut
    // again, and a jamb or the room behind seen through the opening is no wall to stand on.
    WallOpening opening;
    bool in_group = false;
    plan.into_opening = through && opening_along(s, host, *through, opening, in_group);
    WallPlacement frame;
    if (plan.into_opening) {
        frame = WallPlacement{opening.bottom_centre, opening.normal, true};
        if (!in_group) {
            plan.parent = frame_node;
            plan.to_frame = Mat4{};
        }
    } else {
        const Vec3 local = grouped ? host.wall.from_frame.transform_point(point) : point;
        frame = wall_frame(*plan.mesh, plan.face, local, sill);
        // Off any wall the door stands at the click, facing -Y in the edited frame.
        if (!frame.ok && grouped) {
            plan.parent = frame_node;
            plan.to_frame = Mat4{};
            frame.point = point;
        }
    }
    plan.point = frame.point;
    plan.normal = frame.normal;
    if (definition) {
        // The definition's own extents, over its alive vertices.
        bool any = false;
        float min_x = 0, max_x = 0, min_z = 0, max_z = 0;
        for (const auto& v : definition->mesh.vertices()) {
            if (!v.alive) continue;
            const Vec3 p = v.position();
            if (!any) {
                min_x = max_x = p.x;
                min_z = max_z = p.z;
                any = true;
                continue;
            }
            min_x = std::fmin(min_x, p.x);
            max_x = std::fmax(max_x, p.x);
            min_z = std::fmin(min_z, p.z);
            max_z = std::fmax(max_z, p.z);
        }
        if (any && max_x - min_x > 0.0f) plan.width = max_x - min_x;
        if (any && max_z - min_z > 0.0f) plan.height = max_z - min_z;
    } else if (plan.window) {
        plan.width = 1.2f;
        plan.height = 1.4f;
    }
    plan.cut_wanted = !plan.into_opening && frame.ok && plan.face >= 0;
    if (plan.cut_wanted) {
        Vec3 up = Vec3{0, 0, 1} - frame.normal * dot(Vec3{0, 0, 1}, frame.normal);
        up = length_squared(up) <= 1e-8f ? Vec3{0, 0, 1} : normalize(up);
        plan.centre = frame.point + up * (plan.height * 0.5f);
        OpeningFrame fit;
        plan.fits = plan.mesh->opening_frame_on_face(static_cast<std::uint32_t>(plan.face),
                                                     plan.centre, plan.width, plan.height, fit);
    }
    return plan;
}

void place_plain_instance(AppState& s, const ComponentDefinition& definition, Vec3 point) {
    ensure_current_tag();
    const std::string id = definition.id;
    auto command = std::make_unique<CreateInstanceCommand>(
        &s.document, s.open_node ? s.open_node : s.document.root(), id, shown_name(definition),
        placement_transform(definition, point), chrome_input().current_tag);
    CreateInstanceCommand* create = command.get();
    if (!run_command(s, std::move(command)) || !create->executed || !create->created) {
        s.status_text = "Place: failed to instance definition";
        return;
    }
    s.status_text = node_display_name(s.document, *create->created) +
                    " placed. Click to place another; Esc or Space ends.";
    mark_document_modified(s);
    s.scene_dirty = true;
}

void place_door_or_window(AppState& s, const ComponentDefinition* definition, Vec3 point,
                          std::int32_t face, const PlaceClickRay* through) {
    const DoorWindowPlan plan = plan_door_or_window(s, definition, point, face, through);
    ensure_current_tag();
    const std::int32_t tag = chrome_input().current_tag;
    CommandGroupScope group(s.history, plan.cut_wanted || plan.into_opening
                                           ? (plan.window ? "Place Window" : "Place Door")
                                           : "Place Component");
    Vec3 at = plan.into_opening ? plan.shifted() : plan.point;
    bool cut = false;
    if (plan.cut_wanted) {
        auto command = std::make_unique<CutOpeningCommand>(
            *plan.mesh, static_cast<std::uint32_t>(plan.face), plan.window ? 3 : 2, plan.width,
            plan.height, plan.centre, 0.0f);
        CutOpeningCommand* opening = command.get();
        cut = run_command(s, std::move(command)) != nullptr && opening->executed();
        // Into the wall, so that the frame sits inside the cut.
        if (cut) at = plan.shifted();
    }
    auto command = std::make_unique<PlaceOpeningCommand>(
        s.document, plan.parent, plan.window ? 1 : 0, plan.width, plan.height, at, plan.normal,
        plan.definition_id, tag);
    PlaceOpeningCommand* place = command.get();
    SceneNode* placed = run_command(s, std::move(command)) ? place->placed() : nullptr;
    if (!placed) {
        s.status_text = "Place: failed to instance definition";
        return;
    }
    if (definition && placed->material < 0)
        placed->material = instance_material(s, definition->default_material);
    s.node_selection = {placed};
    show_place_opening_prompt();
    const char* tail =
        plan.into_opening  ? " placed in the opening. Click another wall to place one more."
        : !plan.cut_wanted ? " placed. Click another wall to place one more."
        : cut              ? " placed in a new opening. Click another wall to place one more."
              : " placed, but its opening does not fit this wall here, so the wall was not cut. "
                "Click another wall to place one more.";
    s.status_text = node_display_name(s.document, *placed) + tail;
    mark_document_modified(s);
    s.scene_dirty = true;
}

}  // namespace

void sync_door_window_kind() {
    AppState& s = app();
    if (const ComponentDefinition* d = current_definition(s)) {
        if (d->category == "windows")
            s.edit.place_kind = 1;
        else if (d->category == "doors")
            s.edit.place_kind = 0;
    }
    if (PlaceComponentTool* tool = active_place_tool(s)) tool->place_kind = s.edit.place_kind;
}

void show_place_opening_prompt() {
    AppState& s = app();
    const ComponentDefinition* d = current_definition(s);
    if (!d) {
        const bool window = s.edit.place_kind == 1;
        s.status_text = std::string("Place: ") + (window ? "Window " : "Door ") +
                        wide_length_text(window ? 1.2f : 0.9f) + " x " +
                        wide_length_text(window ? 1.4f : 2.1f) +
                        ". Click a wall to place it. Press [ or ] for the other kind.";
        return;
    }
    char count[64];
    std::snprintf(count, sizeof count, " (%zu/%zu)",
                  static_cast<std::size_t>(s.edit.place_index) + 1, s.document.definitions.size());
    std::string text = "Place " + shown_name(*d) + count;
    if (s.developer_info && !d->id.empty()) text += " [" + d->id + "]";
    s.status_text = text + ". Click a wall to place it. Press [ or ] for another.";
}

bool do_place_at_click(Vec3 point, std::int32_t face, const PlaceClickRay* through) {
    AppState& s = app();
    const ComponentDefinition* definition = current_definition(s);
    if (is_plain_component(definition)) {
        place_plain_instance(s, *definition, point);
        return true;
    }
    place_door_or_window(s, definition, point, face, through);
    return true;
}

PlaceClickRay place_click_ray(std::int32_t x, std::int32_t y, const ScreenPick& pick) {
    PlaceClickRay out;
    out.ray = screen_ray(x, y);
    const float reach = length(out.ray.direction);
    out.hit_distance = std::numeric_limits<float>::infinity();
    if (pick.hit && reach > 1e-9f)
        out.hit_distance = dot(pick.point - out.ray.origin, out.ray.direction) / reach;
    out.hit_node = pick.hit_node;
    out.hit_mesh = pick.hit_mesh;
    out.hit_face = pick.hit_face;
    return out;
}

bool opening_under_click(const PlaceClickRay& through, WallOpening& out) {
    AppState& s = app();
    const WallHost host = wall_host(s, -1, &through);
    WallOpening found;
    bool in_group = false;
    if (!opening_along(s, host, through, found, in_group)) return false;
    if (!in_group) {
        out = found;
        return true;
    }
    const Mat4& to = host.wall.to_frame;
    const Vec3 up = cross(found.normal, found.along);
    out.bottom_centre = to.transform_point(found.bottom_centre);
    out.normal = normal_to_frame(host.wall, found.normal);
    const Vec3 along = to.transform_vector(found.along);
    out.along = normalize(along);
    out.width = found.width * length(along);
    out.height = found.height * length(to.transform_vector(up));
    return true;
}

bool grouped_wall(const SceneNode* hit_node, Mesh* hit_mesh, std::int32_t hit_face,
                  GroupedWall& out) {
    AppState& s = app();
    const SceneNode* context = s.open_node ? s.open_node : s.document.root();
    if (!hit_node || hit_node->kind != SceneNode::Group || hit_node->locked ||
        hit_mesh != &hit_node->mesh || !inside(hit_node, context))
        return false;
    const ContextFrame outer = ContextFrame::for_node(s.document, s.open_node);
    const ContextFrame inner = ContextFrame::for_node(s.document, hit_node);
    // The pick hands out the document's own node; the placement adds to it.
    out.group = const_cast<SceneNode*>(hit_node);
    out.mesh = hit_mesh;
    out.face = hit_face;
    out.to_frame = outer.inverse * inner.world;
    out.from_frame = inner.inverse * outer.world;
    return true;
}

bool door_window_ghost(Vec3 point, std::int32_t face, const PlaceClickRay& through,
                       ToolPreview& out) {
    AppState& s = app();
    const ComponentDefinition* definition = current_definition(s);
    if (is_plain_component(definition)) return false;
    const DoorWindowPlan plan = plan_door_or_window(s, definition, point, face, &through);
    // The definition the placement instances: the current one, else the kind's default (a
    // slab of the size when the document has none yet).
    const std::string id = !plan.definition_id.empty() ? plan.definition_id
                           : plan.window ? PlaceOpeningCommand::kDefaultWindowId
                                         : PlaceOpeningCommand::kDefaultDoorId;
    Aabb box;
    if (const ComponentDefinition* placed = s.document.find_definition(id)) {
        for (const Vertex& v : placed->mesh.vertices())
            if (v.alive) box.include_point(v.position());
        if (box.is_empty()) box.min = box.max = Vec3{};
    } else {
        box.min = Vec3{};
        box.max = {plan.width, ComponentPlacer::kFallbackDepth, plan.height};
    }
    const bool shifted = plan.into_opening || (plan.cut_wanted && plan.fits);
    const Vec3 at = shifted ? plan.shifted() : plan.point;
    const Mat4 m = plan.to_frame * ComponentPlacer::panel_transform(box.max.x - box.min.x,
                                                                    box.max.y - box.min.y, at,
                                                                    plan.normal);
    Vec3 corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = m.transform_point({(i & 1) ? box.max.x : box.min.x,
                                       (i & 2) ? box.max.y : box.min.y,
                                       (i & 4) ? box.max.z : box.min.z});
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) out.segments.push_back({corner[i], corner[i | bit]});
    out.add_marker(plan.to_frame.transform_point(at), 1);
    return true;
}

namespace {

// The tool context's mesh, inference, frame node and hover, given back however the tool call
// ends; turn_to points them at a grouped wall for the call.
class ToolContextScope {
  public:
    explicit ToolContextScope(ToolContext& context)
        : context_(context),
          mesh_(context.mesh),
          inference_(context.inference),
          frame_node_(context.frame_node),
          has_hover_(context.has_hover),
          hover_face_(context.hover_face) {}
    ~ToolContextScope() {
        context_.mesh = mesh_;
        context_.inference = inference_;
        context_.frame_node = frame_node_;
        context_.has_hover = has_hover_;
        context_.hover_face = hover_face_;
    }
    ToolContextScope(const ToolContextScope&) = delete;
    ToolContextScope& operator=(const ToolContextScope&) = delete;

    void turn_to(const GroupedWall& wall) {
        context_.mesh = wall.mesh;
        // The inference belongs to the edited mesh: the caller rebuilds it after the call.
        context_.inference = nullptr;
        context_.frame_node = wall.group;
        context_.has_hover = true;
        context_.hover_face = wall.face;
    }

  private:
    ToolContext& context_;
    Mesh* mesh_;
    InferenceEngine* inference_;
    SceneNode* frame_node_;
    bool has_hover_;
    std::int32_t hover_face_;
};

bool grouped_wall_of(const ScreenPick& pick, GroupedWall& wall) {
    return pick.face < 0 && pick.hit_face >= 0 &&
           grouped_wall(pick.hit_node, pick.hit_mesh, pick.hit_face, wall);
}

}  // namespace

void opening_tool_click(Tool& tool, ToolContext& context, const ScreenPick& pick, Vec3 point) {
    ToolContextScope scope(context);
    GroupedWall wall;
    if (grouped_wall_of(pick, wall)) {
        scope.turn_to(wall);
        tool.on_click(context, wall.from_frame.transform_point(point));
        return;
    }
    // The joinery stands in the edited frame's coordinates, so it belongs to the edited group.
    context.frame_node = app().open_node;
    tool.on_click(context, point);
}

bool opening_preview_on_grouped_wall(const Tool& tool, ToolContext& context,
                                     const ScreenPick& pick, Vec3 point, ToolPreview& out) {
    GroupedWall wall;
    if (!grouped_wall_of(pick, wall)) return false;
    ToolContextScope scope(context);
    scope.turn_to(wall);
    out = tool.preview(context, wall.from_frame.transform_point(point));
    for (auto& segment : out.segments)
        for (Vec3& p : segment) p = wall.to_frame.transform_point(p);
    for (auto& triangle : out.triangles)
        for (Vec3& p : triangle) p = wall.to_frame.transform_point(p);
    for (PreviewMarker& marker : out.markers) marker.point = wall.to_frame.transform_point(marker.point);
    return true;
}

}  // namespace zelkor
