// Push/Pull and Offset on the pending face: the typed distances (Enter), the pending push with
// its five ways (imprint into a solid, cap slide, extrusion, surface slide, shell) and the
// pending offset, and the record that lets a distance typed again replace the last one.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/tool_values.h"
#include "app/app_state.h"
#include "app/selection/inference_refresh.h"
#include "app/input/typing_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "app/document/wide_texts.h"
#include "core/commands/face_transform_commands.h"
#include "core/commands/modelling_commands.h"
#include "core/commands/solid_commands.h"
#include "core/commands/thicken_commands.h"
#include "core/edit/extrusion_depths.h"
#include "core/mesh/mesh.h"
#include "core/solid/imprint_targets.h"
#include "platform/gui/messages.h"
#include "tools/face_tools.h"

namespace zelkor {

namespace {

// Turns a dragged or typed distance into undoable Push/Pull and Offset commands on the active
// mesh. The typed entry points parse their buffer, then commit the drag in progress, undo and redo
// the last commit with the new number, or just keep the value for the tool. The two apply
// functions empty the shared drag record first, then run the command and bring status, selection
// and inference up to date. A commit record, stamped with the history state it produced, lets a
// retyped distance find its face again.
bool valid_face(const Mesh& mesh, std::int32_t f) {
    // The sign test has to come first: -1 is the idle value of a drag's face and would become a
    // huge index once cast. The range test in turn guards the call to face_alive.
    return f >= 0 && static_cast<std::size_t>(f) < mesh.faces().size() &&
           mesh.face_alive(static_cast<std::uint32_t>(f));
}

// The remembered distance and the tool's own become D.
void remember_push_distance(AppState& s, float d) {
    s.typing.push_distance = d;
    s.typing.push_distance_set = true;
    // The cast to PushPullTool holds only while that tool is active; in other cases the typing
    // state alone keeps the value.
    if (s.active_tool_kind == kToolPushPull && s.active_tool)
        static_cast<PushPullTool&>(*s.active_tool).distance = d;
}

void clear_push_selection(AppState& s) {
    clear_element_selection(s);
    s.selected_vertices.clear();
}

}  // namespace

// Runs at whichever return ends apply_pending_push_pull once the record exists, so its branches
// need no bookkeeping of their own. An unchanged stamp means the history did not move, and the
// previous commit then stays on record.
RecordLastPushPull::~RecordLastPushPull() {
    AppState& s = app();
    if (s.history.stamp() == stamp) return;
    LastToolCommit& last = s.typing.last_commit;
    last.push_face = face;
    last.push_distance = distance;
    last.repeat_ready = true;
    last.kind = s.active_tool_kind;
    // Read again here, after the command, while the member of the same name holds the stamp from
    // before it.
    last.stamp = s.history.stamp();
}

// Pushes the drag's face by d along its normal. The ways are tried in order: Alt slide of a
// surface, imprint into a solid, slide or extrusion of one face, and last a shell over several
// faces. The answer is false for a face that is gone, a distance too small to matter, or a shell
// that left the face count as it was.
bool apply_pending_push_pull(float d) {
    AppState& s = app();
    // The face is copied out before the record is emptied. Emptying it up front means that even
    // the early return below leaves no drag running.
    const std::int32_t f = push_pull_drag().face;
    push_pull_drag().active = false;
    push_pull_drag().face = -1;
    push_pull_drag().distance = 0.0f;
    Mesh& mesh = active_mesh(s);
    // Written as a negated "greater than" so that a NaN distance is refused too. A d of -0.00005
    // stops here, while -0.001 goes on.
    if (!valid_face(mesh, f) || !(std::fabs(d) > 1e-4f)) return false;
    const std::uint32_t face = static_cast<std::uint32_t>(f);
    // Must be created before the first run_command, since its destructor compares the history with
    // the stamp taken here.
    const RecordLastPushPull record{f, d, s.history.stamp()};
    const bool ctrl = typing_detail::ctrl_modifier_active();
    const bool alt = key_down_now(gui::VK_MENU);
    const Vec3 normal = mesh.faces()[face].normal;

    std::vector<std::uint32_t> faces = target_faces();
    // A selection counts only when it has at least two faces and the pushed face is among them.
    // Pushing a face outside the selection ignores the selection.
    const bool multi =
        faces.size() >= 2 && std::find(faces.begin(), faces.end(), face) != faces.end();
    bool surface = false;
    if (!multi) {
        // The selection's faces are replaced by the surface around the pushed face; fewer than two
        // faces found means the face is pushed alone.
        faces = mesh.surface_faces(face, false, 0.999f);
        surface = faces.size() >= 2;
        if (!surface) faces = {face};
    }
    // The common ending of the slides and extrusions.
    const auto finish_move = [&] {
        remember_push_distance(s, d);
        refresh_active_inference(s);
        sync_selection_from_select_tool(s);
        s.scene_dirty = true;
    };
    // The faces of the surface all move by the same vector, taken from the pushed face's normal.
    // With a multiple selection the surface flag stays false, so Alt then moves just the pushed
    // face, in the single-face branch below.
    if (alt && surface) {
        run_command(s,
                    std::make_unique<TranslateFacesCommand>(&mesh, faces, normal * d, "Push/Pull"));
        finish_move();
        return true;
    }
    std::string imprint_reason;
    // Alt asks for a slide and Ctrl for a push that keeps its source face, so either key rules the
    // imprint out.
    if (!alt && !ctrl && can_imprint_push_pull(mesh, faces, d)) {
        auto* command = static_cast<ImprintPushPullCommand*>(
            run_command(s, std::make_unique<ImprintPushPullCommand>(&mesh, faces, d)));
        if (command && command->result.ok) {
            // Unlike finish_move, this empties the selection instead of syncing it from the select
            // tool.
            clear_push_selection(s);
            remember_push_distance(s, d);
            refresh_active_inference(s);
            s.scene_dirty = true;
            char buf[200];
            if (command->result.mode == ImprintMode::cut_through) {
                std::snprintf(buf, sizeof buf,
                              "Push/Pull: cut through the %s thick solid (Ctrl+Z undoes)",
                              wide_length_text(command->result.thickness).c_str());
            } else if (command->result.mode == ImprintMode::recess) {
                std::snprintf(buf, sizeof buf, "Push/Pull: recess %s deep (Ctrl+Z undoes)",
                              wide_length_text(std::fabs(d)).c_str());
            } else {
                std::snprintf(buf, sizeof buf,
                              "Push/Pull: %s out of the face it is drawn on (Ctrl+Z undoes)",
                              wide_length_text(d).c_str());
            }
            s.status_text = buf;
            return true;
        }
        // A failed imprint does not end the push. Its reason is kept for the status line of the
        // single-face branch, and the remaining ways are tried.
        imprint_reason = command ? command->result.message : std::string("the cut failed");
    }
    if ((!multi && !surface) || alt) {
        // Ctrl leaves the depth empty, which rules out the cap slide and sends the face to
        // PushPullCommand unless Alt is held.
        const std::optional<float> depth =
            ctrl ? std::nullopt : extrusion_cap_depth(mesh, face, 0.001f);
        // A cap slides outward by any amount, but inward only while more than 0.0001 of its depth
        // remains. With a depth of 2, d = -1.5 slides because 1.9999 > 1.5; d = -2 fails the test
        // and goes to PushPullCommand.
        if (alt || (depth && (d > 0.0f || *depth - 1e-4f > -d))) {
            run_command(s, std::make_unique<TranslateFacesCommand>(
                               &mesh, std::vector<std::uint32_t>{face}, normal * d, "Push/Pull"));
        } else {
            run_command(s, std::make_unique<PushPullCommand>(&mesh, face, d, ctrl));
        }
        finish_move();
        if (!imprint_reason.empty())
            s.status_text =
                "Push/Pull extruded the shape on its own \xe2\x80\x94 not cut into the solid: " +
                imprint_reason;
        return true;
    }
    // The shell's success is judged by comparing the live face count before and after the command,
    // so the count must be taken before it runs. Equal counts are reported as a refusal.
    const std::uint64_t before = mesh.count_alive_faces();
    ThickenOptions options;
    options.distance = d;
    options.both_sides = false;
    options.keep_source = ctrl;
    options.miter = true;
    options.max_miter_scale = 4.0f;
    run_command(s, make_thicken_command(&mesh, faces, options, "Push/Pull"));
    const std::uint64_t after = mesh.count_alive_faces();
    clear_push_selection(s);
    remember_push_distance(s, d);
    refresh_active_inference(s);
    s.scene_dirty = true;
    char buf[200];
    if (after == before) {
        std::snprintf(
            buf, sizeof buf,
            "Push/Pull refused \xe2\x80\x94 the %zu selected face(s) fold back on themselves",
            faces.size());
    } else if (surface) {
        std::snprintf(buf, sizeof buf, "Push/Pull %s (Ctrl+Z undoes)", wide_length_text(d).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "Push/Pull %zu face(s) %s as one shell (Ctrl+Z undoes)",
                      faces.size(), wide_length_text(d).c_str());
    }
    s.status_text = buf;
    return after != before;
}

// Offsets the drag's face by the signed distance d. Success again means a changed count of live
// faces. Only then are the commit and the tool's distance recorded, so a refused offset leaves
// both as they were.
bool apply_pending_offset(float d) {
    AppState& s = app();
    const std::int32_t f = offset_drag().face;
    offset_drag().active = false;
    offset_drag().face = -1;
    offset_drag().distance = 0.0f;
    Mesh& mesh = active_mesh(s);
    if (!valid_face(mesh, f) || !(std::fabs(d) > 1e-4f)) return false;
    const std::uint64_t before = mesh.count_alive_faces();
    run_command(s, std::make_unique<OffsetFaceCommand>(&mesh, static_cast<std::uint32_t>(f), d));
    const bool made = mesh.count_alive_faces() != before;
    if (made) {
        LastToolCommit& last = s.typing.last_commit;
        last.offset_face = f;
        last.offset_distance = d;
        last.kind = s.active_tool_kind;
        last.stamp = s.history.stamp();
        s.typing.offset_distance = d;
        s.typing.offset_distance_set = true;
        if (s.active_tool_kind == kToolOffset && s.active_tool)
            static_cast<OffsetTool&>(*s.active_tool).distance = d;
    }
    refresh_active_inference(s);
    sync_selection_from_select_tool(s);
    s.scene_dirty = true;
    return made;
}

// False means that the tool is not active or nothing was typed. True means that the entry was
// taken, even if it could not be parsed; the text then stays in the buffer to be corrected or
// cleared.
bool apply_typed_push_pull() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::PushPull);
    if (s.active_tool_kind != kToolPushPull || text.empty()) return false;
    float d = 0.0f;
    if (!parse_typed_length(text, d)) {
        app().status_text = ("Push/Pull \xe2\x80\x94 invalid distance (Esc clear)");
        return true;
    }
    const LastToolCommit& last = s.typing.last_commit;
    float value = d;
    if (push_pull_drag().active) {
        // The typed number follows the drag's direction: typing 2 while the drag stands at -0.7
        // gives -2. A drag that is positive or within 0.0001 of zero leaves the typed sign alone.
        value = push_pull_drag().distance < -1e-4f ? -d : d;
    } else if (last_commit_is_tool(kToolPushPull) && last.push_face >= 0) {
        text.clear();
        // Face and direction are copied out because last refers to the shared record, which the
        // repeated push writes again.
        const std::int32_t face = last.push_face;
        const float again = last.push_distance < 0.0f ? -d : d;
        // The undo comes first so that the new distance replaces the old one instead of adding to
        // it: 3 retyped as 5 gives 5, not 8.
        do_undo();
        push_pull_drag().active = true;
        push_pull_drag().face = face;
        push_pull_drag().distance = again;
        if (apply_pending_push_pull(again)) {
            refresh_active_inference(s);
            app().status_text = ("Push/Pull \xe2\x80\x94 now " + wide_length_text(std::fabs(d)) +
                                 " (type again to change it)");
        }
        return true;
    }
    // With no drag and no commit to replace, storing the number as the tool's distance is all that
    // happens to it.
    remember_push_distance(s, value);
    text.clear();
    if (push_pull_drag().active) {
        apply_pending_push_pull(value);
        refresh_active_inference(s);
    }
    update_pushpull_typing_status();
    return true;
}

