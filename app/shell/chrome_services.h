// The chrome, document actions and view services as the shell calls them.
// Their full forms belong to the chrome, menu-command and view layers; this
// holds the least the window needs to run: a paint of the background, the
// status line and the empty viewport, sizing without chrome, the save question
// and the open paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/actions/tool_switching.h"
#include "app/actions/view_camera.h"
#include "app/actions/tool.h"
#include "core/document/document.h"
#include "core/persist/native_file.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct AppState;

// One line of about the shortcuts, shown in the status line at start.
extern const char* const kShortcutSummary;

// Height of the toolbar area (no toolbars yet: 0).
std::int32_t toolbar_area_height();
// The paint of the main window into its kept back buffer: the chrome bands, the 3-D view
// (GPU frame, read-back pixels or CPU raster) and the status line, each only when the
// paint's region reaches it, then copied to the window clipped to that region (around a
// GL child that shows its own frame, only the chrome), and the direct present before or
// after the chrome.
void paint_main_window(gui::WindowId window);
// The camera the overlays of a painted frame use: a frame read back from the GPU can lag the
// view while it moves (the render thread drew it a moment ago), and then its own camera, so
// that the overlays sit on its pixels; else the view camera. GPU_READY: the GPU viewport
// drew this paint.
Camera overlay_camera(const AppState& s, bool gpu_ready);
// The view drawn by the CPU ray-caster at (x, y) of the surface.
struct CpuFrameSize {
    std::int32_t width = 0, height = 0;
};
// The size the CPU frame is rendered at this paint (half the viewport while the view moves
// or the OpenGL viewport is still being prepared).
CpuFrameSize cpu_frame_size(const AppState& s, bool gl_preparing);
void draw_cpu_raster(gui::PaintSurface& surface, int x, int y);
// The current view rendered by the CPU ray-caster at WIDTH x HEIGHT into RGBA
// pixels, rows top-down.
bool raycast_view(std::vector<std::uint8_t>& rgba, int width, int height);
void update_viewport_size(gui::WindowId window);
void update_window_title();
// Marks the viewport and the status row for repainting (no erase).
void invalidate_viewport(gui::WindowId window);
// Marks the status row alone for repainting.
void invalidate_status_row(gui::WindowId window);
// Marks the toolbar band and, when shown, the palette column for repainting.
void invalidate_chrome_bands(gui::WindowId window);
// Marks the tray column for repainting (nothing while the tray is hidden).
void invalidate_tray_area(gui::WindowId window);
void hide_tracking_tooltip(gui::WindowId window);
// Ends the inference lock that holding Shift took (nothing when Shift took none) and, with a
// window (not 0), repaints it.
void end_shift_lock(gui::WindowId window);
// "Save changes to “<name>”?" with Yes, No and Cancel when the model is
// modified; false when cancelled or when saving left it modified.
bool confirm_save_changes(gui::WindowId window);
// Takes over a loaded model, or reports why it could not be read.
void adopt_opened_document(LoadedModel& model, bool ok, const std::string& path, double t0, double t1);
// The non-null direct children of the document root, in child order.
std::vector<SceneNode*> root_children(const Document& document);
// Opens a file by its extension: a native model, a COLLADA or SKP document, or
// another exchange file as a new untitled model.
void open_or_import_file(gui::WindowId window, const std::string& path);

bool save_view_screenshot(gui::WindowId window, const std::string& base_path);
struct MeasurementBoxContent {
    std::string label;
    std::string value;
    bool typing = false;
};
MeasurementBoxContent measurement_box_display();
void show_welcome_window(gui::WindowId owner);
// Writes the tool icons as PNG files and their audit (app/chrome/icon_export.h);
// returns the exit code.
int dump_tool_icons(const std::string& folder, int size);

}  // namespace zelkor
