// The View menu's display switches: which geometry is shown (guides, dimensions, hidden
// geometry), how edges are drawn (profiles, back edges, extension, depth cue), the face
// style (X-ray, Wireframe and Hidden Line, at most one at a time; the last two show edges
// whatever the Edges setting, which comes back when neither is on), anti-aliasing and the
// projection (docking the tray is the chrome layout's). Each flips a flag of the window, asks
// for a new picture and writes one status line; none is an edit of the document. UI thread
// only.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

struct AppState;

void do_toggle_guides(AppState& state);
void do_toggle_dimensions(AppState& state);
void toggle_hidden_geometry(AppState& state);
void toggle_profiles(AppState& state);
// Inverts FLAG, asks for a new picture and writes ON_TEXT or OFF_TEXT for the new state.
void toggle_display_flag(AppState& state, bool* flag, const char* on_text, const char* off_text);
// The edge style named by WORD ("back edges", "extension" or "depth cue") through
// toggle_display_flag with its flag and texts; false for another word.
bool toggle_edge_style_named(AppState& state, const std::string& word);
void do_toggle_xray(AppState& state);
void do_toggle_wireframe(AppState& state);
void do_toggle_hidden_line(AppState& state);
void do_toggle_antialiasing(AppState& state);
// Perspective ↔ parallel; the parallel view keeps the height the perspective view had at
// its target (20 when that is under 0.001), so switching back gives the same view.
void do_toggle_projection(AppState& state);
// The face-style selector: 0 Wireframe, 1 Hidden Line, 2 Shaded, 3 X-ray, 4 Monochrome.
// Choosing the active style again keeps it; an index above 4 changes nothing.
void set_face_style(AppState& state, std::uint32_t index);
// The fourteen display flags by the index scene style records store them under (edges,
// profiles, back edges, extension, depth cue, back faces, monochrome, wireframe, X-ray,
// hidden line, guides, dimensions, axes, hidden geometry); null above 13.
bool* display_flag(AppState& state, std::uint32_t index);

}  // namespace zelkor
