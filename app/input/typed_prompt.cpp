// The typed prompt: a menu command that needs one number opens it, the measurement box
// shows its label and default, and Enter hands the typed value (or the default) on.
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "app/actions/light_commands.h"
#include "app/actions/plan_view.h"
#include "app/app_state.h"
#include "app/toolsets/joined_push_pull_prompt.h"
#include "app/input/typed_prompt_appliers.h"
#include "app/selection/edit_selection.h"
#include "app/input/typed_value.h"
#include "app/input/typed_value_internal.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/inference_refresh.h"
#include "app/document/run_command.h"
#include "core/commands/face_transform_commands.h"
#include "app/selection/window_selection.h"
#include "app/dialogs/shell_messages.h"
#include "app/document/wide_texts.h"
#include "core/edit/thicken.h"
#include "core/geometry/polygon2d.h"
#include "core/mesh/mesh.h"
#include "core/view/tool_preview.h"
#include "generators/deform.h"
#include "generators/jpp_command.h"
#include "core/foundation/decimal.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

// This table and the next have three entries each and are indexed through clamp3, so a stray index
// picks an end entry instead of reading past the array.
const char* const kAxisNames[3] = {"length", "width", "thickness"};
const char* const kFittingNames[3] = {"led-strip", "sliding-door-track", "flush-handle"};

// Limits an index to 0 to 2: -4 gives 0 and 7 gives 2.
std::int32_t clamp3(std::int32_t v) { return v < 0 ? 0 : v > 2 ? 2 : v; }

// Kind 3: the chosen full extent of the selected (or all) faces' own frame becomes V, the two
// other extents kept, as one undoable scale in that frame.
void apply_own_frame_size(const std::string& label, float v) {
    AppState& s = app();
    OrientedBox frame;
    if (!selection_frame_extents(frame)) {
        s.status_text = "Scale: nothing with an oriented frame selected";
        return;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(v > 0.0f)) {
        s.status_text = "Scale: a dimension has to be positive";
        return;
    }
    const std::int32_t axis = clamp3(s.typing.prompt.dimension);
    // A negative entry marks an extent to keep. For axis 1 and a value of 0.5 the size is (-1,
    // 0.5, -1).
    const Vec3 size{axis == 0 ? v : -1.0f, axis == 1 ? v : -1.0f, axis == 2 ? v : -1.0f};
    Mesh& mesh = active_mesh(s);
    std::unique_ptr<ScaleFacesInFrameCommand> command =
        make_scale_faces_in_frame_command(&mesh, selected_or_all_faces(s), frame, size);
    // Ownership of the command moves into run_command, so the moved-vertex count is read through
    // the pointer it returns. A null result means the command did not run.
    auto* ran = static_cast<ScaleFacesInFrameCommand*>(run_command(s, std::move(command)));
    s.scene_dirty = true;
    if (!ran) return;  // the failure is in the status line
    refresh_active_inference(s);
    OrientedBox after;
    // The frame is measured again for the message. If that fails, the frame from before the scale
    // is reported.
    if (!selection_frame_extents(after)) after = frame;
    char buf[300];
    std::snprintf(buf, sizeof buf, "%s \xe2\x86\x92 %.3f m (%zu vertices; frame %.3f \xc3\x97 %.3f \xc3\x97 %.3f)",
                  label.c_str(), static_cast<double>(v), static_cast<std::size_t>(ran->moved),
                  2.0 * after.half_extents.x, 2.0 * after.half_extents.y, 2.0 * after.half_extents.z);
    s.status_text = buf;
}

// The unit shown after a prompt's value.
std::string unit_suffix(std::int32_t kind, std::int32_t argument) {
    if (kind == 2) return argument == 1 ? " x" : argument == 3 ? " m" : "\xc2\xb0";
    if (kind == 19) return "";
    if (kind == 21) return " segment(s)";
    return " m";
}

// The typed text as a number read from its start in canonical form (the rest ignored). A
// reading that is not finite, or not finite as the float the appliers take ("inf", "1e999",
// "1e300"), does not read: the prompt's proposal applies instead.
std::optional<double> plain_number(const std::string& text) {
    std::size_t used = 0;
    std::optional<double> v = read_c_double(canonical_typed_text(text), used);
    // A used count of zero means that no character was read as a number, so the value that came
    // with it is discarded. The cast to float is tested too, because a finite double can become
    // infinite there.
    if (v && (used == 0 || !std::isfinite(*v) || !std::isfinite(static_cast<float>(*v)))) return std::nullopt;
    return v;
}

