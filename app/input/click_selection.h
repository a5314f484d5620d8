// What a click in the viewport selects beyond the Select tool's own faces, edges and
// vertices: section planes, groups and component instances, guides, curves, whole arcs,
// circles and polygons, and leaving open groups by clicking into empty space; the same
// rules for the right click before the context menu and for the Scale tool's click that
// picks something to scale. Each click costs one pick plus the Select tool's click; UI
// thread only.
#pragma once
#include <cstdint>

namespace zelkor {

// Completes a pending Select-tool click (or drag) on release with the modifiers read then;
// always clears the pending and dragging flags.
void select_tool_click(bool shift, bool ctrl);
// Makes plane INDEX the selection (faces and nodes emptied; edges, vertices and curves stay).
void select_section_plane(std::int32_t index);
// Before the viewport's menu opens at a client point: what lies under it joins the selection,
// unless it is already part of it.
void select_under_right_click(std::int32_t x, std::int32_t y);
// The Scale tool's click without a grip: what lies under the viewport pixel becomes the
// selection; false when nothing was there.
bool select_under_cursor(std::int32_t x, std::int32_t y);

}  // namespace zelkor
