#include "app/chrome_services.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/gui_services.h"
#include "app/perf_trace.h"
#include "app/persistence_services.h"
#include "app/shell.h"
#include "app/ui_scale.h"

namespace zelkor {

const char* const kShortcutSummary =
    "Zelkor — C Circle · D Door · W Window · F Offset · Shift+A Array · L Line · R Rectangle · "
    "P Push/Pull · M Move · Q Rotate · S Scale · E Erase · T Tape · B Paint · Space Select · "
    "Ctrl+Z Undo · Ctrl+Y Redo · Ctrl+S Save · Ctrl+O Open";

std::vector<gui::MenuItem> create_menu_bar() { return {}; }

std::int32_t toolbar_area_height() { return 0; }

namespace {
std::string display_name() {
    const std::string& p = app().document_path;
    if (p.empty()) return app().untitled_name;
    return std::filesystem::path(p).filename().string();
}
}  // namespace

void paint_main_window(gui::WindowId window) {
    PaintFigures& pf = perf_trace().paint;
    for (double& s : pf.stamps) s = perf_clock_ms();
    pf.frame_produced = false;
    pf.swap_ms = pf.pace_ms = pf.present_ms = 0;
    gui::PaintSurface* surface = backend().paint_surface(window);
    if (!surface) return;
    const AppState& s = app();
    const int w = surface->width();
    const int h = surface->height();
    const int status_h = ui_scaled(24);
    surface->fill_rect({0, 0, w, h}, 0xF0F0F0);
    surface->fill_rect({0, toolbar_area_height(), s.view_width, toolbar_area_height() + s.view_height}, 0xE9EDF2);
    pf.stamps[1] = pf.stamps[2] = pf.stamps[3] = pf.stamps[4] = perf_clock_ms();
    surface->fill_rect({0, h - status_h, w, h}, 0xDCDCDC);
    surface->draw_text({ui_scaled(6), h - status_h, w, h}, s.status_text, ui_message_font(backend()), 0x202020);
    pf.stamps[5] = pf.stamps[6] = pf.stamps[7] = perf_clock_ms();
}

void update_viewport_size(gui::WindowId window) {
    AppState& s = app();
    const gui::Rect r = backend().client_rect(window);
    s.view_width = std::max(64, r.width());
    s.view_height = std::max(64, r.height() - toolbar_area_height() - ui_scaled(24));
    s.scene_dirty = true;
    backend().invalidate(window);
}

void update_window_title() {
    const AppState& s = app();
    if (s.main_window)
        backend().set_window_text(s.main_window, window_title_text(s.modified, display_name(), "Zelkor"));
}

void invalidate_viewport(gui::WindowId window) { backend().invalidate(window); }

void hide_toolbar_tooltip(gui::WindowId window) {
    if (!app().tooltip_window) return;
    backend().kill_timer(window, 7);
    backend().hide_tooltip(window);
}

void release_shift_lock(gui::WindowId window) {
    if (!shell().shift_lock_held) return;
    shell().shift_lock_held = false;
    backend().invalidate(window);
}

bool confirm_save_changes(gui::WindowId window) {
    AppState& s = app();
    join_background_save(window);
    if (!s.modified) return true;
    std::string name = display_name();
    if (name.empty()) name = "Untitled";
    const int answer = backend().message_box(window, "Save changes to “" + name + "”?", "Zelkor",
                                             gui::MB_YESNOCANCEL | gui::MB_ICONQUESTION);
    if (answer == gui::IDCANCEL) return false;
    if (answer == gui::IDNO) return true;
    // Yes: an untitled model needs the save dialog, which is not here yet, so it
    // stays modified and the window stays open.
    if (s.document_path.empty()) return false;
    if (!save_native_model(s.document_path, s.document, s.materials, s.root_mesh)) return false;
    s.modified = false;
    s.modified_since_autosave = false;
    s.change_count = 0;
    discard_autosave_files();
    update_window_title();
    return true;
}

void adopt_opened_document(LoadedModel& model, bool ok, const std::string& path, double t0, double t1) {
    AppState& s = app();
    if (!ok) {
        const std::string reason = model.message.empty() ? "The file could not be read." : model.message;
        backend().message_box(s.main_window,
                              "Zelkor could not open\n" + path + "\n\n" + reason +
                                  "\n\nThe model on screen has not been changed.",
                              "Open", gui::MB_OK | gui::MB_ICONERROR);
        s.status_text = "Could not open the file: " + reason;
        return;
    }
    s.document.adopt(model.document);
    s.root_mesh = &s.document.model_mesh();
    *s.root_mesh = std::move(model.mesh);
    s.materials = std::move(model.materials);
    s.document_path = path;
    s.modified = false;
    s.modified_since_autosave = false;
    s.change_count = 0;
    discard_autosave_files();
    s.selected_faces.clear();
    s.selected_edges.clear();
    s.selected_curve_ids.clear();
    s.history.clear();
    s.open_node = nullptr;
    if (!s.document.scenes.empty()) apply_scene_camera(s.document.scenes.front());
    if (std::FILE* f = perf_log_file()) {
        std::fprintf(f, "%.3f open %.2f\n", t1, t1 - t0);
        std::fflush(f);
    }
    s.status_text = "Loaded " + std::filesystem::path(path).filename().string();
    s.scene_dirty = true;
    update_window_title();
}

void open_or_import_file(gui::WindowId window, const std::string& path) {
    backend().message_box(window,
                          "Zelkor could not open\n" + path +
                              "\n\nThe file could not be read.\n\nThe model on screen has not been changed.",
                          "Open", gui::MB_OK | gui::MB_ICONERROR);
    app().status_text = "Open failed";
}

void activate_tool(ToolKind kind) {
    AppState& s = app();
    s.active_tool.reset();
    s.active_tool_kind = kind;
    s.inference.clear_anchor();
    s.tool_context.mesh = s.open_node ? &s.open_node->mesh : s.root_mesh;
    s.tool_context.engine = &s.inference;
    s.tool_context.history = &s.history;
    s.tool_context.document = &s.document;
    s.tool_context.current_material = s.current_material;
}

void ensure_library_definitions() {}
void choose_door_or_window(int) {}

void update_camera_from_orbit() {
    AppState& s = app();
    const float cy = std::cos(s.orbit_yaw), sy = std::sin(s.orbit_yaw);
    const float cp = std::cos(s.orbit_pitch), sp = std::sin(s.orbit_pitch);
    s.view_camera.target = s.orbit_target;
    s.view_camera.eye = s.orbit_target + s.orbit_distance * Vec3{cy * cp, sy * cp, sp};
    s.view_camera.up = {0.0f, 0.0f, 1.0f};
}

void apply_scene_camera(const Scene& scene) {
    AppState& s = app();
    const Vec3 d = scene.eye - scene.target;
    float dist = length(d);
    if (dist < 1e-4f) dist = 3.0f;
    s.orbit_target = scene.target;
    s.orbit_distance = std::clamp(dist, 0.01f, 200.0f);
    s.orbit_pitch = std::clamp(std::asin(std::clamp(d.z / std::max(length(d), 1e-12f), -1.0f, 1.0f)), -1.5533f, 1.5533f);
    s.orbit_yaw = std::atan2(d.y, d.x);
    s.view_camera.fov = scene.fov;
    update_camera_from_orbit();
}

bool save_view_screenshot(gui::WindowId window, const std::string& base_path) {
    return backend().write_window_png(window, base_path + ".png", nullptr);
}

MeasurementBoxContent measurement_box_content() { return {}; }

std::string compose_tool_hint(const std::string& status) { return status; }

void close_for_update(gui::WindowId window) {
    ShellState& sh = shell();
    if (sh.in_menu_loop || sh.in_size_move || app().left_drag || app().middle_drag || backend().get_capture()) {
        backend().set_timer(window, 5, 1000);
        return;
    }
    std::string error;
    if (!write_recovery_copies(window, 0, sh.pending_update_version, &error)) {
        app().status_text = "Your work in this window was not kept for the update: " + error;
        return;
    }
    sh.close_confirmed = true;
    backend().post_message(window, gui::WM_CLOSE, 0, 0);
}

void show_welcome_window(gui::WindowId) {}

int dump_tool_icons(const std::string& folder, int) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return ec ? 1 : 0;
}

}  // namespace zelkor