// The Push Face prompt's text: a length, millimetres unless a unit is typed.
std::optional<double> push_face_length(const std::string& text) {
    const std::optional<double> m = parse_length_text(text, kUnitMillimetres);
    if (!m || !std::isfinite(*m) || !std::isfinite(static_cast<float>(*m))) return std::nullopt;
    return m;
}

// Indexed by prompt kind; filled by the commands at the program's start (see the header).
std::unordered_map<std::int32_t, TypedPromptApplier>& prompt_appliers() {
    // Being local to the function, the map is built on the first call. Registration during program
    // start then does not depend on the order in which source files are initialised.
    static std::unordered_map<std::int32_t, TypedPromptApplier> appliers;
    return appliers;
}

}  // namespace

// A later registration for the same kind replaces the earlier one, and an empty applier removes
// the entry.
void set_typed_prompt_applier(std::int32_t kind, TypedPromptApplier applier) {
    if (applier)
        prompt_appliers()[kind] = applier;
    else
        prompt_appliers().erase(kind);
}

TypedPromptApplier typed_prompt_applier(std::int32_t kind) {
    // Looked up with find, because indexing would insert an empty entry for every unknown kind
    // asked about. Callers must test the result, which is empty for such a kind.
    const auto found = prompt_appliers().find(kind);
    return found == prompt_appliers().end() ? nullptr : found->second;
}

// Several labels depend on other prompt fields, such as the dimension, joinery or segment count,
// so those must be set before the label is requested. It also reads the kind, which is why
// apply_typed_prompt takes the label before closing the prompt.
std::string modal_prompt_label() {
    const TypedPrompt& p = app().typing.prompt;
    switch (p.kind) {
        case 1: return "Thicken";
        case 3: {
            static const char* const names[3] = {"Length (own frame)", "Width (own frame)", "Thickness (own frame)"};
            return names[clamp3(p.dimension)];
        }
        case 4: return "Move selection to Z";
        case 5: return "Flatten group/component to Z";
        case 6: return "Building height";
        case 7: return "Road batter drop (+ fill, - cutting)";
        case 8: return "Grid step";
        case 9: return "Board thickness";
        case 10: return std::string("Groove offset from the near edge (") + kFittingNames[clamp3(p.joinery)] + ")";
        case 11: return "Rabbet width (depth is half the board)";
        case 12: return std::string("Tenon projection, mong cho ") + kAxisNames[clamp3(p.joinery)];
        case 13: return std::string("Mortise depth, mong cho ") + kAxisNames[clamp3(p.joinery)];
        case 14: return "Dowel pitch (2 holes, 8 mm bores)";
        case 15: return "Soft move falloff radius";
        case 16: return "Soft move along the face normal";
        case 17: return "3D Text cap height";
        case 18: return "3D Text extrusion depth";
        case 19: return "Brightness multiplier, every light";
        case 20: return "Shiplap overlap, both boards (depth is half each board)";
        case 21: return "Fillet arc segments (1 = a chamfer)";
        case 22: return "Chamfer setback (not a radius)";
        case 23: return "Round setback (not a radius) \xc2\xb7 " + std::to_string(p.fillet_segments) + " segment(s)";
        case 24: return "\xc4\x90\xe1\xbb\x99 d\xc3\xa0y";
        case 25: return "G\xc3\xb3\x63 xoay";
        case 26: return jpp_vcb_label(static_cast<std::int32_t>(jpp_session().state.mode));
        // Kind 2 has no case of its own and arrives here, where the argument names the deform.
        default: return std::string(deform_kind_name(p.argument));
    }
}

