// The frame of the heads-up display: the switches the pass reads and the two passes of the
// window (on the overlay canvas after a GPU frame; on the painting surface over a CPU
// frame). Each pass fills the performance trace's stage timing table without allocating.
#pragma once
#include <cstdint>

#include "app/hud/gdi_overlay.h"
#include "app/services/perf_trace.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

// Whether the next pass times its stages (set by the canvas pass to whether the
// performance log is open).
extern bool hud_perf_enabled;
// Set while a picture of the view is painted: the frame under the overlays is the
// ray-caster's, which draws the dimensions' lines and end marks itself.
extern bool hud_over_raycast_frame;
// Set by each pass: the GPU frame under the canvas pass drew the selected edges itself, so
// the selection stage leaves them (and the curves) to it.
extern bool gpu_drew_selection;

// The device context's font of the UI message font at the current scale.
GdiFont ui_overlay_font();

// The canvas pass after a GPU frame: begins the canvas's frame, runs the HUD on it and
// writes the slow-pass line when the log is open. Text is measured on one pango context
// kept for the process.
void draw_gpu_overlays(bool interacting);

// The device-context pass over a CPU frame already on SURFACE at (X, Y), WIDTH x HEIGHT,
// with FONT selected: the stages' coordinates are viewport pixels, clipped to the viewport.
void draw_cpu_overlays(gui::PaintSurface& surface, int x, int y, int width, int height, bool interacting,
                       const GdiFont& font);

// The overlays a picture of the view takes, on SURFACE (WIDTH x HEIGHT, already holding
// the ray-cast frame) through the device-context route at scale 1: the section cut, the
// section planes with their labels, the text notes and the dimensions' values (their lines
// and end marks are the ray-caster's). The view's camera and size must be the picture's.
void draw_export_overlays(gui::PaintSurface& surface, int width, int height);

// The text measurer of both passes.
const gui::TextMeasurer& overlay_measure_context();

}  // namespace zelkor
