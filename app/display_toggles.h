// The View menu's display switches: which geometry is shown (guides, dimensions, hidden
// geometry), how edges are drawn (profiles, back edges, extension, depth cue), the face
// style (X-ray, Wireframe and Hidden Line, at most one at a time; the last two show edges
// whatever the Edges setting, which comes back when neither is on), anti-aliasing, the
// projection and the docked tray. Each flips a flag of the window, asks for a new picture
// and writes one status line; none is an edit of the document. UI thread only.
#pragma once
#include <string>

namespace zelkor {

struct AppState;

void toggle_guides_shown(AppState& state);
void toggle_dimensions_shown(AppState& state);
void toggle_hidden_geometry(AppState& state);
void toggle_profiles(AppState& state);
// STYLE is "back edges", "extension" or "depth cue"; false for another word.
bool toggle_edge_style(AppState& state, const std::string& style);
void toggle_xray(AppState& state);
void toggle_wireframe(AppState& state);
void toggle_hidden_line(AppState& state);
void toggle_anti_aliasing(AppState& state);
// Perspective ↔ parallel; the parallel view keeps the height the perspective view had at
// its target (20 when that is under 0.001), so switching back gives the same view.
void toggle_parallel_projection(AppState& state);
// Docks or hides the tray; the viewport takes the room (WINDOW 0: no window to lay out).
void toggle_default_tray(AppState& state);

}  // namespace zelkor
