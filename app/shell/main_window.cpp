#include "app/shell/main_window.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/actions/component_thumbnails.h"
#include "app/actions/definition_actions.h"
#include "app/actions/door_window_placement.h"
#include "app/actions/scene_playback.h"
#include "app/actions/solid_check.h"
#include "app/app_state.h"
#include "tools/inference.h"
#include "app/chrome/entity_info_panel.h"
#include "app/chrome/instructor_panel.h"
#include "app/chrome/model_info_texts.h"
#include "app/services/status_texts.h"
#include "app/chrome/toolbars.h"
#include "app/chrome/tool_cursors.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/chrome/toolbar_buttons.h"
#include "app/shell/chrome_services.h"
#include "exchange/import_into_mesh.h"
#include "app/shell/idle_preparation.h"
#include "app/actions/interactive_ops.h"
#include "app/chrome/menu_state.h"
#include "app/document/model_load.h"
#include "app/services/perf_trace.h"
#include "app/shell/warm_up.h"
#include "app/document/persistence_services.h"
#include "app/selection/selection_summary.h"
#include "app/services/shell_state.h"
#include "app/chrome/solid_cache.h"
#include "app/services/ui_scale.h"
#include "app/update/update_services.h"
#include "app/input/window_input.h"
#include "app/view/viewport_presentation.h"
#include "core/foundation/background.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf8.h"
#include "core/mesh/record_blocks.h"
#include "platform/env.h"
#include "platform/files.h"

#ifdef ZELKOR_REPLACED_ALLOCATOR
#include "core/alloc/big_block.h"
#endif

