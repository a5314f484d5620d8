// Tool switching: activate_tool with the remembered settings it hands each new tool, the
// Opening tool's start for doors and windows, and the tool's own prompt.
#include "app/actions/tool_switching.h"

#include "app/actions/face_drag_starts.h"
#include "app/actions/tamix_mirror.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/actions/definition_actions.h"
#include "app/actions/scale_grip_state.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/actions/tool_values.h"
#include "app/selection/edit_selection.h"
#include "app/selection/window_selection.h"
#include "app/services/typed_value_state.h"
#include "app/view/view_frame.h"
#include "app/actions/tool_factory.h"
#include "app/view/view_camera.h"
#include "app/services/window_input_state.h"
#include "tools/annotation_tools.h"
#include "tools/arc_tools.h"
#include "tools/array_tool.h"
#include "tools/cut_tools.h"
#include "tools/face_tools.h"
#include "tools/follow_me_path.h"
#include "tools/follow_me_tool.h"
#include "tools/mirror_tool.h"
#include "tools/move_tool.h"
#include "tools/opening_tools.h"
#include "tools/rectangle_tools.h"
#include "tools/ring_tools.h"
#include "tools/rotate_tool.h"
#include "tools/select_tool.h"
#include "tools/wall_tool.h"
#include "core/foundation/decimal.h"

