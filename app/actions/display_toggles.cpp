/*
 * Flips view flags on the window state, marks the scene dirty and sets the status text. Plain
 * switches share toggle_display_flag, while the three exclusive styles clear one another first.
 * Wireframe and Hidden Line also force the edges on, keeping the user's setting in
 * saved_show_edges until neither is active; the X-ray toggle and set_face_style follow the same
 * save and restore.
 */
#include "app/actions/display_toggles.h"

#include <cmath>

#include "app/app_state.h"
#include "core/math/vec.h"

namespace zelkor {

namespace {

// X-ray is left out on purpose: it is exclusive with these two but does not force edges.
bool edges_forced(const AppState& s) { return s.wireframe || s.hidden_line; }

// Wireframe and Hidden Line: the edges are shown while either is on, and the user's Edges
// setting is put back when neither is.
void toggle_forcing_style(AppState& s, bool AppState::*style, const char* on_text, const char* off_text) {
    // Both values must be read before the next line clears the flags.
    const bool on = !(s.*style);
    const bool was_forcing = edges_forced(s);
    s.wireframe = s.xray = s.hidden_line = false;
    if (on) {
        s.*style = true;
        // Saved only on entry from a style that does not force edges. With edges off, Wireframe
        // saves false and shows them; moving on to Hidden Line saves nothing, so turning that off
        // restores false, not the forced true.
        if (!was_forcing) {
            s.saved_show_edges = s.show_edges;
            s.show_edges = true;
        }
    } else if (was_forcing) {
        s.show_edges = s.saved_show_edges;
    }
    s.scene_dirty = true;
    s.status_text = on ? on_text : off_text;
}

}  // namespace

void toggle_display_flag(AppState& s, bool* flag, const char* on_text, const char* off_text) {
    *flag = !*flag;
    s.scene_dirty = true;
    s.status_text = *flag ? on_text : off_text;
}

void do_toggle_guides(AppState& s) {
    toggle_display_flag(s, &s.guides_visible, "Guides ON (Ctrl+\\)", "Guides OFF (Ctrl+\\)");
}

void do_toggle_dimensions(AppState& s) {
    toggle_display_flag(s, &s.dims_visible, "Dims ON (Ctrl+Shift+\\)", "Dims OFF (Ctrl+Shift+\\)");
}

void toggle_hidden_geometry(AppState& s) {
    toggle_display_flag(s, &s.hidden_geometry, "Hidden Geometry — hidden faces, edges and groups shown as ghosts",
         "Hidden Geometry off");
}

void toggle_profiles(AppState& s) {
    toggle_display_flag(s, &s.profiles, "Profiles — silhouette edges drawn bold", "Profiles off");
}

// The match is exact and lower case; another word changes no flag and leaves the status text
// alone.
bool toggle_edge_style_named(AppState& s, const std::string& style) {
    if (style == "back edges")
        toggle_display_flag(s, &s.back_edges, "Back Edges — hidden edges drawn dashed", "Back Edges off");
    else if (style == "extension")
        toggle_display_flag(s, &s.extension, "Extension — edges run a little past their ends", "Extension off");
    else if (style == "depth cue")
        toggle_display_flag(s, &s.depth_cue, "Depth Cue — nearer edges drawn heavier", "Depth Cue off");
    else
        return false;
    return true;
}

void do_toggle_xray(AppState& s) {
    const bool on = !s.xray;
    const bool was_forcing = edges_forced(s);
    s.wireframe = s.xray = s.hidden_line = false;
    s.xray = on;
    // No forcing style is on after this toggle, so leaving one for X-ray brings the user's edges
    // back at once.
    if (was_forcing) s.show_edges = s.saved_show_edges;
    s.scene_dirty = true;
    s.status_text = on ? "X-ray — faces translucent" : "X-ray off";
}

void do_toggle_wireframe(AppState& s) {
    toggle_forcing_style(s, &AppState::wireframe, "Wireframe — faces hidden, edges only", "Wireframe off");
}

void do_toggle_hidden_line(AppState& s) {
    toggle_forcing_style(s, &AppState::hidden_line, "Hidden Line — flat white faces, edges only", "Hidden Line off");
}

void do_toggle_antialiasing(AppState& s) {
    // Any value of 2 or more counts as on, so 4 goes to 1 and the next toggle gives 2.
    const bool on = s.ssaa < 2;
    s.ssaa = on ? 2 : 1;
    s.scene_dirty = true;
    s.status_text = on ? "Anti-aliasing on." : "Anti-aliasing off.";
}

void do_toggle_projection(AppState& s) {
    Camera& c = s.view_camera;
    c.ortho = !c.ortho;
    s.scene_dirty = true;
    if (!c.ortho) {
        s.status_text = "Perspective ON";
        return;
    }
    // Visible height at the target is 2 · tan(fov / 2) · distance, with fov in degrees: 60 degrees
    // at distance 10 gives about 11.55. An eye on its target gives 0, which the next line
    // replaces.
    const float height = std::tan(c.fov * 0.5f * 3.1415927f / 180.0f) * 2.0f * length(c.eye - c.target);
    c.ortho_height = height < 0.001f ? 20.0f : height;
    s.status_text = "Ortho ON";
}

void set_face_style(AppState& s, std::uint32_t index) {
    static const char* const kNames[] = {"Wireframe", "Hidden Line", "Shaded", "X-ray", "Monochrome"};
    if (index > 4) return;
    // Shaded and Monochrome have no flag here, so null means that all three exclusive styles are
    // cleared.
    bool* const wanted = index == 0 ? &s.wireframe : index == 1 ? &s.hidden_line : index == 3 ? &s.xray : nullptr;
    // Skipped when the style is already on, which keeps the saved edge setting.
    if (!wanted || !*wanted) {
        const bool was_forcing = edges_forced(s);
        s.wireframe = s.xray = s.hidden_line = false;
        if (wanted) *wanted = true;
        const bool forcing = edges_forced(s);
        if (forcing && !was_forcing) {
            s.saved_show_edges = s.show_edges;
            s.show_edges = true;
        } else if (!forcing && was_forcing) {
            s.show_edges = s.saved_show_edges;
        }
    }
    // Set outside the block above, so choosing Wireframe again still ends Monochrome.
    s.monochrome = index == 4;
    s.scene_dirty = true;
    s.status_text = std::string("Face style: ") + kNames[index];
}

bool* display_flag(AppState& s, std::uint32_t index) {
    // The order is fixed by stored records, so a new flag goes at the end and the bound below
    // grows with it. Writing through the pointer skips the edge saving and the exclusivity of the
    // styles, which is left to the caller.
    bool* const flags[] = {&s.show_edges, &s.profiles,    &s.back_edges,     &s.extension,    &s.depth_cue,
                           &s.back_faces_tinted, &s.monochrome, &s.wireframe, &s.xray,      &s.hidden_line,
                           &s.guides_visible, &s.dims_visible, &s.world_axes, &s.hidden_geometry};
    return index < 14 ? flags[index] : nullptr;
}

}  // namespace zelkor