namespace zelkor {

using namespace gui;

namespace {

int g_capture = -1;

bool navigation_drag_active() { return is_navigating(app()); }

void on_create(WindowId window) {
    AppState& s = app();
    s.main_window = window;
    apply_window_dpi(backend(), window, window_dpi(backend(), window));
    ensure_library_definitions();
    choose_door_or_window(0);
    // The first paint already shows the default scene's camera.
    Scene start;
    start.target = {0.0f, 0.0f, 1.2f};
    const float yaw = -0.905f, pitch = 0.117f, dist = 19.0f;
    start.eye = start.target + dist * Vec3{std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch),
                                           std::sin(pitch)};
    start.fov = 35.0f;
    start.apply_camera();
    s.scene_dirty = true;
    activate_tool(kToolSelect);
    // The start-up key hint stands in the status line until the first tool is chosen.
    s.status_text = kShortcutSummary;
    update_window_title();
    if (!autosave_timer_held()) backend().set_timer(window, 1, 120000);
    backend().set_timer(window, 2, 100);
    backend().set_timer(window, 4, 5000);
    // The tracking tooltip is a popup of the backend; it always exists here.
    s.tooltip_window = true;
}

void on_size(WindowId window, LPARAM lparam) {
    AppState& s = app();
    const int w = get_x_lparam(lparam) < 0 ? static_cast<int>(loword(static_cast<std::uint64_t>(lparam)))
                                             : get_x_lparam(lparam);
    const int h = get_y_lparam(lparam) < 0 ? static_cast<int>(hiword(static_cast<std::uint64_t>(lparam)))
                                             : get_y_lparam(lparam);
    fit_viewport_to_client(w, h);
    hide_tracking_tooltip(window);
    s.scene_dirty = true;
    backend().invalidate(window);
}

void on_destroy(WindowId window) {
    ShellState& sh = shell();
    clear_tool_cursors();
    // Settings first, then background work, timers, the GL threads, the tooltip.
    if (update_ui_state().closing_for_update) {
        // Another window may have saved its recent files meanwhile: keep its list.
        recent_files() = split_bar_list(load_settings(settings_path()).recent_files);
    }
    save_live_settings();
    save_update_settings();
    clear_crash_marker(crash_marker_path(), static_cast<std::uint32_t>(::getpid()));
    join_background_save(window, true);
    abandon_model_load();
    join_model_load();
    sh.table_workers_stop.exchange(1);
    background::set_held(false);
    finish_warm_tables();
    finish_group_spare();
    if (autosave_running()) finish_autosave(window);
    discard_autosave_files();
    for (std::uintptr_t id : {1, 2, 3, 4, 5}) backend().kill_timer(window, id);
    update_abort.exchange(1);
    update_ui_state().download_cancel.exchange(true);
    // Every worker the shell started stops at its safe point and is joined.
    sh.workers.cancel_and_join_all();
    abandon_solid_scan();
    if (gl_prepare_pending() && sh.gl_ready_event) sh.gl_ready_event->wait();
    join_gl_prepare_thread();
    shutdown_render_thread(app().render_thread);
    if (app().tooltip_window) {
        backend().hide_tooltip(window);
        app().tooltip_window = false;
    }
    backend().post_quit_message(0);
}

LRESULT on_query_end_session(WindowId window, LPARAM lparam) {
    ShellState& sh = shell();
    UpdateUiState& us = update_ui_state();
    if (lparam & ENDSESSION_CLOSEAPP) {
        const std::string version = us.newer_known ? us.known_manifest.version : std::string();
        if (!sh.close_confirmed) {
            std::string error;
            if (write_recovery_copies(window, false, version, &error)) {
                us.closing_for_update = true;
                sh.close_confirmed = true;
                return 1;
            }
        } else if (us.closing_for_update) {
            std::string error;
            write_recovery_copies(window, us.installing_copies, version, &error);
            return 1;
        }
    }
    if (!sh.close_confirmed && !confirm_save_changes(window)) return 0;
    sh.close_confirmed = true;
    return 1;
}

// The tracking tooltip asks for its text: tool ids from 3000 name tool kind id - 3000,
// 2000 to 2999 are toolbar commands, smaller ids name the tool kind itself.
LRESULT on_notify(WindowId window, WPARAM wparam, LPARAM lparam) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(static_cast<std::uintptr_t>(lparam));
    if (!app().tooltip_window || !info || info->hdr.hwndFrom != kTrackingTooltip ||
        info->hdr.code != TTN_GETDISPINFOW)
        return backend().def_window_proc(window, WM_NOTIFY, wparam, lparam);
    const std::uint64_t id = info->hdr.idFrom;
    auto tool_name = [](std::uint64_t kind) {
        return utf8_to_utf16(tool_display_name(kind > 0x7FFFFFFF ? -1 : static_cast<ToolKind>(kind)));
    };
    const std::u16string text = id >= 3000   ? tool_name(id - 3000)
                                : id >= 2000 ? command_tooltip(static_cast<std::int32_t>(id))
                                             : tool_name(id);
    const std::size_t n = std::min<std::size_t>(text.size(), std::size(info->szText) - 1);
    std::copy_n(text.data(), n, info->szText);
    info->szText[n] = 0;
    info->lpszText = info->szText;
    return 0;
}

LRESULT on_set_cursor(WindowId window, WPARAM wparam, LPARAM lparam) {
    if (loword(static_cast<std::uint64_t>(lparam)) != HTCLIENT)
        return backend().def_window_proc(window, WM_SETCURSOR, wparam, lparam);
    static const bool probe = platform::get_env("ZELKOR_CURSOR_PROBE").has_value();
    if (!probe) {
        Point p;
        if (!backend().cursor_client_pos(window, p))
            return backend().def_window_proc(window, WM_SETCURSOR, wparam, lparam);
        if (in_top_or_left_toolbar(p.x, p.y) || in_status_bar(p.y) || in_tray_panel(p.x, p.y)) return backend().def_window_proc(window, WM_SETCURSOR, wparam, lparam);
    }
    const ViewportCursor cursor = viewport_cursor(app().nav_mode, input_state().walk_mode, app().active_tool_kind);
    if (cursor.shape >= 0)
        show_tool_cursor(cursor.shape);
    else
        backend().set_cursor(cursor.stock);
    return 1;
}

