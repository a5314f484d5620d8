// Tool switching and the tool's prompt: the one road by which a tool becomes the window's
// active tool (ending what the previous tool or a session left running, handing the new tool
// what the window remembers for its kind) and the status line that speaks for it. UI thread
// only; a switch costs the inference rebuild of the edited mesh and nothing else that grows
// with the model.
#pragma once
#include <cstdint>
#include <string>

#include "app/actions/tool.h"

namespace zelkor {

struct AppState;

// Makes a fresh tool of KIND the active tool; kinds outside 0..35 give the Rectangle tool
// (kind 2 recorded). Ends walking, the inference lock, an open typed prompt and the
// interactive sessions first, and writes the new tool's prompt last.
void activate_tool(ToolKind kind);

// After a commit of the active Move, Rotate or Array tool: what its copies made (the made
// lists) becomes the selection; nothing changes after any other tool or a plain move.
void select_copies_made(AppState& state);

// The Opening tool for a door (0) or a window (any other value): a change of kind resets the
// remembered sizes to the kind's (door 0.9 x 2.1 on the floor, window 1.2 x 1.4 on a 0.9
// sill); the same kind keeps sizes typed in between.
void start_opening_tool(std::int32_t kind);

// The active tool's own prompt as the status text, else the hint to click in the model with
// it (named) or orbit with the middle button.
void show_active_tool_prompt();
// With the Follow Me tool active: its prompt becomes the status text.
void show_follow_me_prompt();
// The hint state recorded with the last prompt (0 after every switch).
std::int32_t tool_hint_state();
// Records HINT_STATE as the hint shown with the prompt just written.
void set_tool_hint_state(std::int32_t hint_state);
// Forgets the recorded hint state (0), as after a switch.
void reset_tool_hint_state();

// What a switch leaves to the folders above the actions (the typed prompt, the toolset
// sessions and the typing status are theirs): END_INPUT ends the typed prompt and the
// interactive sessions as the old tool goes (after its drags, before the new tool is made);
// WRITE_PROMPT writes the new tool's first prompt. Set once where the application object is
// defined, so every program and test that has one switches alike; an unset hook is skipped
// (the prompt is then the tool's own).
struct ToolSwitchHooks {
    void (*end_input)() = nullptr;
    void (*write_prompt)(ToolKind kind) = nullptr;
};
void set_tool_switch_hooks(const ToolSwitchHooks& hooks);


}  // namespace zelkor
