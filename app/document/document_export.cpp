// Export 3D Model, the one-key exports, Export selection, Export 2D Graphic and F9.
#include "app/document/document_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/services/shell_state.h"
#include "app/document/autosave.h"
#include "app/view/cpu_frame.h"
#include "app/view/viewport_presentation.h"
#include "app/document/run_command.h"
#include "app/view/view_camera.h"
#include "app/document/document_files.h"
#include "app/document/document_import.h"
#include "app/selection/window_selection.h"
#include "core/document/model_bounds.h"
#include "core/image/png.h"
#include "exchange/axis_turns.h"
#include "exchange/dxf_writer.h"
#include "exchange/gltf_export.h"
#include "exchange/obj_export.h"
#include "exchange/ply.h"
#include "exchange/stl.h"
#include "platform/files.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace zelkor {

namespace {

// Export 3D Model's formats, in filter order.
struct ExportFormat {
    const char* extension;
    const char* filter_label;
    const char* filter_pattern;
    const char* label;
    bool y_up;
};
constexpr ExportFormat kFormats[6] = {
    {"glb", "glTF Binary (*.glb)", "*.glb", "GLB (Y-up)", true},
    {"gltf", "glTF (*.gltf + .bin)", "*.gltf", "glTF (Y-up)", true},
    {"obj", "Wavefront OBJ + MTL (*.obj)", "*.obj", "OBJ + MTL (Y-up)", true},
    {"stl", "STL, Z-up (*.stl)", "*.stl", "STL (Z-up)", false},
    {"ply", "PLY (*.ply)", "*.ply", "PLY", false},
    {"dxf", "AutoCAD DXF (*.dxf)", "*.dxf", "DXF", false},
};

// Remembered for the session: the format Export 3D Model and Export 2D Graphic used last.
int export_3d_format = 1;
int export_2d_format = 1;

Mesh flattened_model() {
    Mesh flat;
    app().document.flatten_world(flat);
    return flat;
}

// An export refuses what the save refuses: a model with a number past its bounds. True when
// it is refused; the status line is then FAILURE with the sentence naming the value.
bool export_refused_past_bounds(const std::string& failure) {
    AppState& s = app();
    const std::string fault = model_bound_fault(s.document, s.materials, s.root_mesh);
    if (fault.empty()) return false;
    s.status_text = save_failure_text(failure, fault);
    return true;
}

bool write_format(int format, const std::string& path, const Mesh& flat) {
    const MaterialLibrary* library = &app().materials;
    switch (format) {
        case 1: return io::export_glb(path, y_up_copy(flat), library);
        case 2: return io::export_gltf(path, y_up_copy(flat), library);
        case 3: return io::export_obj(path, y_up_copy(flat), library);
        case 4: return io::export_stl(path, flat);
        case 5: return io::export_ply(path, flat);
        // DXF takes the shown lines in place: the flattened copy keeps faces only, and loose
        // edges and curves are lines to draw too.
        default: return export_dxf_document(path, app().document);
    }
}

void export_written(const std::string& path, const std::string& status) {
    AppState& s = app();
    s.last_export_path = path;
    s.status_text = status;
}

// The shape the one-key exports share: their own dialog (no title), the flattened model,
// one writer.
struct QuickExport {
    const char* extension;
    FilterList filters;
    const char* failure;
};

bool ask_quick_export_path(gui::WindowId window, const QuickExport& e, std::string& path) {
    gui::FileDialogSpec spec;
    spec.save = true;
    spec.filters = e.filters;
    spec.default_extension = e.extension + 1;
    spec.initial_folder = dialog_initial_folder(kDialogExports, false);
    spec.initial_name = document_base_name() + e.extension;
    spec.overwrite_prompt = true;
    int filter = 1;
    if (!backend().file_dialog(window, spec, path, filter)) return false;
    remember_dialog_folder(kDialogExports, path);
    return true;
}

}  // namespace

