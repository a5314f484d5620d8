// The measurement box: keystrokes typed while a tool, a typed prompt or the field-of-view
// drag is active collect in that one's text; Backspace erases, Enter applies, Esc clears.
// These are the questions the window's key routing asks about the typing state, the
// character entry rules of each text, the status texts while typing and the box's label
// and value. The state lives in AppState::typing. UI thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/tool_values.h"
#include "app/services/typed_value_state.h"
#include "app/services/gui_services.h"

namespace zelkor {

// What the measurement box shows: its label, its value and whether the user is typing.
struct MeasurementBoxContent {
    std::string label;
    std::string value;
    bool typing = false;
};
MeasurementBoxContent measurement_box_display();

struct AppState;
struct DeformSpec;
struct OrientedBox;
struct ToolPreview;

// The text of the active tool for Line, Rectangle, Push/Pull, Move, Offset, Tape, Circle,
// Polygon, Opening, Wall and Section Plane; null while a typed prompt is open or for any
// other tool.
std::string* active_typed_value();
// The text that belongs to a tool kind (Rotate and Protractor share one; so do the arcs
// and Rotated Rectangle); null for a kind without one.
std::string* tool_typed_value(ToolKind kind);

// Whether keystrokes belong to the measurement box at all.
bool tool_takes_typed_value();
// Any tool text, the field of view or the soften angle holds text (prompt not counted).
bool any_typed_value_pending();
// A copy count typed right after a Move copy: the copy is undone and COUNT (2..9999) copies
// are made in one "Array" step, spread over the move (DIVIDE) or repeating it. False, with
// nothing changed, unless the Move tool's last move made copies and nothing was done since.
bool retype_move_copies(std::int32_t count, bool divide);
// The buffer that receives typed keys holds text: an open prompt's, a session's, or the
// active tool's own.
bool typed_text_pending();
// Line or Move active and its text empty.
bool line_or_move_typed_value_empty();
// Line or Move active and its text begins with "[" or "<".
bool typed_value_is_coordinate();
// The text in use is non-empty and ends in a digit, a decimal mark or a unit character.
bool typed_value_ends_in_number();
// The key (a virtual-key code, Ctrl and Alt up) is typing: the window leaves it to the
// character that follows and runs no shortcut.
bool key_goes_to_typed_value(std::uint32_t key);
// CH is a decimal mark (a point, or a comma while the mark is a comma) that the non-empty
// TEXT already holds: one number takes one mark.
bool typed_number_has_mark(std::string_view text, char ch);
// A unit letter after a number (C F I K M N T and the quote key, M in the field-of-view
// drag too): no shortcut, the letter arrives as a character.
bool key_is_typed_unit(std::uint32_t key);

// The Text tool takes characters: its text is not empty or its point is placed.
bool text_tool_is_typing();
// The Text tool is active and its insertion point is placed.
bool text_tool_has_point();
// Key down with Ctrl and Alt up: the key types into the Text tool or the measurement box,
// so it is left to the character that follows.
bool key_types_text(std::uint32_t key);
// A character message (a UTF-16 unit, Backspace 8 included): the Text tool's text, else
// the measurement box.
void typed_character(std::uint32_t ch);
// Enter with the Text tool: places its text.
void commit_text_tool();

// One typed character (a UTF-16 unit, not Backspace) for the tool or prompt.
void typed_char_entry(std::uint32_t ch);
// Backspace: the last typed character of the prompt, the field of view or the tool goes.
void erase_last_typed_char();
// Esc: empties every text (the armed rectangle size and the open prompt go too).
void clear_typed_values();

// Enter: applies the text of the prompt, the field of view or the active tool.
void apply_typed_value();

// The typed prompt of a menu command.
void open_typed_prompt(std::int32_t kind, std::int32_t argument);
void cancel_typed_prompt();
void update_modal_prompt_status();
// The open prompt's label ("Thicken", "Grid step", ...); for a kind without a label of its
// own, the deform name of the prompt's argument.
std::string modal_prompt_label();
// The value a prompt of KIND proposes (SUBKIND: the deform kind of kind 2).
float modal_prompt_default(std::int32_t kind, std::int32_t subkind);
// The number Enter applies: the typed text read as the kind reads it (the Push Face prompt
// as a length in millimetres, 0 when it does not read; the others as a plain number, the
// rest of the text ignored), else the proposal. Never infinite or NaN.
float modal_prompt_value();
// The oriented frame of the selected (else every) face of the edited mesh; false when there
// is no face or no frame.
bool selection_frame_extents(OrientedBox& frame);
// The deform of the open prompt (kind from its argument) fitted to the selected (else every)
// face, the amount the typed value (degrees become radians except for Taper and Shear);
// false without faces or frame.
bool modal_deform_params(DeformSpec& params);
// What the viewport draws while a prompt is open: the thicken, deform and Push Face previews;
// an empty preview (ok) for every other kind.
ToolPreview modal_prompt_preview();
// The field-of-view drag's status text.
void update_fov_typing_status();

// The status texts while typing (each writes AppState::status_text).
void update_line_typing_status();
void update_move_typing_status();
void update_rotate_typing_status();
void update_pushpull_typing_status();
void update_offset_typing_status();
void update_rectangle_typing_status();
void update_radius_typing_status();
void update_polygon_typing_status();
void update_array_typing_status();
void update_arc_typing_status();
void update_tape_entry_status();
void update_scale_typing_status();
void update_section_typing_status();
void update_wall_typing_status();
void update_soften_typing_status();
void update_opening_typing_status();
// The status of the active tool's text (the one above that belongs to it).
void update_active_typing_status();

// The label and value of the measurement box.
MeasurementBoxContent measurement_box_text();
// What the box shows while TYPED is being typed: the text followed by "_", typing set.
void typed_text_with_cursor(const std::string& typed, MeasurementBoxContent& box);

// The Ctrl flag of the mouse message being handled, Ctrl held now, or a copy mode on.
bool copy_modifier_active();
// "+X", "-X", "+Y", "-Y", "+Z", "-Z" or "the rubber band".
std::string axis_direction_label(Vec3 v);
// The count of "3x" or "x3"; 0 for any other text.
std::uint32_t multiplier_count(const std::string& text);
// Degrees from "60" or a focal length "35mm" ("," reads as "."): false, OUT untouched, when the
// text is no positive number; otherwise OUT receives the angle and the result says whether it
// lies within 5..120 degrees.
bool parse_typed_field_of_view(const std::string& text, float& out);
// Push/Pull (Offset) on the pending face by D: the pending face, flag and sign are cleared
// first whatever happens; refused (false) for a face that is not an alive face of the edited
// mesh or |D| <= 1e-4. True when the model changed. A push into a solid cuts it; a face that
// caps a straight extrusion slides along it; Alt slides; Ctrl keeps a face at the start;
// several target faces or a smooth surface thicken into one shell.
bool apply_pending_push_pull(float d);
bool apply_pending_offset(float d);
// Scope-exit record of a pending push: when the history moved while it lived (an error that
// leaves the push early included), the last tool commit becomes FACE and DISTANCE with the
// repeat ready, the active tool kind and the current stamp.
struct RecordLastPushPull {
    std::int32_t face;
    float distance;
    std::uint64_t stamp;
    ~RecordLastPushPull();
};

// Locks drawing to axis n (0 none, 1 X, 2 Y, 3 Z) and tells the active tool or the status.
// While a lock holds, the remembered last direction is the lock's; its value from before
// comes back when the lock is released.
void set_axis_lock(int axis);
// Locks the inference to DIRECTION (normalised), or releases the lock for none or a zero
// vector; the typing status of Move, Line and Rotate, else "Inference lock: ...".
void set_inference_lock(std::optional<Vec3> direction);
// The direction to lock at the cursor for the tools that take a direction lock: the shown
// snap's direction, else the engine's direction at the point under the cursor, else the
// rubber band from the anchor to that point; false when there is none.
bool direction_under_cursor(Vec3& out);
// Ends the inference lock that holding Shift took (nothing when Shift took none) and, with a
// window (not 0), repaints it.
void end_shift_lock(gui::WindowId window);
// A digit typed with Shift while no tool takes typed values: the soften angle grows.
void type_soften_angle_digit(char digit);

// The modifier keys of the Scale and Dimensions tools and of the quick-rotate prompt.
// Ctrl went down (not repeated): true when the Scale or Dimensions tool acted on it.
bool tool_ctrl_down();
// Shift went down (not repeated) or up with the Scale tool: true when its state changed.
bool scale_shift_changed(bool shift_down);
// Ctrl went up with the Scale tool active, TAPPED when no other key came between.
void scale_ctrl_released(bool tapped);
// The quick-rotate prompt's keys (Right, Left, Up, Tab), Ctrl and Alt up: true when taken.
bool quick_rotate_key(std::uint32_t key);
// A Ctrl tap in the quick-rotate prompt flips its copy flag: true when the prompt is open.
bool quick_rotate_ctrl_tap();
// One step of the quick-rotate prompt: the selected groups and components turn by the prompt's
// angle about axis CHOICE (0 X, 1 Y, 2 Z, remembered for Tab), copied once after a Ctrl tap;
// the status tells the step and the prompt.
void quick_rotate_step(std::int32_t choice);
// The menu commands that open a prompt with their own setup: Set Length/Width/Thickness
// (axis 0..2), Push Face, and the quick rotate (GUIDED: the variant with guidance).
void open_size_prompt(std::int32_t axis);
void open_push_face_prompt();
void open_quick_rotate_prompt(bool guided);

// The history stamp and tool of the newest typed commit, and whether that commit is still
// the newest entry of the history.
void remember_tool_commit();
bool last_commit_is_tool(ToolKind kind);
// The Line tool is active and holds a start point.
bool line_tool_mid_draw();

}  // namespace zelkor
