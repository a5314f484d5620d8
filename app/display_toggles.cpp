/*
 * Changes the display flags in AppState and leaves a status line that describes the state after
 * the change. Plain switches go through one helper that flips a flag. The three face styles are
 * cleared together before one is set, and they share saved_show_edges, which holds the user's
 * Edges setting only while Wireframe or Hidden Line is on. That is why each style switch must ask
 * edges_forced before it clears the flags. Projection, anti-aliasing and the tray set further
 * values of their own.
 */
#include "app/display_toggles.h"

#include <cmath>

#include "app/app_state.h"
#include "app/chrome_services.h"
#include "core/math/vec.h"

namespace zelkor {

namespace {

// FLAG has to be a member of S. The text is picked after the flip, so ON describes the state just
// entered.
void flip(AppState& s, bool& flag, const char* on, const char* off) {
    flag = !flag;
    s.scene_dirty = true;
    s.status_text = flag ? on : off;
}

bool edges_forced(const AppState& s) { return s.wireframe || s.hidden_line; }

// Wireframe and Hidden Line: the edges are shown while either is on, and the user's Edges
// setting is put back when neither is.
void toggle_forcing_style(AppState& s, bool AppState::*style, const char* on_text, const char* off_text) {
    // Both values are taken before the styles are cleared, since clearing erases what they are
    // read from.
    const bool on = !(s.*style);
    const bool was_forcing = edges_forced(s);
    s.wireframe = s.xray = s.hidden_line = false;
    if (on) {
        s.*style = true;
        // The setting is saved only on entry from a state that does not force edges. With Edges
        // off, Wireframe saves false and shows edges; going on to Hidden Line keeps that false
        // instead of saving the forced true, so switching Hidden Line off hides the edges again.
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

void toggle_guides_shown(AppState& s) { flip(s, s.guides_visible, "Guides ON (Ctrl+\\)", "Guides OFF (Ctrl+\\)"); }

void toggle_dimensions_shown(AppState& s) {
    flip(s, s.dims_visible, "Dims ON (Ctrl+Shift+\\)", "Dims OFF (Ctrl+Shift+\\)");
}

void toggle_hidden_geometry(AppState& s) {
    flip(s, s.hidden_geometry, "Hidden Geometry — hidden faces, edges and groups shown as ghosts",
         "Hidden Geometry off");
}

void toggle_profiles(AppState& s) { flip(s, s.profiles, "Profiles — silhouette edges drawn bold", "Profiles off"); }

bool toggle_edge_style(AppState& s, const std::string& style) {
    if (style == "back edges")
        flip(s, s.back_edges, "Back Edges — hidden edges drawn dashed", "Back Edges off");
    else if (style == "extension")
        flip(s, s.extension, "Extension — edges run a little past their ends", "Extension off");
    else if (style == "depth cue")
        flip(s, s.depth_cue, "Depth Cue — nearer edges drawn heavier", "Depth Cue off");
    else
        return false;
    return true;
}

void toggle_xray(AppState& s) {
    const bool on = !s.xray;
    const bool was_forcing = edges_forced(s);
    s.wireframe = s.xray = s.hidden_line = false;
    s.xray = on;
    // X-ray does not force edges, so taking over from Wireframe or Hidden Line has to give the
    // user's Edges setting back.
    if (was_forcing) s.show_edges = s.saved_show_edges;
    s.scene_dirty = true;
    s.status_text = on ? "X-ray — faces translucent" : "X-ray off";
}

void toggle_wireframe(AppState& s) {
    toggle_forcing_style(s, &AppState::wireframe, "Wireframe — faces hidden, edges only", "Wireframe off");
}

void toggle_hidden_line(AppState& s) {
    toggle_forcing_style(s, &AppState::hidden_line, "Hidden Line — flat white faces, edges only", "Hidden Line off");
}

void toggle_anti_aliasing(AppState& s) {
    // Any value of 2 or more counts as on, so 4 would go to 1, not to 2.
    const bool on = s.ssaa < 2;
    s.ssaa = on ? 2 : 1;
    s.scene_dirty = true;
    s.status_text = on ? "Anti-aliasing on." : "Anti-aliasing off.";
}

void toggle_parallel_projection(AppState& s) {
    Camera& c = s.view_camera;
    c.ortho = !c.ortho;
    s.scene_dirty = true;
    if (!c.ortho) {
        s.status_text = "Perspective ON";
        return;
    }
    // Visible height at the target: twice the distance times the tangent of half the angle, with
    // fov in degrees. A fov of 90 at distance 10 gives 2 * 1 * 10 = 20. Eye, target and fov stay
    // untouched, so the way back to perspective needs no calculation.
    const float height = std::tan(c.fov * 0.5f * 3.1415927f / 180.0f) * 2.0f * length(c.eye - c.target);
    c.ortho_height = height < 0.001f ? 20.0f : height;
    s.status_text = "Ortho ON";
}

void toggle_default_tray(AppState& s) {
    s.tray_docked = !s.tray_docked;
    if (s.main_window)
        update_viewport_size(s.main_window);
    else
        s.scene_dirty = true;
    s.status_text = s.tray_docked ? "Default Tray docked" : "Default Tray hidden";
}

}  // namespace zelkor