int export_format_of_path(const std::string& path) {
    for (int i = 0; i < 6; ++i)
        if (ends_with_ignore_case(path, std::string(".") + kFormats[i].extension)) return i + 1;
    return 0;
}

ExportChoice export_3d_choice(const std::string& path, int opened_filter, int chosen_filter) {
    const auto valid = [](int f) { return f >= 1 && f <= 6; };
    if (!valid(opened_filter)) opened_filter = 1;
    if (!valid(chosen_filter)) chosen_filter = opened_filter;
    ExportChoice out;
    const int named = export_format_of_path(path);
    // A filter the user moved to is the format asked for, whatever name the field still
    // holds; left as it opened, the name's extension says it.
    out.format = chosen_filter != opened_filter || named == 0 ? chosen_filter : named;
    out.path = path;
    if (named == out.format) return out;
    // The name's extension becomes the format's: a known one is replaced, any other kept
    // in front of it.
    if (named != 0) out.path.resize(path.size() - std::strlen(kFormats[named - 1].extension) - 1);
    out.path += std::string(".") + kFormats[out.format - 1].extension;
    return out;
}

void do_export_3d_model(gui::WindowId window) {
    AppState& s = app();
    FilterList filters;
    for (const ExportFormat& f : kFormats) filters.push_back({f.filter_label, f.filter_pattern});
    const ExportFormat& current = kFormats[export_3d_format - 1];
    int filter = export_3d_format;
    std::string path;
    if (!show_save_dialog(window, "Export 3D Model", filters, current.extension,
                          document_base_name() + "." + current.extension, path, &filter, kDialogExports))
        return;
    if (path.empty()) {
        s.status_text = "Export failed: empty path";
        return;
    }
    const ExportChoice choice = export_3d_choice(path, export_3d_format, filter);
    const int format = choice.format;
    // The dialog asked about replacing the name it was given, not the one the format gave it.
    std::error_code exists_error;
    if (choice.path != path && std::filesystem::exists(choice.path, exists_error) &&
        backend().message_box(window, choice.path + " already exists.\nDo you want to replace it?",
                              "Export 3D Model",
                              gui::MB_YESNO | gui::MB_ICONWARNING) != gui::IDYES) {
        return;
    }
    path = choice.path;
    export_3d_format = format;
    const ExportFormat& f = kFormats[format - 1];
    if (export_refused_past_bounds(std::string("Export failed: ") + f.label)) return;
    const Mesh flat = flattened_model();
    const std::uint64_t faces = flat.count_alive_faces();
    if (faces == 0) {
        s.status_text = "Export: nothing to export (the model is empty)";
        return;
    }
    if (!write_format(format, path, flat)) {
        s.status_text = std::string("Export failed: ") + f.label;
        backend().message_box(window, "Zelkor could not write\n" + path, "Export 3D Model",
                              gui::MB_OK | gui::MB_ICONERROR);
        return;
    }
    export_written(path, std::string("Exported ") + f.label + " (" + std::to_string(faces) + " faces) to " + path +
                             ". Press F9 to open it.");
}

namespace {

// One one-key export: the dialog, the flattened model through WRITE, and the success
// text STATUS makes of the path and the face count.
template <class Write, class Status>
void run_quick_export(gui::WindowId window, const QuickExport& e, Write write, Status status) {
    std::string path;
    if (!ask_quick_export_path(window, e, path)) return;
    if (export_refused_past_bounds(e.failure)) return;
    const Mesh flat = flattened_model();
    if (path.empty() || !write(path, flat)) {
        app().status_text = e.failure;
        return;
    }
    export_written(path, status(path, flat.count_alive_faces()));
}

std::string open_hint(const std::string& path, std::uint64_t) { return "Exported " + path + ". Press F9 to open it."; }

}  // namespace