void on_timer(WindowId window, WPARAM id) {
    AppState& s = app();
    ShellState& sh = shell();
    switch (id) {
        case 1:
            autosave_tick(window, false);
            save_settings_if_changed();
            break;
        case 2: {
            const std::uint64_t now = shell_tick_ms();
            if (sh.deferred_refresh_tick != 0 && !navigation_drag_active() && now - sh.deferred_refresh_tick >= 150) {
                sh.deferred_refresh_tick = 0;
                invalidate_viewport(window);
            }
            // Resting on a snap for a second acquires it as a reference.
            if (!s.left_drag && !s.middle_drag && tool_dwells_on_snaps(s.active_tool_kind)) {
                if (s.inference.update_hover_dwell(s.hover_snap, 0.1f)) invalidate_viewport(window);
            } else {
                s.inference.clear_hover();
            }
            if (background::is_held() && !s.left_drag && !s.middle_drag &&
                now - perf_trace().last_input_tick >= 1000)
                background::set_held(false);
            start_idle_cache_warming(window);
            start_group_spare_reserve(window);
            sh.workers.reap();
#ifdef ZELKOR_REPLACED_ALLOCATOR
            trim_big_blocks(kBigBlockIdleTrimMs);
#endif
            // A closed model's element arrays go back to the system once they have rested,
            // also when no other array is released to notice it.
            trim_record_blocks(kRecordBlockIdleMs);
            break;
        }
        case 3: {
            const std::uint64_t now = shell_tick_ms();
            const std::uint64_t prev = sh.last_animation_tick;
            sh.last_animation_step =
                (prev != 0 && prev < now && now - prev < 1000) ? static_cast<double>(now - prev) / 1000.0 : 0.033;
            if (const auto fixed = fixed_animation_step_s()) sh.last_animation_step = *fixed;
            sh.last_animation_tick = now;
            scene_playback_tick(static_cast<float>(sh.last_animation_step));
            invalidate_viewport(window);
            break;
        }
        case 4: update_schedule_tick(window); break;
        case 5: deferred_update_tick(window); break;
        case kUpdateDialogTimer: update_dialog_tick(window); break;
        case 6: grouped_button_timer(window); break;
        case 7:
            backend().kill_timer(window, id);
            show_chrome_tooltip();
            break;
        case 12:
            backend().kill_timer(window, id);
            if (id == 12) {
                // The deferred lines of a large edge selection are built on the next frame.
                // The timer is one-shot: a later large selection arms it again.
                s.edge_lines_rebuild_now = true;
                s.edge_lines_timer_armed = false;
                invalidate_viewport(window);
            }
            break;
        case 9: {
            // The idle warm-up: steps for at most 4 ms a tick, only while no input or paint
            // waits and no drag runs; at its end the timer goes.
            const double start = perf_clock_ms();
            constexpr std::uint32_t kWaiting = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_PAINT | QS_RAWINPUT |
                                               QS_TOUCH | QS_POINTER;
            while (warm_up_state().step_index >= 0 && !(backend().queue_status(kWaiting) >> 16) &&
                   !s.left_drag && !s.middle_drag && perf_clock_ms() - start < 4.0)
                warm_up_step();
            if (warm_up_state().step_index < 0) backend().kill_timer(window, 9);
            break;
        }
        default:
            backend().def_window_proc(window, WM_TIMER, id, 0);
    }
}

}  // namespace