namespace zelkor {

namespace {

// Starts with no hooks set, so each use tests its pointer first; constinit guarantees this state
// before any dynamic initialisation runs.
constinit ToolSwitchHooks g_hooks{};

// The typed texts and the kinds that keep theirs across a switch; the arc-like tools share
// one text.
struct KeptBuffer {
    TypedBuffer buffer;
    // Unused places hold -1, which matches no tool because activate_tool replaces negative kinds
    // before the table is searched.
    ToolKind kinds[5];
};
constexpr KeptBuffer kKeptBuffers[] = {
    {TypedBuffer::PushPull, {kToolPushPull, -1, -1, -1, -1}},
    {TypedBuffer::Offset, {kToolOffset, -1, -1, -1, -1}},
    {TypedBuffer::Move, {kToolMove, -1, -1, -1, -1}},
    {TypedBuffer::Line, {kToolLine, -1, -1, -1, -1}},
    {TypedBuffer::Wall, {kToolWall, -1, -1, -1, -1}},
    {TypedBuffer::Tape, {kToolTape, -1, -1, -1, -1}},
    {TypedBuffer::Section, {kToolSectionPlane, -1, -1, -1, -1}},
    {TypedBuffer::Rotate, {kToolRotate, -1, -1, -1, -1}},
    {TypedBuffer::Scale, {kToolScale, -1, -1, -1, -1}},
    {TypedBuffer::Array, {kToolArray, -1, -1, -1, -1}},
    {TypedBuffer::Circle, {kToolCircle, -1, -1, -1, -1}},
    {TypedBuffer::Polygon, {kToolPolygon, -1, -1, -1, -1}},
    {TypedBuffer::Rectangle, {kToolRectangle, -1, -1, -1, -1}},
    {TypedBuffer::Arc, {kToolPie, kToolCenterArc, kToolTwoPointArc, kToolRotatedRectangle, kToolThreePointArc}},
    {TypedBuffer::Opening, {kToolOpening, -1, -1, -1, -1}},
};

// Searches all five places, including the -1 fillers, so the order of the kinds in a row does not
// matter.
bool keeps(const KeptBuffer& k, ToolKind kind) {
    return std::find(std::begin(k.kinds), std::end(k.kinds), kind) != std::end(k.kinds);
}

// Going from Pie to Center Arc keeps the shared arc text, while going from Line to Move clears the
// Line text. Activating the same tool again keeps its own text. The field-of-view and soften texts
// are not in the table; activate_tool clears those itself.
void clear_other_buffers(ToolKind kind) {
    AppState& s = app();
    for (const KeptBuffer& k : kKeptBuffers) {
        if (keeps(k, kind)) continue;
        typed_buffer(k.buffer).clear();
        // The width waiting for its second value belongs to the rectangle text, so the two are
        // dropped together.
        if (k.buffer == TypedBuffer::Rectangle) s.typing.pending_width = 0.0f;
    }
    // The grips start every tool without modifiers, grip or hovered grip.
    ScaleGripDrag& grips = scale_grip_drag();
    grips.about_centre = 0;
    grips.uniform_toggle = 0;
    grips.grip = -1;
    grips.hovered_grip = -1;
}

// Any number other than 1 or 2 gives the Z axis, where the cursor measures' unit_axis would give a
// zero vector.
Vec3 axis_vector(int axis) {
    return axis == 1 ? Vec3{1.0f, 0.0f, 0.0f} : axis == 2 ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
}

// Step 1 to 4: what the previous tool, the view or a session left running ends.
void end_previous_state(AppState& s) {
    // Runs before anything of the new tool is set up, while the old tool object still exists. It
    // drops the inference lock, so a caller that needs the locked axis must read it first.
    WindowInputState& in = input_state();
    if (in.walk_mode) {
        // The orbit target is taken from the walking eye before the camera is updated from the
        // orbit, so that the update works from where the walk ended.
        orbit_target_from_eye();
        in.walk_mode = false;
        update_camera_from_orbit();
        s.scene_dirty = true;
    }
    s.tool_context.clear_event_fields();
    s.tool_context.ghost_preview = false;
    release_inference_lock();
    s.inference.anchor.reset();
    // Forgets the faces and distances of the last push and offset, with -1 standing for no face,
    // so nothing from before the switch can be repeated on them.
    LastToolCommit& c = s.typing.last_commit;
    c.push_face = -1;
    c.push_distance = 0.0f;
    c.repeat_ready = false;
    c.offset_face = -1;
    c.offset_distance = 0.0f;
    cancel_tool_drags();
    if (g_hooks.end_input) g_hooks.end_input();
    s.nav_mode = NavMode::None;
}

// Keeps the last used line-like and shape-like kinds apart; any other tool leaves both as they
// were.
void remember_group_tool(AppState& s, ToolKind kind) {
    switch (kind) {
        case kToolLine: case kToolPie: case kToolCenterArc: case kToolTwoPointArc: case kToolThreePointArc:
        case kToolFreehand: s.last_line_tool = kind; break;
        case kToolRectangle: case kToolCircle: case kToolPolygon: case kToolRotatedRectangle:
            s.last_shape_tool = kind;
            break;
        default: break;
    }
}

// The Follow Me path: the selected edges chained over the root mesh, else the selected
// curves' segments with the selected edges, else the primary face's outline.
bool follow_me_path(AppState& s, std::vector<Vec3>& path, bool& closed) {
    // A failed chain here is not final: the same edges are tried again below, together with the
    // curves.
    if (!s.selected_edges.empty() && follow_me_path_from_edges(*s.root_mesh, s.selected_edges, path, closed))
        return true;
    const Mesh& mesh = s.open_node ? s.open_node->mesh : *s.root_mesh;
    std::vector<std::pair<Vec3, Vec3>> segments;
    auto at = [](const Mesh& m, std::uint32_t v) {
        const Vertex& p = m.vertices()[v];
        return Vec3{p.x, p.y, p.z};
    };
    for (std::uint64_t id : s.selected_curve_ids) {
        // The curve id is used as an index, so it is checked against the current count before the
        // curve is read.
        if (id >= mesh.curves().size()) continue;
        const Curve& c = mesh.curves()[static_cast<std::size_t>(id)];
        if (!c.alive || c.points.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < c.points.size(); ++i) segments.emplace_back(c.points[i], c.points[i + 1]);
        // The points do not repeat the first one at the end, so a closed curve of 4 points gives 3
        // segments above and this one back to the start. With 2 points it would only retrace the
        // single segment.
        if (c.closed && c.points.size() > 2) segments.emplace_back(c.points.back(), c.points.front());
    }
    for (std::uint32_t e : s.selected_edges) {
        std::uint32_t a = 0, b = 0;
        // The bounds test must stand first: the later tests index the edge, and a or b is usable
        // only when edge_endpoints succeeds.
        if (e >= mesh.edges().size() || !mesh.edges()[e].alive || !mesh.edge_endpoints(e, a, b)) continue;
        segments.emplace_back(at(mesh, a), at(mesh, b));
    }
    // Segments that do not chain into one path fall through to the face outline.
    if (!segments.empty() && chain_path_segments(segments, path, closed)) return true;
    const Mesh& root = *s.root_mesh;
    if (s.primary_face >= 0 && static_cast<std::size_t>(s.primary_face) < root.faces().size() &&
        root.faces()[static_cast<std::size_t>(s.primary_face)].alive) {
        const std::vector<std::uint32_t> corners = root.face_vertices(static_cast<std::uint32_t>(s.primary_face));
        if (corners.size() > 2) {
            // The attempts above received the same vector, so it is emptied before the corners go
            // in.
            path.clear();
            for (std::uint32_t v : corners) path.push_back(at(root, v));
            closed = true;
            return true;
        }
    }
    return false;
}

// What a copy or an array of the Move, Rotate or Array tool made becomes the whole
// selection, as every command leaves what it made selected (so the next Delete takes the
// copies, never the originals): its nodes, curves and faces with the edges of those faces
// that a click can take, so that a Delete leaves no edge of a copy behind.
void select_what_a_tool_made(const std::vector<SceneNode*>& nodes,
                             const std::vector<std::uint32_t>& faces,
                             const std::vector<std::uint64_t>& curves) {
    // Works on the active mesh, to which the face and curve numbers must belong. The edges are
    // derived from the faces here, so the caller passes none.
    AppState& s = app();
    const Mesh& mesh = active_mesh(s);
    EditSelection made;
    made.nodes = nodes;
    made.faces = faces;
    made.curves = curves;
    made.edges = mesh.edges_of_faces(faces, true);
    // Edges that are not shown are removed, since the user could not have picked them by a click.
    std::erase_if(made.edges, [&](std::uint32_t e) { return !mesh.is_edge_shown(e); });
    select_after_edit(s, std::move(made));
}

// Step 10 to 12: the new tool with what the window remembers for its kind.
std::unique_ptr<Tool> make_configured_tool(AppState& s, ToolKind kind, ToolKind previous, int locked_axis) {
    // Makes the tool and then fills it from the selection, the typed values and the view. The
    // casts are unchecked and depend on make_tool pairing each kind with the class used here.
    // activate_tool must have filled the tool context before this, since the Mirror case reads its
    // mesh.
    std::unique_ptr<Tool> tool = make_tool(kind);
    TypedValueState& ty = s.typing;
    switch (kind) {
        case kToolSelect: {
            auto* t = static_cast<SelectTool*>(tool.get());
            // The full face selection wins; the primary face alone is used when that list is
            // empty.
            if (!s.selected_faces.empty())
                t->set_faces(s.selected_faces);
            else if (s.primary_face != -1)
                t->set_faces({static_cast<std::uint32_t>(s.primary_face)});
            break;
        }
        case kToolRectangle:
            if (ty.rectangle_size_armed)
                static_cast<RectangleTool*>(tool.get())->arm_size(ty.rectangle_width, ty.rectangle_height);
            break;
        case kToolPushPull: {
            auto* t = static_cast<PushPullTool*>(tool.get());
            // Push/Pull starts without a face even when one is selected; only a remembered
            // distance is carried over.
            t->face = -1;
            if (ty.push_distance_set) t->distance = ty.push_distance;
            break;
        }
        case kToolMove: {
            auto* t = static_cast<MoveTool*>(tool.get());
            if (!s.selected_vertices.empty()) t->set_vertices(s.selected_vertices);
            t->set_faces(target_faces());
            t->set_edges(s.selected_edges);
            t->select = select_what_a_tool_made;
            break;
        }
        case kToolRotate: {
            auto* t = static_cast<RotateTool*>(tool.get());
            if (!s.selected_vertices.empty()) t->sel_vertices = s.selected_vertices;
            t->sel_faces = target_faces();
            // The lock itself was released before this call, so the axis arrives as a number.
            // Anything outside 1 to 3 leaves the rotation unlocked about Z.
            t->axis_locked = locked_axis >= 1 && locked_axis <= 3;
            t->axis = axis_vector(t->axis_locked ? locked_axis : 3);
            t->select = select_what_a_tool_made;
            break;
        }
        case kToolOffset:
            if (ty.offset_distance_set) static_cast<OffsetTool*>(tool.get())->distance = ty.offset_distance;
            break;
        case kToolArray: {
            auto* t = static_cast<ArrayTool*>(tool.get());
            t->select = select_what_a_tool_made;
            // A remembered count of 0 or less becomes 1.
            t->copies = std::max(ty.array_copies, 1);
            if (s.primary_face != -1) t->face = s.primary_face;
            // Coming straight from placing a component, the array takes that component's
            // definition by name; from any other tool it does not.
            if (previous == kToolPlaceComponent)
                if (const ComponentDefinition* d = current_definition(s)) t->set_definition(d->name);
            break;
        }
        case kToolPlaceComponent: static_cast<PlaceComponentTool*>(tool.get())->place_kind = s.edit.place_kind; break;
        case kToolCircle: static_cast<RingTool*>(tool.get())->sides = s.shape_segments; break;
        // The typed count is held in range: 2 becomes 3 and 300 becomes 256.
        case kToolPolygon: static_cast<RingTool*>(tool.get())->sides = std::clamp(ty.polygon_sides, 3, 256); break;
        case kToolOpening: {
            auto* t = static_cast<OpeningTool*>(tool.get());
            // A new use of the tool types its opening from the width again.
            ty.opening_field = 0;
            // Any kind other than 0 counts as 1. The kind is set before its defaults are applied,
            // and the remembered settings are given last so that they are not overwritten by those
            // defaults.
            t->opening_kind = ty.opening_kind != 0 ? 1 : 0;
            t->apply_kind_defaults();
            give_opening_settings(*t, ty);
            break;
        }
        case kToolPie: static_cast<CentreArcBase*>(tool.get())->segment_count = s.arc_segments; break;
        case kToolCenterArc:
            // A count of 2 or less becomes 3, while 12 stays 12. The Pie case above takes the
            // count as it stands.
            static_cast<CentreArcBase*>(tool.get())->segment_count = s.arc_segments > 2 ? s.arc_segments : 3;
            break;
        case kToolTwoPointArc: case kToolThreePointArc:
            static_cast<EndPointArcBase*>(tool.get())->segment_count = s.arc_segments > 2 ? s.arc_segments : 3;
            break;
        case kToolText:
            // Both fields are reset together, so the Text tool starts with nothing typed and
            // nothing suggested.
            ty.text.clear();
            ty.text_suggested = false;
            break;
        case kToolFollowMe: {
            std::vector<Vec3> path;
            bool closed = false;
            // Without a usable path the tool still starts, just with no path set.
            if (follow_me_path(s, path, closed)) static_cast<FollowMeTool*>(tool.get())->set_path(std::move(path), closed);
            break;
        }
        case kToolMirror: {
            auto* t = static_cast<MirrorTool*>(tool.get());
            const WindowInputState& in = input_state();
            if (s.primary_face != -1) t->face = s.primary_face;
            if (!s.selected_vertices.empty()) t->set_vertices(s.selected_vertices);
            t->axis_lock = locked_axis;
            // The mode comes from three window switches, so they must be set before the tool is
            // activated.
            t->mode = MirrorTool::mode_from_switches(in.mirror_tamix, in.mirror_face_plane, in.mirror_axis_offset);
            if (t->mode == MirrorTool::MirrorSelection || t->mode == MirrorTool::ObjectMirror) {
                MirrorSelectionSet& held = t->selection_state.selection;
                for (SceneNode* node : s.node_selection) {
                    // The node open for editing is left out, as it is the container being worked
                    // in.
                    if (node != s.open_node) held.nodes.push_back(node);
                }
                held.faces = target_faces();
                held.curves = s.selected_curve_ids;
            }
            if (t->mode == MirrorTool::MirrorSelection) {
                // The question must be in place before activate is called on the selection state,
                // so that it is already there for anything activate starts.
                t->selection_state.ask_erase_source = confirm_erase_mirror_source;
                t->selection_state.activate(&s.document, s.tool_context.mesh);
            }
            break;
        }
        case kToolSplitEdge: static_cast<SplitEdgeTool*>(tool.get())->last_edge = -1; break;
        case kToolWall: {
            auto* t = static_cast<WallTool*>(tool.get());
            // Zero or negative remembered sizes leave the tool's own defaults in force.
            if (s.wall_thickness > 0.0f) t->thickness = s.wall_thickness;
            if (s.wall_height > 0.0f) t->height = s.wall_height;
            t->curved = s.wall_curved;
            const std::int32_t style = input_state().wall_style;
            // The sign is tested before the cast, because a negative index would turn into a huge
            // unsigned number. An index outside the list sets no style.
            if (style >= 0 && static_cast<std::size_t>(style) < s.wall_styles.size())
                t->set_style(s.wall_styles[static_cast<std::size_t>(style)], &s.materials);
            break;
        }
        case kToolDimensionRun: {
            auto* t = static_cast<DimRayTool*>(tool.get());
            // The view direction is taken once, at activation; this code does not follow later
            // camera moves.
            t->options.view_dir = normalize(s.view_camera.target - s.view_camera.eye);
            t->options.offset = 1.0f;
            t->options.extension_gap = 0.05f;
            t->options.extension_overshoot = 0.15f;
            t->options.min_gap = 0.005f;
            t->options.overall_offset = 0.6f;
            t->options.overall = true;
            break;
        }
        case kToolSlice:
            static_cast<SliceTool*>(tool.get())->view_dir = s.view_camera.target - s.view_camera.eye;
            break;
        default: break;
    }
    return tool;
}

// Set back to 0 each time a tool is activated, before the prompt is written.
std::int32_t g_hint_state = 0;

}  // namespace

// Ends the old state, sets the kind and the context, then builds the new tool and refreshes the
// inference for its mesh. The order matters: the locked axis is read before its release, and the
// context is filled before the tool is configured. Assigning the new object destroys the old tool,
// so pointers into it must not be used afterwards. Activating the current kind again also makes a
// fresh object.
void activate_tool(ToolKind kind) {
    AppState& s = app();
    // A number outside the table falls back to Rectangle instead of failing.
    if (kind < 0 || kind >= kToolKindCount) kind = kToolRectangle;
    const ToolKind previous = s.active_tool_kind;
    const bool had_tool = s.active_tool != nullptr;
    // The axis a held lock names, read before the lock is released: Rotate and Mirror keep it.
    const int locked_axis = s.inference.locked_axis();
    end_previous_state(s);
    remember_group_tool(s, kind);
    clear_other_buffers(kind);
    WindowInputState& in = input_state();
    // The mirror switches last only while Mirror stays active; activating Mirror again from itself
    // keeps them and so keeps its mode.
    if (had_tool && previous == kToolMirror && kind != kToolMirror) {
        in.mirror_face_plane = false;
        in.mirror_axis_offset = false;
        in.mirror_tamix = false;
    }
    // These two texts survive only when the same tool is activated again.
    if (!had_tool || kind != previous) {
        typed_buffer(TypedBuffer::FieldOfView).clear();
        typed_buffer(TypedBuffer::Soften).clear();
    }
    s.active_tool_kind = kind;
    ToolContext& c = s.tool_context;
    // Inside an open node the tool works on that node's mesh, otherwise on the root mesh.
    c.mesh = s.open_node ? &s.open_node->mesh : s.root_mesh;
    c.frame = edit_context_frame(s);
    c.inference = &s.inference;
    c.history = &s.history;
    c.document = &s.document;
    c.material = s.current_material_index;
    s.active_tool = make_configured_tool(s, kind, previous, locked_axis);
    // The tail, for every kind.
    if (s.active_tool) s.active_tool->unit = s.document.length_unit;
    in.copy_toggle = 0;
    // The cast needs no null test because make_tool has a case for Rectangle.
    if (kind == kToolRectangle) static_cast<RectangleTool*>(s.active_tool.get())->separator = list_separator_char();
    if (c.mesh) rebuild_inference_with_index(s.inference, *c.mesh);
    g_hint_state = 0;
    // The old snap belongs to the previous tool and perhaps another mesh, so it is dropped before
    // the new tool could use it as its cursor point.
    s.hover_snap = SnapResult{};
    in.hover_snap_valid = false;
    // An installed hook replaces the plain prompt entirely.
    if (g_hooks.write_prompt)
        g_hooks.write_prompt(kind);
    else
        show_active_tool_prompt();
    // Must stay last: a refusal calls activate_tool again for Select, which replaces the tool just
    // made. That inner call is not for Mirror, so it goes no deeper. Activating Mirror while it is
    // already active does not ask again.
    if (kind == kToolMirror && (!had_tool || previous != kToolMirror)) refuse_mirror_without_selection();
}

// Lets the active Move, Rotate or Array tool select its own results through the shared context;
// for any other tool it does nothing.
void select_copies_made(AppState& s) {
    if (!s.active_tool) return;
    if (s.active_tool_kind == kToolMove)
        static_cast<MoveTool&>(*s.active_tool).select_result(s.tool_context);
    else if (s.active_tool_kind == kToolRotate)
        static_cast<RotateTool&>(*s.active_tool).select_result(s.tool_context);
    else if (s.active_tool_kind == kToolArray)
        static_cast<ArrayTool&>(*s.active_tool).select_result(s.tool_context);
}

// Sizes are reset only when the kind changes, so asking for the same kind again keeps what the
// user set. Changing to a window gives 1.2 wide, 1.4 high and a sill at 0.9; changing to a door
// gives 0.9 by 2.1 with the sill at 0.
void start_opening_tool(std::int32_t kind) {
    TypedValueState& ty = app().typing;
    const std::int32_t k = kind != 0 ? 1 : 0;
    if (k != ty.opening_kind) {
        ty.opening_kind = k;
        ty.opening_width = k ? 1.2f : 0.9f;
        ty.opening_height = k ? 1.4f : 2.1f;
        ty.opening_sill = k ? 0.9f : 0.0f;
        // A window's joinery is glazed and has a sill; a door's has leaves and none.
        ty.opening.joinery.glazed = ty.opening.joinery.sill = k != 0;
    }
    // Comes after the values are stored, because activation copies them into the new tool.
    activate_tool(kToolOpening);
}

// A tool's own prompt wins; an empty one, or no tool at all, gives the general sentence with the
// tool's display name.
void show_active_tool_prompt() {
    AppState& s = app();
    const std::string own = s.active_tool ? s.active_tool->prompt() : std::string();
    s.status_text = !own.empty() ? own
                                 : std::string("Click in the model to use ") + tool_display_name(s.active_tool_kind) +
                                       ". Drag with the middle button to orbit.";
}

// Rewrites the status only while Follow Me is active, and has no general sentence to fall back on:
// an empty prompt leaves the line empty.
void show_follow_me_prompt() {
    AppState& s = app();
    if (s.active_tool_kind != kToolFollowMe) return;
    s.status_text = s.active_tool ? s.active_tool->prompt() : std::string();
}

std::int32_t tool_hint_state() { return g_hint_state; }

void set_tool_hint_state(std::int32_t hint_state) { g_hint_state = hint_state; }

void reset_tool_hint_state() { g_hint_state = 0; }

// Replaces the whole set at once, so a hook left empty in the argument is switched off, and an
// empty prompt hook brings back the plain prompt.
void set_tool_switch_hooks(const ToolSwitchHooks& hooks) { g_hooks = hooks; }

}  // namespace zelkor