void do_export_dxf(gui::WindowId window) {
    static const QuickExport e{".dxf", {{"DXF (*.dxf)", "*.dxf"}, {"All", "*.*"}}, "Export DXF failed"};
    run_quick_export(
        window, e, [](const std::string& path, const Mesh&) { return export_dxf_document(path, app().document); },
        open_hint);
}

void do_export_gltf(gui::WindowId window) {
    static const QuickExport e{
        ".glb", {{"glTF Binary (*.glb)", "*.glb"}, {"glTF (*.gltf)", "*.gltf"}, {"All", "*.*"}}, "Export glTF failed"};
    run_quick_export(
        window, e,
        [](const std::string& path, const Mesh& flat) {
            const MaterialLibrary* library = &app().materials;
            return ends_with_ignore_case(path, ".glb") ? io::export_glb(path, y_up_copy(flat), library)
                                                       : io::export_gltf(path, y_up_copy(flat), library);
        },
        open_hint);
}

void do_export_ply(gui::WindowId window) {
    static const QuickExport e{".ply", {{"PLY Files (*.ply)", "*.ply"}, {"All", "*.*"}}, "Export PLY failed"};
    run_quick_export(
        window, e, [](const std::string& path, const Mesh& flat) { return io::export_ply(path, flat); },
        [](const std::string& path, std::uint64_t faces) {
            return "Exported PLY: " + std::to_string(faces) + " faces -> " + path;
        });
}

void do_export_stl(gui::WindowId window) {
    static const QuickExport e{".stl", {{"STL Files (*.stl)", "*.stl"}, {"All", "*.*"}}, "Export STL failed"};
    run_quick_export(
        window, e, [](const std::string& path, const Mesh& flat) { return io::export_stl(path, flat); },
        [](const std::string& path, std::uint64_t faces) {
            return "Exported STL: " + std::to_string(faces) + " faces -> " + path;
        });
}

void do_export_selection() {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) {
        s.status_text = "Export selection: no faces selected";
        return;
    }
    if (export_refused_past_bounds("Export selection: failed to write OBJ")) return;
    Mesh picked;
    // The target faces are ids of the edited mesh (the open group's while one is open).
    active_mesh(s).duplicate_faces(faces, picked);
    const std::uint64_t count = picked.count_alive_faces();
    if (count == 0) {
        s.status_text = "Export selection: nothing to export";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories("zelkor_out", ec);
    const std::string path = "zelkor_out/selection.obj";
    if (!io::export_obj(path, y_up_copy(picked), nullptr)) {
        s.status_text = "Export selection: failed to write OBJ";
        return;
    }
    s.status_text = "Exported " + std::to_string(count) + " face(s) to " + path;
}

namespace {

// The digits at text[at] as a count of pixels (a run too long for 64 bits counts as huge: it
// is clamped like any size past the limit); false when no digit is there.
bool read_pixels(const std::string& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value);
    (void)end;
    if (error == std::errc::result_out_of_range) value = UINT64_MAX;
    return true;
}

void skip_spaces(const std::string& text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
}

int clamp_side(std::uint64_t v) {
    return static_cast<int>(std::clamp<std::uint64_t>(v, 16, 8000));
}

// The typed text as the refusal quotes it: its first 40 bytes (whole characters), then "…".
std::string quoted_read(const std::string& text) {
    std::size_t cut = text.size();
    if (cut > 40) {
        cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    return "\"" + text.substr(0, cut) + (cut < text.size() ? "\xe2\x80\xa6" : "") + "\"";
}

}  // namespace