namespace {

// What the tray showed at the capture's paint: its areas, the Instructor's title, the
// Model Info and Outliner lines and the view settings the tray sets.
std::string tray_capture_text() {
    std::string text;
    char buf[160];
    for (const TrayHitArea& a : tray_state().tray_hit_areas) {
        std::snprintf(buf, sizeof buf, "tray_area\t%d\t%d\t%d,%d,%d,%d\n", a.kind, a.arg, a.rect.left, a.rect.top,
                      a.rect.right, a.rect.bottom);
        text += buf;
    }
    const TrayState& t = tray_state();
    const gui::Rect thumb = tray_scroll_thumb_rect();
    std::snprintf(buf, sizeof buf, "tray_scroll\t%d\t%d\ntray_thumb\t%d,%d,%d,%d\ntray_outliner\t%d,%d,%d,%d\t%d\n",
                  t.scroll_offset, t.content_height, thumb.left, thumb.top, thumb.right, thumb.bottom,
                  t.outliner_rect.left, t.outliner_rect.top, t.outliner_rect.right, t.outliner_rect.bottom,
                  t.outliner_line_height);
    text += buf;
    const gui::Rect tray = tray_rect();
    std::snprintf(buf, sizeof buf, "tray_rect\t%d,%d,%d,%d\n", tray.left, tray.top, tray.right, tray.bottom);
    text += buf;
    text += "tray_open\t";
    for (int p = 0; p < kTrayPanelCount; ++p) text += tray_panel_open_flag(p) ? '1' : '0';
    text += '\n';
    const InstructorTexts instructor = instructor_texts();
    text += std::string("instructor\t") + (instructor.title ? instructor.title : "") + "\t" +
            (instructor.instruction ? instructor.instruction : "") + "\n";
    const auto lines = [&text](const char* key, const std::string& block) {
        std::size_t start = 0;
        while (start < block.size()) {
            const std::size_t end = std::min(block.find('\n', start), block.size());
            text += std::string(key) + "\t" + block.substr(start, end - start) + "\n";
            start = end + 1;
        }
    };
    for (const std::string& t : entity_info_texts(tray.width())) text += "entity_info\t" + t + "\n";
    lines("model_info", model_info_text());
    lines("outliner", tray_state().last_outliner_text);
    std::snprintf(buf, sizeof buf, "fog\t%.2f\nlength_unit\t%d\n", static_cast<double>(app().fog),
                  app().document.length_unit);
    text += buf;
    return text;
}

}  // namespace

bool capture_enabled() {
    if (g_capture < 0) {
        const auto v = platform::get_env("ZELKOR_CAPTURE");
        g_capture = (v && !v->empty() && (*v)[0] != '0') ? 1 : 0;
    }
    return g_capture == 1;
}

void reset_capture_switch_for_testing() { g_capture = -1; }

bool autosave_timer_held() {
    if (!capture_enabled()) return false;
    const auto v = platform::get_env("ZELKOR_NO_AUTOSAVE_TIMER");
    return v && !v->empty() && *v != "0";
}

std::optional<double> fixed_animation_step_s() {
    if (!capture_enabled()) return std::nullopt;
    static const std::optional<double> step = []() -> std::optional<double> {
        const auto v = platform::get_env("ZELKOR_ANIMATION_STEP_MS");
        if (!v || v->empty()) return std::nullopt;
        char* end = nullptr;
        const double ms = std::strtod(v->c_str(), &end);
        if (end == v->c_str() || *end != '\0' || !std::isfinite(ms) || ms < 0.0 || ms > 1000.0)
            return std::nullopt;
        return ms / 1000.0;
    }();
    return step;
}

