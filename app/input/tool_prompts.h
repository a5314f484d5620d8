// The input's side of a tool switch and the tool's prompt: the typed prompt and the toolset
// sessions ended as a tool goes, the first prompt of the new tool (the typing status of the
// tools that type values), and the prompt written again with the note of a held inference
// lock. The tool switch itself (actions/tool_switching) reaches the first two through its
// hooks. UI thread only; O(1).
#pragma once
#include <cstdint>

#include "app/actions/tool.h"

namespace zelkor {

// Ends an open typed prompt, then the DivoDavu, Kelvo scale and DidovOvazov sessions.
void end_typing_and_sessions();
// The status line right after KIND became the active tool: the typing status of the tools
// that type values, the Paint and Place Component prompts, else the tool's own prompt.
void write_tool_switch_prompt(ToolKind kind);
// Rewrites the status line for the active tool, with the note of a held inference lock,
// and records HINT_STATE as the hint shown with it.
void refresh_tool_prompt(std::int32_t hint_state);

}  // namespace zelkor