// Offset's counterpart of apply_typed_push_pull, with the same meaning of the result; a refused
// offset also counts as a taken entry and gets its own message.
bool apply_typed_offset() {
    AppState& s = app();
    std::string& text = typed_buffer(TypedBuffer::Offset);
    if (s.active_tool_kind != kToolOffset || text.empty()) return false;
    float d = 0.0f;
    if (!parse_typed_length(text, d)) {
        app().status_text = ("Offset \xe2\x80\x94 invalid distance (Esc clear)");
        return true;
    }
    const LastToolCommit& last = s.typing.last_commit;
    float value = d;
    if (offset_drag().active) {
        value = offset_drag().distance < -1e-4f ? -d : d;
    } else if (last_commit_is_tool(kToolOffset) && last.offset_face >= 0) {
        text.clear();
        const std::int32_t face = last.offset_face;
        const float again = last.offset_distance < 0.0f ? -d : d;
        do_undo();
        offset_drag().active = true;
        offset_drag().face = face;
        if (apply_pending_offset(again))
            app().status_text = ("Offset \xe2\x80\x94 now " + wide_length_text(std::fabs(d)) +
                                 " (type again to change it)");
        else
            report_offset_refused(face, again, d);
        return true;
    }
    s.typing.offset_distance = value;
    s.typing.offset_distance_set = true;
    if (s.active_tool) static_cast<OffsetTool&>(*s.active_tool).distance = value;
    text.clear();
    // Saved before the call, because apply_pending_offset sets the drag's face to -1 and the
    // refusal report still needs it.
    const std::int32_t pending = offset_drag().face;
    if (offset_drag().active && !apply_pending_offset(value)) {
        report_offset_refused(pending, value, value);
        return true;
    }
    update_offset_typing_status();
    return true;
}

// The signed distance decides which explanation fits, while shown is the number quoted to the
// user, so a retyped offset appears as it was typed. A face that is no longer valid gets the
// second text.
void report_offset_refused(std::int32_t face, float distance, float shown) {
    AppState& s = app();
    Mesh& mesh = active_mesh(s);
    // Grown outward, a face that borders others (or lies beside another in its plane) would
    // put the ring on faces of the model, which the offset refuses.
    if (valid_face(mesh, face) &&
        mesh.offset_grows_onto_faces(static_cast<std::uint32_t>(face), distance)) {
        s.status_text =
            "Offset refused \xe2\x80\x94 the grown outline would lie on other faces of the model "
            "(this face borders others, or another face lies in its plane). Offset it inward, or "
            "draw the larger outline on a face of its own.";
        return;
    }
    s.status_text = (wide_length_text(shown) +
                     " is too far for this face: the offset outline would cross itself. Type a "
                     "smaller distance and press Enter.");
}

}  // namespace zelkor
