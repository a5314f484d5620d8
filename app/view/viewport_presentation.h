// The glue between the main window's paint and the OpenGL viewport: making the viewport
// usable (direct present with the overlay, else the read-back path, else the CPU raster),
// the record of one frame's inputs, bringing the held frame up to date (a full upload, only
// the selection highlight, or only the selected-edge lines; reuse when nothing changed;
// camera-only frames on the render thread while navigating), presenting it with the overlay
// and the transform ghost, and leaving direct present when that fails.
#pragma once
#include <cstdint>
#include <string>

#include "core/math/vec.h"
#include "render/gl/gl_window_host.h"
#include "render/gl/gpu_ghost.h"
#include "render/gl/gpu_viewport.h"

namespace zelkor {

struct AppState;

// True when the variable holds 1 to 7 characters and does not start with '0' (the value
// is read into an 8-character buffer).
bool env_flag_set(const char* name);
// The rule behind env_flag_set for one value (null: unset).
bool env_flag_value_set(const char* value);

// True while the middle button drags the view, or the left button drags in a
// view-navigation mode.
bool is_navigating(const AppState& state);

// Unit vector towards the sun for the shadow date and time of the application object.
Vec3 sun_direction();
// The same for a day of the year and a minute of the day (both clamped).
Vec3 sun_direction_for(std::int32_t day, std::int32_t minutes);

FrameKey build_frame_params(std::int32_t width, std::int32_t height);

// True when the viewport exists and can draw this paint; false: the paint uses the CPU raster.
bool ensure_gpu_viewport();
// Brings the held frame up to date for the current state.
void draw_viewport_gl(std::int32_t width, std::int32_t height);
// Composes the overlay and the ghost over the held frame and swaps (direct present only).
void present_direct_frame();
// The viewport's last failure text when there is one, else FALLBACK.
std::string viewport_failure_text(const std::string& fallback);
// Leaves direct present for the read-back path with REASON in the status line.
void direct_present_fallback(const std::string& reason);

// What the scene chunks are built with for the state's display settings: the materials, the
// highlighted face, the selection (EDGE_SELECTION may be null), the guides, dimensions, hidden
// geometry and the opened group; the texture atlas's cells are the caller's.
gpu::MeshBuildOptions viewport_build_options(const std::vector<std::uint32_t>* edge_selection,
                                             std::int32_t highlight);
// The upload step of a full sync: the scene chunks brought up to date and uploaded, with
// the selection and the highlighted face.
void prepare_viewport_frame(const std::vector<std::uint32_t>* edge_selection, std::int32_t highlight,
                            GpuFrameStats& stats);
// The status line while the GPU scene loads: "Loading model… N%" (READY_FRACTION of the
// chunks, rounded half up) while PENDING, the status text from before the first progress
// once nothing is pending (or the one written while the progress showed, which is newer);
// sets the state's chunks-pending flag.
void show_loading_progress(AppState& state, bool pending, float ready_fraction);
// The next paint while a model fills in: the whole window once the model is complete and
// pieces arrived since the view was last drawn (the next paint then draws the view, and until
// it does the status line keeps "Loading model… 100%"), else the status row alone, whose paint
// carries the preparation on by one sync.
void schedule_loading_paint(AppState& state);
// The view was drawn: while pieces are still to come the next paint is scheduled; once the
// model is complete and on screen, the status the progress covered comes back.
void note_loading_view_drawn(AppState& state);

// The transform ghost pending for this paint: filled by the chrome painter, drawn by the
// present over the held frame.
struct PendingGhost {
    bool pending = false;
    TransformGhost ghost;
};
PendingGhost& pending_ghost();

// The viewport's window host over the shell's windowing backend: the one native GL child
// of the main window.
GlWindowHost& main_window_gl_host();

}  // namespace zelkor