// The value proposed while nothing is typed. The status line shows it and Enter applies it, so
// both take it from here. Some kinds return a stored field, which makes the last accepted entry
// the next proposal.
float modal_prompt_default(std::int32_t kind, std::int32_t subkind) {
    const AppState& s = app();
    const TypedPrompt& p = s.typing.prompt;
    switch (kind) {
        case 1: return 0.1f;
        // The proposal is in the unit the user types. The 45 is in degrees and is converted later
        // by modal_deform_params.
        case 2: return subkind == kDeformTaper ? -0.5f : subkind == kDeformShear ? 1.0f : 45.0f;
        case 3: {
            OrientedBox frame;
            if (!selection_frame_extents(frame)) return 1.0f;
            const float half[3] = {frame.half_extents.x, frame.half_extents.y, frame.half_extents.z};
            // Proposes the present full size, so Enter without typing asks for no change. A half
            // extent of 0.3 is offered as 0.6. Without a frame the proposal is 1.
            return 2.0f * half[clamp3(p.dimension)];
        }
        case 4: return plan_state().storey_base;
        case 5: return 0.0f;
        case 6: return 3.0f;
        case 7:
        case 8: return 1.0f;
        case 9: return 0.018f;
        case 10:
        case 14: return 0.032f;
        case 11:
        case 12:
        case 13:
        case 20: return 0.012f;
        case 15: return p.falloff_radius;
        case 16: return 0.05f;
        case 17: return p.text_height;
        case 18: return p.text_depth;
        // The first light's intensity stands for the whole document, and 1 is used when there are
        // no lights.
        case 19: return s.document.lights.empty() ? 1.0f : s.document.lights.front().intensity;
        case 21: return static_cast<float>(p.fillet_segments);
        case 22:
        case 23: return 0.003f;
        case 24: return p.push_face_thickness;
        case 25: return p.angle;
        case 26: {
            const JppSession& j = jpp_session();
            return static_cast<float>(j.state.repeat_offset(j.last));
        }
        default: return 0.0f;
    }
}

// The number that both the preview and Enter work with. Empty or unreadable text gives the
// default, so an unreadable entry for kind 6 yields 3. Kind 26 takes its value from the push
// session and ignores the prompt text.
float modal_prompt_value() {
    const TypedPrompt& p = app().typing.prompt;
    if (p.kind == 26 || p.text.empty()) return modal_prompt_default(p.kind, p.argument);
    if (p.kind == 24) {
        const std::optional<double> m = push_face_length(p.text);
        // Zero marks text that is not a length. apply_typed_prompt accepts only values above zero,
        // so it refuses the entry and keeps the stored thickness.
        return m ? static_cast<float>(*m) : 0.0f;
    }
    const std::optional<double> v = plain_number(p.text);
    return v ? static_cast<float>(*v) : modal_prompt_default(p.kind, p.argument);
}

// Fits a box to the selected faces, or to all faces when none are selected. On false the frame
// must not be used; an empty face list ends before the fit is tried.
bool selection_frame_extents(OrientedBox& frame) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = selected_or_all_faces(s);
    return !faces.empty() && active_mesh(s).compute_obb_of_faces(faces, frame);
}

// Builds the deform in a local and copies it out only on success, so the caller's value is
// untouched on false. It reads the prompt's kind, argument and text, and must run while the prompt
// is still open.
bool modal_deform_params(DeformSpec& params) {
    AppState& s = app();
    DeformSpec spec;
    spec.kind = s.typing.prompt.argument;
    const std::vector<std::uint32_t> faces = selected_or_all_faces(s);
    if (faces.empty() || !fit_deform_frame(active_mesh(s), faces, spec)) return false;
    const float typed = modal_prompt_value();
    // Taper and shear amounts are used as typed. The other kinds are typed in degrees and need
    // radians, so 45 becomes about 0.785.
    spec.amount = spec.kind == kDeformTaper || spec.kind == kDeformShear ? typed : typed * 0.017453292f;
    params = spec;
    return true;
}

// Shows what Enter would do by using the same value function. A preview therefore appears from the
// default before anything is typed, and kinds without a case give an empty one.
ToolPreview modal_prompt_preview() {
    AppState& s = app();
    switch (s.typing.prompt.kind) {
        case 24: return push_face_preview(active_mesh(s), target_faces(), modal_prompt_value());
        case 1: {
            ThickenOptions options;
            options.distance = modal_prompt_value();
            return thicken_preview(active_mesh(s), selected_or_all_faces(s), options);
        }
        case 2: {
            DeformSpec spec;
            if (!modal_deform_params(spec)) {
                // The refusal is returned as a failed preview with a reason, which an empty
                // preview could not carry.
                ToolPreview refused;
                refused.set_failed("Deform: nothing to deform");
                return refused;
            }
            return preview_deform(active_mesh(s), selected_or_all_faces(s), spec);
        }
        case kJppPromptKind: {
            // What a click in empty space would push; nothing while a push may be amended.
            const JppSession& j = jpp_session();
            if (j.state.armed) return {};
            const JppParams params = j.state.preview_params(j.last);
            const std::vector<std::uint32_t> faces = target_faces();
            // An offset this close to zero moves nothing, so no preview is computed for it.
            if (faces.empty() || std::fabs(params.offset) < 1e-9) return {};
            return jpp_preview(active_mesh(s), faces, params);
        }
        default: return {};
    }
}