ImageSizeRead read_image_size(const std::string& typed, int view_width, int view_height) {
    ImageSizeRead out;
    std::size_t first = 0, last = typed.size();
    while (first < last && (typed[first] == ' ' || typed[first] == '\t')) ++first;
    while (last > first && (typed[last - 1] == ' ' || typed[last - 1] == '\t')) --last;
    const std::string text = typed.substr(first, last - first);
    const std::string hint = " (such as 1920 x 1080)";
    std::size_t at = 0;
    std::uint64_t w = 0, h = 0;
    bool two = false;
    bool form = read_pixels(text, at, w);
    if (form && at < text.size()) {
        skip_spaces(text, at);
        const char sep = at < text.size() ? text[at] : '\0';
        form = sep == 'x' || sep == 'X' || sep == '*' || sep == ',' || sep == ';';
        if (form) {
            ++at;
            skip_spaces(text, at);
            form = read_pixels(text, at, h) && at == text.size();
            two = true;
        }
    }
    if (!form) {
        out.message = "read " + quoted_read(text) +
                      ", not a size \xe2\x80\x94 type two positive whole numbers, width x height" +
                      hint;
        return out;
    }
    if (w == 0 || (two && h == 0)) {
        const std::string read =
            two ? std::to_string(w) + " x " + std::to_string(h) : std::to_string(w);
        out.message = "read " + read +
                      " \xe2\x80\x94 the width and height must be positive whole numbers" + hint;
        return out;
    }
    // One width keeps the view's proportions (a width far past the limit is taken as 1e12,
    // which gives the same clamped sides and stays in range).
    if (!two) {
        const double side = static_cast<double>(std::min<std::uint64_t>(w, 1000000000000ull));
        h = static_cast<std::uint64_t>(std::lround(static_cast<double>(std::max(view_height, 0)) *
                                                   side / std::max(view_width, 1)));
    }
    out.ok = true;
    out.width = clamp_side(w);
    out.height = clamp_side(h);
    return out;
}

namespace {

ExportOverlayPainter& overlay_painter_slot() {
    static ExportOverlayPainter painter;
    return painter;
}

// The overlays over the ray-cast RGBA frame, through a surface holding the frame.
void paint_overlays(std::vector<std::uint8_t>& rgba, int width, int height) {
    const ExportOverlayPainter& painter = overlay_painter_slot();
    if (!painter) return;
    std::vector<std::uint8_t> bgrx(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        bgrx[i] = rgba[i + 2];
        bgrx[i + 1] = rgba[i + 1];
        bgrx[i + 2] = rgba[i];
        bgrx[i + 3] = 255;
    }
    gui::ImagePaintSurface surface(width, height);
    surface.draw_image(0, 0, bgrx.data(), width, height, false);
    painter(surface, width, height);
    rgba = surface.rgba();
}

}  // namespace

void set_export_overlay_painter(ExportOverlayPainter painter) { overlay_painter_slot() = std::move(painter); }

namespace {

// The view drawn by the OpenGL viewport at WIDTH x HEIGHT and read back into RGBA rows, top
// row first; false when the viewport is not usable or gave no frame of that size. The frame
// is drawn afresh (the held one may be of the window's size), never presented: the window
// shows it only after its next paint redraws it at the window's size.
bool gpu_view_pixels(int width, int height, std::vector<std::uint8_t>& rgba) {
    AppState& s = app();
    if (!ensure_gpu_viewport()) return false;
    s.frame_cached = false;
    draw_viewport_gl(width, height);
    if (!s.gl_enabled || s.gl_failed) return false;
    std::vector<std::uint8_t> read;
    const std::vector<std::uint8_t>* bgra = &read;
    if (s.direct_present_active) {
        GpuFrameStats stats;
        if (!s.gpu_viewport.read_frame(read, width, height, stats, true)) return false;
    } else if (s.readback_valid && s.readback_width == width && s.readback_height == height) {
        bgra = &s.readback_pixels;  // the read-back path read the frame as it drew it
    } else {
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (bgra->size() < row * static_cast<std::size_t>(height)) return false;
    rgba.resize(row * static_cast<std::size_t>(height));
    // OpenGL's rows come bottom first, in blue, green, red order.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = bgra->data() + row * static_cast<std::size_t>(height - 1 - y);
        std::uint8_t* to = rgba.data() + row * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < row; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = 255;
        }
    }
    return true;
}

}  // namespace

