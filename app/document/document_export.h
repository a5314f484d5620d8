// The window's exports: the model in six formats, the four one-key exports, the
// selected faces to a fixed OBJ file, a picture of the view, and F9 opening the
// file last written.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/paint_surface.h"

namespace zelkor {

// Export 3D Model: 1 GLB, 2 glTF, 3 OBJ, 4 STL, 5 PLY, 6 DXF, by the filter the user
// chose, else (the filter left as the dialog opened) by the path's extension, else by that
// filter; the file written carries the format's extension.
void do_export_3d_model(gui::WindowId window);
// The format of a path's extension (any case); 0 when it names none of the six.
int export_format_of_path(const std::string& path);
// What Export 3D Model writes for the dialog's answer: the format (a filter moved away from
// OPENED_FILTER wins over the name; otherwise the name's extension, else the filter) and the
// path with its extension made that format's (a known one replaced, any other kept before it).
struct ExportChoice {
    int format = 1;
    std::string path;
};
ExportChoice export_3d_choice(const std::string& path, int opened_filter, int chosen_filter);
// The one-key exports: their own save dialog, the flattened model, one writer.
void do_export_dxf(gui::WindowId window);
void do_export_gltf(gui::WindowId window);
void do_export_ply(gui::WindowId window);
void do_export_stl(gui::WindowId window);
// The target faces to "zelkor_out/selection.obj" below the working folder.
void do_export_selection();
// The modal one-line prompt the caller offers: CAPTION over PROMPT, the edit holding VALUE,
// the confirming button OK_LABEL; true with VALUE when confirmed.
using TextPrompt = std::function<bool(const std::string& caption, const std::string& prompt, std::string& value,
                                      const std::string& ok_label)>;
// Export 2D Graphic: a PNG or JPEG of the view at a size typed into ASK (the menu passes the
// shell's prompt; dialogs sit above the document's files).
void do_export_2d_graphic(gui::WindowId window, const TextPrompt& ask);
// The typed "width x height" (the two whole numbers apart by x, X, *, comma or semicolon,
// spaces allowed around it) or one width keeping the view's proportions, each side clamped
// to 16..8000. Anything else, or a side of 0, is refused with a sentence saying what was read.
struct ImageSizeRead {
    bool ok = false;
    std::string message;
    int width = 0, height = 0;
};
ImageSizeRead read_image_size(const std::string& text, int view_width, int view_height);
// The view rendered into WIDTH x HEIGHT RGBA pixels (alpha 255): the OpenGL viewport's frame
// read back when the viewport is usable, else the ray-cast frame, with the overlays painted
// over it when a painter is set. The view's size is the picture's meanwhile and comes back.
bool render_view_to_pixels(int width, int height, std::vector<std::uint8_t>& rgba);
// What the picture of the view takes from the heads-up display (the section cut, the
// section and text labels, the dimensions' texts), painted over the ray-cast frame on
// SURFACE (WIDTH x HEIGHT) while the camera and the view size are the picture's. The
// display sets it at start-up; none leaves the picture as the ray-caster made it.
using ExportOverlayPainter = std::function<void(gui::PaintSurface& surface, int width, int height)>;
void set_export_overlay_painter(ExportOverlayPainter painter);
// F9: the last exported file opened with its program, else its folder.
void open_last_export();

}  // namespace zelkor
