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

// The mesh whose wall a door or window goes into, with the transforms between its
// coordinates and the edited frame's: the edited mesh, or the own mesh of an unlocked group
// inside the edited frame whose face the click hit (a component's mesh is its definition's,
// shared by its other instances, so it is never cut from outside).
struct WallHost {
    Mesh* mesh = nullptr;
    std::int32_t face = -1;
    bool grouped = false;
    Mat4 to_frame;    // the host mesh's coordinates to the edited frame's
    Mat4 from_frame;  // the edited frame's to the host mesh's
};

bool inside(const SceneNode* node, const SceneNode* context) {
    for (const SceneNode* at = node ? node->parent() : nullptr; at; at = at->parent())
        if (at == context) return true;
    return false;
}

WallHost wall_host(AppState& s, std::int32_t face, const PlaceClickRay* through) {
    WallHost host;
    host.mesh = &active_mesh(s);
    host.face = face;
    if (face >= 0 || !through || !through->hit_node) return host;
    const SceneNode* node = through->hit_node;
    const SceneNode* context = s.open_node ? s.open_node : s.document.root();
    if (node->kind != SceneNode::Group || node->locked || through->hit_mesh != &node->mesh ||
        !inside(node, context))
        return host;
    const ContextFrame outer = ContextFrame::for_node(s.document, s.open_node);
    const ContextFrame inner = ContextFrame::for_node(s.document, node);
    host.mesh = through->hit_mesh;
    host.face = through->hit_face;
    host.grouped = true;
    host.to_frame = outer.inverse * inner.world;
    host.from_frame = inner.inverse * outer.world;
    return host;
}

// A normal of the host mesh in the edited frame (the inverse transpose of the transform, so
// that a scaled group's walls face the right way).
Vec3 normal_to_frame(const WallHost& host, Vec3 n) {
    const float* m = host.from_frame.m;
    return normalize(Vec3{m[0] * n.x + m[1] * n.y + m[2] * n.z,
                          m[4] * n.x + m[5] * n.y + m[6] * n.z,
                          m[8] * n.x + m[9] * n.y + m[10] * n.z});
}

// The opening the click's ray passes through before the picked surface, in the edited
// frame: one of the edited mesh, else one of the grouped wall's mesh.
bool opening_along(AppState& s, const WallHost& host, const PlaceClickRay& through,
                   WallOpening& out) {
    if (opening_under_ray(active_mesh(s), through.ray, through.hit_distance, out)) return true;
    if (!host.grouped) return false;
    const Vec3 origin = host.from_frame.transform_point(through.ray.origin);
    const Vec3 direction = host.from_frame.transform_vector(through.ray.direction);
    float reach = through.hit_distance;
    const float unit = length(through.ray.direction);
    if (std::isfinite(reach) && unit > 1e-9f && length(direction) > 1e-9f) {
        const Vec3 hit = host.from_frame.transform_point(through.ray.origin +
                                                         through.ray.direction * (reach / unit));
        reach = dot(hit - origin, normalize(direction));
    }
    WallOpening local;
    if (!opening_under_ray(*host.mesh, Ray{origin, direction}, reach, local)) return false;
    const Vec3 up = cross(local.normal, local.along);
    out.bottom_centre = host.to_frame.transform_point(local.bottom_centre);
    out.normal = normal_to_frame(host, local.normal);
    const Vec3 along = host.to_frame.transform_vector(local.along);
    out.along = normalize(along);
    out.width = local.width * length(along);
    out.height = local.height * length(host.to_frame.transform_vector(up));
    return true;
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
    const bool window = definition ? definition->category == "windows" : s.edit.place_kind == 1;
    const float sill = window ? 0.9f : 0.0f;
    // A wall of a group inside the edited frame is cut in the group's own mesh, in its
    // coordinates; the door or window then stands in the edited frame.
    const WallHost host = wall_host(s, face, through);
    Mesh& mesh = *host.mesh;
    face = host.face;
    // An opening under the click takes the door or window as it is: the wall is not cut
    // again, and a jamb or the room behind seen through the opening is no wall to stand on.
    WallOpening opening;
    const bool into_opening = through && opening_along(s, host, *through, opening);
    WallPlacement frame =
        into_opening ? WallPlacement{opening.bottom_centre, opening.normal, true}
                     : wall_frame(mesh, face, host.from_frame.transform_point(point), sill);
    float width = window ? 1.2f : 0.9f;
    float height = window ? 1.4f : 2.1f;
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
        if (any && max_x - min_x > 0.0f) width = max_x - min_x;
        if (any && max_z - min_z > 0.0f) height = max_z - min_z;
    }
    ensure_current_tag();
    const std::int32_t tag = chrome_input().current_tag;
    const bool cut_wanted = !into_opening && frame.ok && face >= 0;
    CommandGroupScope group(s.history, cut_wanted || into_opening ? (window ? "Place Window" : "Place Door")
                                                                  : "Place Component");
    Vec3 at = into_opening ? frame.point - frame.normal * kShiftIntoWall : frame.point;
    bool cut = false;
    if (cut_wanted) {
        Vec3 up = Vec3{0, 0, 1} - frame.normal * dot(Vec3{0, 0, 1}, frame.normal);
        up = length_squared(up) <= 1e-8f ? Vec3{0, 0, 1} : normalize(up);
        const Vec3 centre = at + up * (height * 0.5f);
        auto command = std::make_unique<CutOpeningCommand>(
            mesh, static_cast<std::uint32_t>(face), window ? 3 : 2, width, height, centre, 0.0f);
        CutOpeningCommand* opening = command.get();
        cut = run_command(s, std::move(command)) != nullptr && opening->executed();
        // Into the wall, so that the frame sits inside the cut.
        if (cut) at = at - frame.normal * kShiftIntoWall;
    }
    if (host.grouped && !into_opening) {
        at = host.to_frame.transform_point(at);
        if (frame.ok) frame.normal = normal_to_frame(host, frame.normal);
    }
    auto command = std::make_unique<PlaceOpeningCommand>(
        s.document, s.open_node ? s.open_node : s.document.root(), window ? 1 : 0, width, height,
        at, frame.normal, definition ? definition->id : std::string(), tag);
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
        into_opening  ? " placed in the opening. Click another wall to place one more."
        : !cut_wanted ? " placed. Click another wall to place one more."
        : cut       ? " placed in a new opening. Click another wall to place one more."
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
    return opening_along(s, wall_host(s, -1, &through), through, out);
}

}  // namespace zelkor