LRESULT handle_capture_request(WindowId window, const std::string& base_path) {
    if (!capture_enabled()) return 0;
    // Only an absolute path of a plain name: no relative path may aim the writer.
    if (base_path.empty() || base_path.size() >= 4096 || base_path[0] != '/' ||
        base_path.find('\0') != std::string::npos)
        return 0;
    // The picture goes to the named path when it names a PNG or BMP file, else beside the
    // texts as BASE.png.
    const bool named =
        ends_with_ignore_case(base_path, ".png") || ends_with_ignore_case(base_path, ".bmp");
    if (!capture_window_image(window, named ? base_path : base_path + ".png")) return 0;
    const MeasurementBoxContent box = measurement_box_display();
    std::string text;
    text += "status\t" + compose_tool_hint(app().status_text) + "\n";
    text += "vcb_label\t" + box.label + "\n";
    text += "vcb_value\t" + box.value + "\n";
    text += std::string("vcb_typing\t") + (box.typing ? "1" : "0") + "\n";
    // The snap the marker shows, as its hint names it ("" for none).
    const char* snap = snap_label(app().hover_snap);
    text += std::string("snap\t") + (snap ? snap : "") + "\n";
    text += "scene\t" + std::to_string(chrome_input().current_scene_index) + "\n";
    text += std::string("palette\t") + (app().large_tool_set ? "1" : "0") + "\n";
    // The ids of the menu bar's checked items as the bar shows them now.
    std::string checked;
    std::vector<const gui::MenuItem*> items;
    const std::vector<gui::MenuItem> bar = backend().menu_bar_items(window);
    for (const gui::MenuItem& m : bar) items.push_back(&m);
    while (!items.empty()) {
        const gui::MenuItem* m = items.back();
        items.pop_back();
        if (m->checked && m->id != 0) checked += (checked.empty() ? "" : ",") + std::to_string(m->id);
        for (const gui::MenuItem& c : m->children) items.push_back(&c);
    }
    text += "menu_checked\t" + checked + "\n";
    platform::write_file_atomic(base_path + ".txt", text);
    platform::write_file_atomic(base_path + ".tray.txt", tray_capture_text());
    return 1;
}

std::optional<LRESULT> handle_channel_request(WindowId window, std::uint32_t message, WPARAM wparam,
                                              LPARAM lparam, const std::string& text) {
    if (text == kPrepareForUpdateName)
        return backend().send_message(window, prepare_for_update_message(), wparam, lparam);
    if (message == kMsgCapture) return handle_capture_request(window, text);
    if (message == kMsgAnimationStep) {
        if (!fixed_animation_step_s() || wparam > 10000) return 0;
        scene_playback_tick(static_cast<float>(wparam) / 1000.0f);
        invalidate_viewport(window);
        return 1;
    }
    return std::nullopt;
}

Point minimum_window_size(const Rect& work_area) {
    Point p{ui_scaled(800), ui_scaled(560)};
    if (work_area.width() > 0) p.x = std::min(p.x, work_area.width());
    if (work_area.height() > 0) p.y = std::min(p.y, work_area.height());
    return p;
}