// Replaces whatever prompt was open and drops its typed text. Only the kind, argument and text are
// set here; callers fill other fields, such as the axis, angle or dimension, beforehand. The text
// is cleared before the status is built, so the line starts with the default.
void open_typed_prompt(std::int32_t kind, std::int32_t argument) {
    AppState& s = app();
    TypedPrompt& p = s.typing.prompt;
    p.kind = kind;
    p.argument = argument;
    p.text.clear();
    update_modal_prompt_status();
    s.scene_dirty = true;
}

void update_modal_prompt_status() {
    AppState& s = app();
    const TypedPrompt& p = s.typing.prompt;
    // Kind 0 means that no prompt is open, and the status line then belongs to others.
    if (p.kind == 0) return;
    char buf[200];
    if (p.kind == 25) {
        static const char* const axes[3] = {"X", "Y", "Z"};
        std::snprintf(buf, sizeof buf, "Xoay \xc4\x91\xe1\xbb\x91i t\xc6\xb0\xe1\xbb\xa3ng \xe2\x80\x94 g\xc3\xb3\x63 %g\xc2\xb0, tr\xe1\xbb\xa5\x63 %s%s",
                      static_cast<double>(p.angle), axes[p.axis == 0 ? 0 : p.axis == 1 ? 1 : 2],
                      p.copy ? " \xc2\xb7 COPY (l\xe1\xba\xa7n xoay t\xe1\xbb\x9bi t\xe1\xba\xa1o b\xe1\xba\xa3n sao)" : "");
        std::string text = buf;
        // The typed text is appended to the string and not formatted into the buffer, so its
        // length is not limited by the buffer's 200 bytes.
        if (!p.text.empty()) text += " \xc2\xb7 g\xc3\xb5 g\xc3\xb3\x63: " + p.text + "_";
        text += " \xe2\x80\x94 \xe2\x86\x91 Z \xc2\xb7 \xe2\x86\x90 Y \xc2\xb7 \xe2\x86\x92 X \xc2\xb7 Tab tr\xe1\xbb\xa5\x63 hi\xe1\xbb\x87n t\xe1\xba\xa1i \xc2\xb7 g\xc3\xb5 g\xc3\xb3\x63 + Enter \xc2\xb7 Ctrl copy \xc2\xb7 Esc tho\xc3\xa1t";
        s.status_text = text;
        return;
    }
    if (p.kind == 24) {
        s.status_text =
            "Push Face \xe2\x80\x94 \xc4\x90\xe1\xbb\x99 d\xc3\xa0y " +
            (p.text.empty() ? format_millimetres(p.push_face_thickness) : p.text + "_") +
            " \xe2\x80\x94 Nh\xe1\xba\xadp \xc4\x91\xe1\xbb\x99 d\xc3\xa0y [Enter], sau "
            "\xc4\x91\xc3\xb3 [Enter] \xc4\x91\xe1\xbb\x83 Diva&Zorad \xc2\xb7 Esc "
            "\xc4\x91\xe1\xbb\x83 h\xe1\xbb\xa7y";
        return;
    }
    if (p.kind == 26) {
        s.status_text = jpp_prompt_status();
        return;
    }
    // The underscore stands for the caret: typed text 2.5 shows as 2.5_. With nothing typed the
    // default is printed without it, so Thicken opens with 0.1 m.
    std::string value = p.text + "_";
    if (p.text.empty()) {
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(modal_prompt_default(p.kind, p.argument)));
        value = buf;
    }
    s.status_text = modal_prompt_label() + " " + value + unit_suffix(p.kind, p.argument) +
                    " \xe2\x80\x94 type a value, Enter applies, Esc cancels";
}

