// The Instructor, the tray's first panel: what the active tool or navigation mode does, as
// a semibold title, an instruction paragraph and, where the tool has them, "Modifier Keys"
// and "Tip" sections. The block is cached as one image; its height grows to the tallest
// texts seen and shrinks only when the column width or the font changes, so the panels
// below do not jump while the user switches tools. Measured heights are kept in a map of at
// most 256 entries. UI thread only.
#pragma once
#include <cstdint>

#include "app/actions/tool.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

struct InstructorTexts {
    const char* title = nullptr;
    const char* instruction = nullptr;
    const char* modifier_keys = nullptr;  // may be null
    const char* tip = nullptr;            // may be null
};

// The walk's or the navigation mode's texts; false for a mode without texts.
bool navigation_help_texts(InstructorTexts& out);
const char* tool_instruction_text(ToolKind kind);
const char* tool_modifier_keys_text(ToolKind kind);
const char* tool_tip_text(ToolKind kind);
// The texts the panel shows now: navigation's when it supplies them, else the active tool's.
InstructorTexts instructor_texts();

// The panel's content from Y in LAYOUT; the y below it (at least 232 dip below Y).
int paint_instructor_panel(gui::PaintSurface& dc, const gui::Rect& layout, int y);
// Forgets the steady height and the measured heights (the image cache stays).
void reset_instructor_panel();
// Entries in the map of measured heights.
std::size_t instructor_height_map_size();

}  // namespace zelkor