LRESULT main_window_proc(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    if (message == prepare_for_update_message()) return on_prepare_for_update(window);
    // While a model loads the shown one takes no edits: they would be lost when it is replaced.
    if (model_load_pending() && is_user_input_message(message)) return 0;
    if (auto handled = window_input_proc(window, message, wparam, lparam)) return *handled;
    AppState& s = app();
    ShellState& sh = shell();
    switch (message) {
        case WM_CREATE: on_create(window); return 0;
        case WM_DESTROY: on_destroy(window); return 0;
        case WM_SIZE: on_size(window, lparam); return 0;
        case WM_KILLFOCUS:
            sh.ctrl_tapped = false;
            end_shift_lock(window);
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_PAINT: paint_main_window(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_CLOSE:
            // Closing drops a load that is still reading; the shown model is the one to keep.
            abandon_model_load();
            if (!sh.close_confirmed && !confirm_save_changes(window)) return 0;
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_QUERYENDSESSION: return on_query_end_session(window, lparam);
        case WM_ENDSESSION:
            if (wparam && (lparam & ENDSESSION_CLOSEAPP) && sh.close_confirmed) {
                backend().destroy_window(window);
                return 0;
            }
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_SETTINGCHANGE: {
            const char* section = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(lparam));
            if (section && std::strcmp(section, "intl") == 0) {
                init_decimal_mark();
                backend().invalidate(window);
            }
            return backend().def_window_proc(window, message, wparam, lparam);
        }
        case WM_SETCURSOR: return on_set_cursor(window, wparam, lparam);
        case WM_GETMINMAXINFO: {
            const Point p = minimum_window_size(backend().work_area(window));
            backend().set_min_size(window, p.x, p.y);
            return 0;
        }
        case WM_NCMOUSEMOVE:
            hide_tracking_tooltip(window);
            if (s.hover_is_tool || s.hover_command != 0) {
                s.hover_is_tool = false;
                s.hover_command = 0;
                backend().invalidate(window);
            }
            // The pointer left the client area: no last client point (the viewport's drag
            // reference stays as it was).
            chrome_input().last_client_mouse = {-1, -1};
            if (s.hovered_chrome != -1) {
                s.hovered_chrome = -1;
                backend().invalidate(window);
            }
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_NOTIFY: return on_notify(window, wparam, lparam);
        case WM_INITMENUPOPUP:
            update_menu_state(static_cast<gui::MenuHandle>(wparam));
            refresh_recent_files_menu(static_cast<gui::MenuHandle>(wparam));
            return 0;
        // The view under a popup that went is painted again: its GL child window shows
        // what it was last given, the popup's picture among it, until it is presented again.
        case WM_UNINITMENUPOPUP: invalidate_viewport(window); return 0;
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
            sh.in_menu_loop = message == WM_ENTERMENULOOP;
            if (message == WM_EXITMENULOOP) invalidate_viewport(window);
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_ENTERSIZEMOVE:
        case WM_EXITSIZEMOVE:
            sh.in_size_move = message == WM_ENTERSIZEMOVE;
            return backend().def_window_proc(window, message, wparam, lparam);
        case WM_DPICHANGED: {
            apply_window_dpi(backend(), window, hiword(wparam));
            update_viewport_size(window);
            backend().invalidate(window);
            return 0;
        }
        case WM_TIMER: on_timer(window, wparam); return 0;
        case kMsgUpdateNotice:
            on_update_check_notice(window, std::unique_ptr<UpdateCheckNotice>(reinterpret_cast<UpdateCheckNotice*>(
                                               static_cast<std::uintptr_t>(lparam))));
            return 0;
        case kMsgDownloadProgress:
            show_download_progress(window, static_cast<std::uint64_t>(wparam), static_cast<std::uint64_t>(lparam));
            return 0;
        case kMsgDownloadResult:
            take_download_result(
                std::unique_ptr<DownloadResult>(reinterpret_cast<DownloadResult*>(static_cast<std::uintptr_t>(lparam))));
            return 0;
        case kMsgUpdateHandOver: hand_over_update_dialog(); return 0;
        case kMsgFrameReady: invalidate_viewport(window); return 0;
        case kMsgSelectionCounts: finish_owed_selection_summary(app()); return 0;
        case kMsgAutosaveDone: finish_autosave(window); return 0;
        case kMsgGlReady:
            // May arrive twice (the preparation thread and start-up both post it).
            ++sh.gl_ready_messages;
            if (sh.gl_wait_skipped) backend().invalidate(window);
            return 0;
        case kMsgBackgroundSaveDone:
            if (pending_background_save() != 0 && wparam == pending_background_save()) join_background_save(window);
            return 0;
        case kMsgWarmTablesDone: finish_warm_tables(); return 0;
        case kMsgModelLoaded: finish_model_load(static_cast<std::uint64_t>(wparam)); return 0;
        case kMsgGroupSpareDone: finish_group_spare(); return 0;
        case kMsgCapture: return 0;  // only through the per-user channel
        case kMsgThumbnail:
            if (adopt_thumbnail_result(std::unique_ptr<ThumbnailResult>(
                    reinterpret_cast<ThumbnailResult*>(static_cast<std::uintptr_t>(lparam)))))
                invalidate_tray_area(window);
            return 0;
        case kMsgSolidInspection: collect_solid_inspection(window); return 0;
        case kMsgSolidVolume: finish_solid_analysis(); return 0;
        default: return backend().def_window_proc(window, message, wparam, lparam);
    }
}

LRESULT traced_window_proc(WindowId window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
    try {
        return traced_dispatch(backend(), main_window_proc, window, message, wparam, lparam);
    } catch (...) {
        // No exception leaves a window callback.
        return 0;
    }
}

}  // namespace zelkor