// Handles Enter and returns false only when no prompt is open. Kinds 25 and 26 stay open here, as
// does kind 24 when text was typed. The others are closed before their work runs.
bool apply_typed_prompt() {
    AppState& s = app();
    TypedPrompt& p = s.typing.prompt;
    if (p.kind == 0) return false;
    // Read before any branch clears the text or the kind, since the value is worked out from both.
    const float v = modal_prompt_value();
    if (p.kind == 25) {
        const std::optional<double> typed = plain_number(p.text);
        // Enter only stores the angle; the turn itself comes from quick_rotate_step. The text is
        // cleared whether or not it is accepted, so the next digit starts a new entry. An entry of
        // -30 is accepted, while 0 is refused and the old angle stays.
        if (!p.text.empty()) {
            p.text.clear();
            if (typed && std::isfinite(*typed) && std::fabs(*typed) > 1e-6) {
                p.angle = static_cast<float>(*typed);
                update_modal_prompt_status();
            } else {
                s.status_text = "G\xc3\xb3\x63 xoay ph\xe1\xba\xa3i l\xc3\xa0 m\xe1\xbb\x99t s\xe1\xbb\x91 kh\xc3\xa1\x63 0 \xe2\x80\x94 g\xc3\xb5 l\xe1\xba\xa1i";
            }
        }
        s.scene_dirty = true;
        return true;
    }
    if (p.kind == 26) {
        apply_jpp_typed_offset();
        return true;
    }
    // The first Enter stores the typed thickness and keeps the prompt open. A second Enter finds
    // the text empty and passes this branch, with v now equal to the stored thickness, and so
    // reaches the applier below.
    if (p.kind == 24 && !p.text.empty()) {
        p.text.clear();
        if (v > 0.0f) {
            p.push_face_thickness = v;
            update_modal_prompt_status();
        } else {
            s.status_text = "Push Face: \xc4\x91\xe1\xbb\x99 d\xc3\xa0y ph\xe1\xba\xa3i l\xe1\xbb\x9bn h\xc6\xa1n 0 \xe2\x80\x94 g\xc3\xb5 l\xe1\xba\xa1i";
        }
        s.scene_dirty = true;
        return true;
    }
    // Copied out because the prompt is closed below and the label depends on its kind.
    const std::int32_t kind = p.kind;
    const std::string label = modal_prompt_label();
    // The deform is prepared from the value and the selection while the prompt is still open.
    DeformSpec deform;
    // False for every other kind, and also when no deform frame can be fitted. The applier
    // receives this flag next to the deform, which holds a prepared spec only when the flag is
    // true.
    const bool deform_ready = kind == 2 && modal_deform_params(deform);
    // Closed before the work is done, so a command that opens a prompt of its own does not have it
    // wiped afterwards.
    p.kind = 0;
    p.text.clear();
    char buf[300];
    switch (kind) {
        case 3: apply_own_frame_size(label, v); break;
        case 19: set_all_light_brightness(v); break;
        case 15:
            if (v > 0.0f) {
                // Kept in the prompt record, where modal_prompt_default offers it the next time
                // kind 15 opens.
                p.falloff_radius = v;
                std::snprintf(buf, sizeof buf,
                              "Soft move falloff radius %s m \xc2\xb7 smooth curve, surface metric \xe2\x80\x94 Tools \xe2\x96\xb8 Soft Move \xe2\x96\xb8 Pull Along the Face Normal applies it",
                              format_fixed(v, 3).c_str());
                s.status_text = buf;
            } else {
                s.status_text = "Soft move: the falloff radius has to be positive \xe2\x80\x94 organise refuses zero because it is a division by zero in the weight, not \xe2\x80\x9cmove only the handle\xe2\x80\x9d";
            }
            break;
        case 17:
        case 18:
            if (v > 1e-4f) {
                (kind == 17 ? p.text_height : p.text_depth) = v;
                s.status_text = (kind == 17 ? "3D Text height " : "3D Text depth ") + wide_length_text(v);
            }
            break;
        case 21: {
            // Only a value inside the count's reach is rounded: lround of a huge float is undefined.
            const long c = std::fabs(v) < 1e6f ? std::lround(v) : 0;
            if (c < 1 || c > 64) {
                std::snprintf(buf, sizeof buf,
                              "Fillet arc segments must be 1\xe2\x80\x93%d. 1 is exactly a chamfer; past %d a right-angled fillet mints vertices the weld would merge back",
                              64, 64);
            } else {
                p.fillet_segments = static_cast<std::int32_t>(c);
                std::snprintf(buf, sizeof buf,
                              "Fillet arc segments %d \xc2\xb7 sticky for this session. At 64 a RIGHT-ANGLED edge is within 7.5e-5 m per metre of radius of true; a sharper edge sweeps further and is coarser than that",
                              static_cast<int>(c));
            }
            s.status_text = buf;
            break;
        }
        default:
            // The commands' own kinds: Thicken 1, Deform 2, Divide 8, Soft Move 16, Chamfer 22
            // and Round 23; the site and board commands 4 to 7, 9 to 14, 20 and 24.
            if (const TypedPromptApplier apply = typed_prompt_applier(kind)) {
                // The command that asked for the values finishes here, and settles its selection.
                const CommandSelectionScope settle_selection(s);
                apply(TypedPromptEntry{kind, p.joinery, v, label, deform_ready, deform});
            }
            break;
    }
    // Set after a refusal as well, because the prompt has closed and its preview has to leave the
    // view.
    s.scene_dirty = true;
    return true;
}

}  // namespace zelkor
