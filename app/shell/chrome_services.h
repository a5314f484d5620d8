// The chrome, document actions and view services as the shell calls them, in one include:
// the shell's own paint of the main window (the chrome bands, the 3-D view and the status
// line) and the CPU frame it shows, beside the headers of the chrome layout, the document's
// files, the measurement box, the welcome window and the icon export that hold the rest.
// Lower folders include those headers, never this one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/actions/tool_switching.h"
#include "app/view/view_camera.h"
#include "app/actions/tool.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/icon_export.h"
#include "app/dialogs/welcome_window.h"
#include "app/document/document_files.h"
#include "app/input/typed_value.h"
#include "app/services/gui_services.h"
#include "app/view/cpu_frame.h"
#include "core/document/document.h"
#include "core/persist/native_file.h"
#include "platform/gui/backend.h"

namespace zelkor {

struct AppState;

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

// The whole window, painted now, with the live frame of the OpenGL viewport where it shows
// its own, written to PATH (UTF-8): a PNG when the path ends in ".png" (any case), else a
// 32-bit top-down BMP. False when there is no painted window, the viewport's frame could
// not be read, or the file could not be written whole.
bool capture_window_image(gui::WindowId window, const std::string& path);

}  // namespace zelkor
