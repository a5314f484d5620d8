// Helpers shared by the measurement box's files (typed_value*.cpp, typed_prompt.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/input/edit_history.h"

#include "core/math/vec.h"
#include "tools/tool.h"

namespace zelkor {

class PushPullTool;
class OffsetTool;

// The tool context filled for a typed commit: the edited mesh, the services and the
// selection; Ctrl set to COPY (or the Move tool's copy mode).
ToolContext& prepare_typing_context(bool copy);
// After a typed edit: the inference cache rebuilt from the edited mesh, a redraw asked for.
void refresh_typed_commit();
bool key_down_now(std::uint32_t vk);
// Typing again: the newest tool commit is undone with the selection kept as it was (faces,
// edges, vertices, primary and hovered face, nodes), so the value typed again acts on it.
void undo_keeping_selection();
// The direction of a typed length from BASE: the locked axis signed toward the cursor,
// else toward the cursor point; none when the cursor is on the base point.
std::optional<Vec3> typed_length_direction(Vec3 base);
// Enter for Push/Pull and Offset: false unless the tool is active with a typed text.
bool apply_typed_push_pull();
bool apply_typed_offset();
// The status of an offset of FACE by DISTANCE that made nothing: a ring grown onto faces of the
// model, else SHOWN as too far for the face.
void report_offset_refused(std::int32_t face, float distance, float shown);
// The typed prompt's Enter; false when no prompt is open.
bool apply_typed_prompt();

class TapeTool;
// Enter for the tools of typed_value_tools.cpp; false when the active tool is not theirs
// (or their text is empty).
bool apply_typed_arc_family();
bool apply_typed_wall();
bool finish_wall_run_on_enter();
bool apply_typed_tape();
bool apply_typed_protractor();
bool apply_typed_section_push();
// The status that explains what a typed scale value may be.
void show_scale_entry_hint();
bool apply_typed_array();
bool apply_typed_opening();
// Enter with a Scale text and nothing to scale: the text goes, with a hint.
void refuse_scale_without_grip();
// Scales the model (or the open group) about the origin so that the Tape's last measured
// distance becomes TYPED, after the user agrees; one undo step.
bool do_resize_by_measurement(TapeTool& tape, float typed);

}  // namespace zelkor