bool render_view_to_pixels(int width, int height, std::vector<std::uint8_t>& rgba) {
    AppState& s = app();
    // The camera's aspect follows the image while it renders, and the overlays are
    // projected with it.
    const std::int32_t old_width = s.view_width, old_height = s.view_height;
    s.view_width = width;
    s.view_height = height;
    update_camera_from_orbit();
    // The GPU viewport's frame when it can give one, else the ray-caster's.
    const bool ok =
        (gpu_view_pixels(width, height, rgba) || raycast_view(rgba, width, height)) &&
        rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (ok) paint_overlays(rgba, width, height);
    s.view_width = old_width;
    s.view_height = old_height;
    update_camera_from_orbit();
    s.scene_dirty = true;
    if (!ok) return false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

void do_export_2d_graphic(gui::WindowId window, const TextPrompt& ask) {
    AppState& s = app();
    const std::string ext = export_2d_format == 2 ? "jpg" : "png";
    const FilterList filters = {{"PNG image (*.png)", "*.png"}, {"JPEG image (*.jpg)", "*.jpg;*.jpeg"}};
    int filter = export_2d_format;
    std::string path;
    if (!show_save_dialog(window, "Export 2D Graphic", filters, ext, document_base_name() + "." + ext, path, &filter,
                          kDialogExports))
        return;
    const bool jpeg = ends_with_ignore_case(path, ".jpg") || ends_with_ignore_case(path, ".jpeg") ||
                      (filter == 2 && !ends_with_ignore_case(path, ".png"));
    export_2d_format = jpeg ? 2 : 1;
    std::string size = std::to_string(s.view_width) + " x " + std::to_string(s.view_height);
    if (!ask("Export 2D Graphic", "Image size in pixels (width x height):", size, "Export")) return;
    const ImageSizeRead read = read_image_size(size, s.view_width, s.view_height);
    if (!read.ok) {
        s.status_text = "Export 2D Graphic: " + read.message;
        backend().invalidate(window);
        return;
    }
    const int width = read.width, height = read.height;
    std::vector<std::uint8_t> rgba;
    if (!render_view_to_pixels(width, height, rgba)) {
        s.status_text = "Export 2D Graphic failed: the view could not be rendered";
        backend().invalidate(window);
        return;
    }
    bool ok = false;
    if (jpeg) {
        std::string bytes;
        const int written = stbi_write_jpg_to_func(
            [](void* ctx, void* data, int n) {
                static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(n));
            },
            &bytes, width, height, 4, rgba.data(), 92);
        ok = written != 0 && static_cast<bool>(platform::write_file_atomic(path, bytes));
    } else {
        ok = write_png(path, width, height, rgba, kPngDeflate);
    }
    if (ok) {
        export_written(path, "Exported " + path + " (" + std::to_string(width) + " x " + std::to_string(height) +
                                 "). Press F9 to open it.");
    } else {
        s.status_text = "Export 2D Graphic failed";
        backend().message_box(window, "Zelkor could not write\n" + path, "Export 2D Graphic",
                              gui::MB_OK | gui::MB_ICONERROR);
    }
    backend().invalidate(window);
}

void open_last_export() {
    AppState& s = app();
    if (s.last_export_path.empty()) {
        s.status_text = "No export yet — F5 / F6 / Ctrl+Shift+E/D/B first";
        return;
    }
    if (backend().shell_open(s.last_export_path, false)) {
        s.status_text = "Opened " + s.last_export_path;
        return;
    }
    const std::string& p = s.last_export_path;
    std::size_t cut = p.find_last_of('\\');
    if (cut == std::string::npos) cut = p.find_last_of('/');
    if (cut != std::string::npos) backend().shell_open(p.substr(0, cut), true);
    s.status_text = "Open export failed — tried folder";
}

}  // namespace zelkor
