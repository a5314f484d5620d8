/*
 * Routes a press in the tray to one effect and reports it in the status line. A click is tested
 * against the header, the scrollbar, the hit areas and finally the Outliner, and the first match
 * consumes it. A hit area carries a kind and an argument, which the dispatcher checks before it
 * changes application state, calls a service or runs a command. Helpers that toggle something read
 * the old value first, since both the change and its message depend on it. Changes that affect the
 * picture set scene_dirty, and scroll changes are clamped after the offset is moved.
 */
#include "app/actions/board_reports.h"
#include "app/actions/solid_check.h"
#include "app/actions/definition_actions.h"
#include "app/actions/door_window_placement.h"
#include "app/selection/selection_summary.h"
#include "app/input/tray_input.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/actions/scene_playback.h"
#include "app/actions/tool_switching.h"
#include "app/actions/entity_info_edit.h"
#include "app/actions/material_actions.h"
#include "app/actions/material_layers.h"
#include "app/actions/tag_actions.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/chrome/model_info_texts.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/chrome_layout.h"
#include "app/chrome/chrome_mouse.h"
#include "app/actions/display_toggles.h"
#include "app/services/gui_services.h"
#include "app/dialogs/model_info_dialog.h"
#include "app/document/run_command.h"
#include "app/services/shell_state.h"
#include "app/input/input_internal.h"
#include "app/input/typed_value.h"
#include "app/services/ui_scale.h"
#include "app/input/window_input.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/repair_commands.h"
#include "core/commands/tag_commands.h"
#include "core/foundation/units.h"
#include "core/solid/solid_inspection.h"
#include "render/cpu/lighting_mood.h"

namespace zelkor {

namespace {

// The right and bottom edges are outside, so two areas that share an edge cannot both claim a
// point: with left 10 and right 20, x = 19 is inside and x = 20 is not. An empty rectangle
// contains nothing.
bool contains(const gui::Rect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool in_range(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}

// Translates a row of the panel into the class listed at that place. A row outside the list falls
// back to the first class, so the list must not be empty.
std::int32_t defect_class_of(std::int32_t row) {
    const auto& classes = all_defect_classes();
    if (row < 0 || static_cast<std::size_t>(row) >= classes.size())
        return static_cast<std::int32_t>(classes[0]);
    return static_cast<std::int32_t>(classes[static_cast<std::size_t>(row)]);
}

// Rows 1 and 3 have toggle functions of their own, and no status is written for them here. The
// other rows flip a plain flag.
void style_toggle(std::int32_t row) {
    AppState& s = app();
    if (row == 1) {
        toggle_profiles(s);
    } else if (row == 3) {
        toggle_hidden_geometry(s);
    } else {
        // Read before the flip: a flag that was on is reported as off, and the other way round.
        const bool was = style_toggle_flag(row);
        flip_style_toggle(row);
        s.status_text = std::string(style_toggle_name(row)) + (was ? " off" : " on");
    }
    s.scene_dirty = true;
}

void layer_visibility(std::int32_t layer) {
    AppState& s = app();
    if (!s.root_mesh) return;
    // Only hiding layer 0 is refused. If it is already hidden, the code goes on to the command,
    // which shows it again.
    if (layer == 0 && s.root_mesh->is_layer_visible(0)) {
        active_layer() = 0;
        s.status_text =
            "Layer 0 is the default layer and is always visible: every face starts on it. Assign "
            "faces to another "
            "layer to hide them.";
        return;
    }
    // The command receives the wanted state, the opposite of the present one, rather than a
    // request to toggle.
    run_command(std::make_unique<SetLayerVisibleCommand>(s.root_mesh, layer,
                                                         !s.root_mesh->is_layer_visible(layer)));
    // Must precede the status text, which describes the current layer.
    active_layer() = layer;
    s.scene_dirty = true;
    s.status_text = current_layer_text() + ".";
}

void tag_visibility(std::int32_t tag) {
    AppState& s = app();
    chrome_input().current_tag = tag;
    ensure_current_tag();
    // Read back because ensure_current_tag may have replaced the requested index; the lookup below
    // has no bounds check and relies on that correction.
    const std::int32_t index = chrome_input().current_tag;
    const bool visible = s.document.tags[static_cast<std::size_t>(index)].visible;
    if (index == 0 && visible) {
        s.status_text =
            "Layer0 (Untagged) is always visible: it holds everything that has no other tag. Put "
            "geometry on another "
            "tag to hide it.";
        return;
    }
    // The old visibility was saved above, so the message below still names the right change after
    // the command has run.
    run_command(std::make_unique<SetTagVisibleCommand>(&s.document, index, !visible));
    // Faces follow tags through their layers, so the layers are brought in line after the tag has
    // changed.
    sync_face_layers_to_tags();
    s.scene_dirty = true;
    s.status_text = current_tag_display_name() + (visible ? " hidden" : " shown");
}

// The unit is written straight into the document without a command, which is why the document is
// marked modified here. The active tool keeps its own unit and has to be told as well; the sample
// length shows the user the new format.
void choose_length_unit(std::int32_t unit) {
    AppState& s = app();
    s.document.length_unit = unit;
    mark_document_modified(s);
    if (s.active_tool) s.active_tool->unit = static_cast<LengthUnit>(unit);
    const LengthUnit u = static_cast<LengthUnit>(unit);
    s.status_text = "Length unit: " + std::string(length_unit_label(u)) + " · 3.72 m reads " +
                    format_length(3.72f, u);
    s.scene_dirty = true;
}

void material_category(std::int32_t arg) {
    AppState& s = app();
    const std::vector<std::string> names = s.materials.categories();
    const std::int64_t n = static_cast<std::int64_t>(names.size());
    // The stored filter may point past a list that has become shorter. -1 stands for all
    // materials, and with no categories the clamp leaves just that value.
    std::int64_t f = std::clamp<std::int64_t>(tray_state().material_filter, -1, n - 1);
    // Steps around a ring of n + 1 places, the categories plus "all", by shifting the range to
    // start at 0. With n = 3, forward from 2 gives (2 + 2) % 4 - 1 = -1, and back from -1 gives
    // (-1 + 1 + 3) % 4 - 1 = 2.
    f = arg == 1 ? (f + 2) % (n + 1) - 1 : (f + 1 + n) % (n + 1) - 1;
    tray_state().material_filter = static_cast<std::int32_t>(f);
    s.status_text =
        f < 0 ? std::string("Materials: all") : "Materials: " + names[static_cast<std::size_t>(f)];
}

// Reads the stored report and scans nothing, so the caller has to inspect the mesh first to get a
// current count.
std::size_t defects_of(DefectClass c) {
    return static_cast<std::size_t>(solid_inspection().report.count(c));
}

}  // namespace

void tray_hit_action(gui::WindowId window, const TrayHitArea& area, std::int32_t x) {
    AppState& s = app();
    TrayState& t = tray_state();
    const std::int32_t a = area.arg;
    switch (area.kind) {
        case tray_hit::panel_title:
            if (in_range(a, 0, 13)) tray_panel_open_flag(a) = !tray_panel_open_flag(a);
            break;
        case tray_hit::material_swatch:
            // Paint is not activated again while it is already the active tool; picking another
            // swatch then just changes the material.
            if (s.active_tool_kind != kToolPaint) activate_tool(kToolPaint);
            select_material_index(a);
            break;
        case tray_hit::component_row:
            // Called before the bounds check so that the index is compared with the completed list
            // of definitions.
            ensure_library_definitions();
            if (a >= 0 && static_cast<std::size_t>(a) < s.document.definitions.size()) {
                // The index is stored first because the kind sync and the tool start that follow
                // take no argument telling them which component was picked.
                s.edit.place_index = a;
                sync_door_window_kind();
                activate_tool(kToolPlaceComponent);
                show_place_opening_prompt();
            }
            break;
        case tray_hit::style_show_toggle:
            if (in_range(a, 0, 6)) style_toggle(a);
            break;
        case tray_hit::lighting_preset:
            if (in_range(a, 0, 4)) {
                s.light_preset = a;
                s.status_text = "Lighting: " + std::string(lighting_mood_name(a));
                s.scene_dirty = true;
            }
            break;
        case tray_hit::fog_level:
            if (in_range(a, 0, 3)) {
                s.fog = kFogLevels[a];
                s.scene_dirty = true;
            }
            break;
        case tray_hit::soften_angle:
            if (in_range(a, 0, 4)) {
                s.soften_angle_deg = kSoftenAngles[a];
                // A preset replaces a typed angle, so typed text left in the buffer is dropped.
                typed_buffer(TypedBuffer::Soften).clear();
                char buf[64];
                std::snprintf(buf, sizeof buf, "Soften angle %g°. Press Ctrl+Shift+F to apply it.",
                              static_cast<double>(kSoftenAngles[a]));
                s.status_text = buf;
                s.scene_dirty = true;
            }
            break;
        case tray_hit::soften_button:
            // The command is looked up by name, and the button does nothing when no handler is
            // registered under it.
            if (const CommandHandler* soften = find_handler("do_soften_edges"))
                (*soften)(window, "");
            break;
        case tray_hit::layer_row:
            if (a >= 0) {
                active_layer() = a;
                s.status_text = "Active " + current_layer_text();
            }
            break;
        case tray_hit::layer_visibility:
            if (a >= 0) layer_visibility(a);
            break;
        case tray_hit::scene_row:
            go_to_scene(window, a);
            break;
        case tray_hit::scene_add:
            do_add_scene(window);
            break;
        case tray_hit::scene_delete:
            do_delete_scene(window);
            break;
        case tray_hit::tag_row:
            if (a >= 0) {
                chrome_input().current_tag = a;
                ensure_current_tag();
                chrome_input().tags_focused = true;
                s.status_text = "Active tag: " + current_tag_display_name() +
                                ". Double-click or press F2 to rename it.";
            }
            break;
        case tray_hit::tag_visibility:
            if (a >= 0) tag_visibility(a);
            break;
        case tray_hit::length_unit:
            if (in_range(a, 0, 5)) choose_length_unit(a);
            break;
        case tray_hit::model_info_link:
            show_model_info(window);
            break;
        case tray_hit::entity_field:
            entity_info_edit(a);
            break;
        case tray_hit::defect_row:
            if (in_range(a, 0, 7)) {
                chrome_input().selected_defect_row = a;
                // The argument is a row, not a class number, so it is translated first.
                select_defect_class(app(), static_cast<DefectClass>(defect_class_of(a)));
            }
            break;
        case tray_hit::defect_fix:
            if (in_range(a, 0, 7)) fix_defect_class(defect_class_of(a));
            break;
        case tray_hit::inspector_rescan:
            chrome_input().inspector_result_shown = false;
            // When an inspection is at hand, its summary is shown at once. Otherwise a scan is
            // requested, and the status says so until a result arrives.
            if (ensure_solid_inspection()) {
                s.status_text = "Solid Check: " + solid_check_summary();
            } else {
                chrome_input().inspector_scan_requested = true;
                s.status_text = "Solid Check: scanning…";
            }
            s.scene_dirty = true;
            break;
        case tray_hit::curve_field:
            if (in_range(a, 0, 1)) edit_curve(a);
            break;
        case tray_hit::attributes_toggle:
            chrome_input().advanced_attributes_open = !chrome_input().advanced_attributes_open;
            break;
        case tray_hit::attribute_field:
            if (in_range(a, 0, 5)) edit_attribute(a);
            break;
        case tray_hit::material_category_arrow:
            if (in_range(a, 0, 1)) material_category(a);
            break;
        case tray_hit::face_style:
            if (in_range(a, 0, 4)) {
                set_face_style(s, a);
                s.scene_dirty = true;
            }
            break;
        case tray_hit::tag_add:
            do_add_tag(window);
            chrome_input().tags_focused = true;
            break;
        case tray_hit::tag_delete:
            do_delete_tag(window);
            break;
        case tray_hit::tag_rename:
            do_rename_tag(window, false);
            break;
        case tray_hit::tag_dropdown:
            if (a == 1)
                face_tag_popup(area.rect);
            else
                node_tag_popup(area.rect);
            break;
        case tray_hit::component_page_arrow:
            // Stepping back from page 0 gives -1, which is raised to 0 again.
            t.component_page = std::max(0, t.component_page + (a == 0 ? -1 : 1));
            break;
        case tray_hit::shadows_toggle:
            s.status_text = s.shadows_on ? "Shadows off" : "Shadows on";
            s.shadows_on = !s.shadows_on;
            s.scene_dirty = true;
            break;
        case tray_hit::shadow_time_slider:
        case tray_hit::shadow_date_slider:
            // The slider takes its value from the press at once, then follows the drag.
            drag_shadow_slider(area.kind, area.rect, x);
            // The drag needs the slider's kind and track after this click is over, so both are
            // stored. The mouse capture keeps the moves coming when the pointer leaves the window.
            chrome_input().shadow_slider_drag = true;
            chrome_input().slider_kind = area.kind;
            chrome_input().slider_track = area.rect;
            backend().set_capture(window);
            break;
        default:
            break;
    }
}

void fix_defect_class(std::int32_t defect_class) {
    AppState& s = app();
    if (defect_class < 0 || defect_class > 7) return;
    const auto c = static_cast<DefectClass>(defect_class);
    if (c == DefectClass::naked_edges) {
        // Repair Mesh runs through its registered handler, with no window and no argument. The
        // mesh is inspected afterwards even if no handler was found.
        if (const CommandHandler* repair = find_handler("do_repair_mesh")) (*repair)(0, "");
        inspect_active_mesh_now(true);
        return;
    }
    const std::string name(defect_class_name(c));
    // A fresh inspection makes the count describe the mesh as it is now. With no defect of this
    // class the function returns before the command, so no empty undo step is made.
    inspect_active_mesh_now(true);
    const std::size_t d0 = defects_of(c);
    if (d0 == 0) {
        s.status_text = name + ": nothing to fix";
        s.scene_dirty = true;
        return;
    }
    Mesh& mesh = *s.root_mesh;
    // The "removed" figure is the drop in living faces and edges together, not a number of
    // defects: 250 before and 244 after reads as removed 6. Turning a face round deletes nothing,
    // so the message for reversed faces uses the defect count instead.
    const std::uint64_t before = mesh.count_alive_faces() + mesh.count_alive_edges();
    SolidInspectionOptions options;
    options.area_tolerance = 1e-9f;
    options.planarity_tolerance = 1e-4f;
    run_command(std::make_unique<RepairSolidCommand>(&mesh, defect_class, options));
    inspect_active_mesh_now(true);
    const std::size_t d1 = defects_of(c);
    const std::uint64_t after = mesh.count_alive_faces() + mesh.count_alive_edges();
    const std::string summary = solid_check_summary();
    if (c == DefectClass::reversed_faces)
        s.status_text = printf_text("%s: re-oriented %zu, %zu remain \xc2\xb7 %s", name.c_str(), d0, d1,
                                    summary.c_str());
    else
        s.status_text = printf_text("%s: removed %zu, %zu remain \xc2\xb7 %s", name.c_str(),
                                    static_cast<std::size_t>(before - after), d1, summary.c_str());
    // Inference data built from the mesh before the repair would refer to geometry that is gone.
    input_detail::refresh_inference();
    s.scene_dirty = true;
}

bool on_tray_click(gui::WindowId window, std::int32_t x, std::int32_t y) {
    const gui::Rect tray = tray_rect();
    if (!contains(tray, x, y)) return false;
    const gui::Rect content = tray_content_rect();
    if (y < content.top) return true;  // the header
    TrayState& t = tray_state();
    const gui::Rect thumb = tray_scroll_thumb_rect();
    // A thumb without area means there is no scrollbar. Otherwise everything from a little left of
    // the thumb to the tray's edge counts as its track.
    if (thumb.right > thumb.left && thumb.bottom > thumb.top && x >= thumb.left - ts(2)) {
        if (contains(thumb, x, y)) {
            t.thumb_dragging = true;
            // Keeps the distance from the thumb's top to the grab point, so that the drag can hold
            // the thumb under the pointer without a jump.
            t.thumb_grab_offset = y - thumb.top;
            backend().set_capture(window);
        } else {
            // A page is nine tenths of the visible height, so some lines stay in view: 600 pixels
            // scroll by 540. The sum is done in 64 bits and cut to the 32-bit range before
            // clamp_tray_scroll applies the real limits.
            const std::int64_t step =
                static_cast<std::int64_t>(content.bottom - content.top) * 9 / 10;
            const std::int64_t moved = t.scroll_offset + (y < thumb.top ? -step : step);
            t.scroll_offset =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
            clamp_tray_scroll();
        }
        return true;
    }
    // Copied: an action may repaint or run a command that changes the list.
    const std::vector<TrayHitArea> areas = t.tray_hit_areas;
    for (const TrayHitArea& area : areas) {
        // The first matching area wins, so the order of the list decides between overlapping
        // areas. Kinds outside 0 to 33 are passed over and the search goes on.
        if (area.kind < 0 || area.kind > 33 || !contains(area.rect, x, y)) continue;
        tray_hit_action(window, area, x);
        return true;
    }
    on_outliner_click(x, y);
    return true;
}

void scroll_tray_by_wheel(std::int32_t delta) {
    TrayState& t = tray_state();
    // With a scaled step of 60, a delta of 120 moves the offset by -60 and a delta of 40 by -20,
    // while a delta of 1 gives -60 / 120 and moves nothing.
    const std::int64_t step =
        -(static_cast<std::int64_t>(delta) * ui_scaled(60)) / 120;  // truncates towards zero
    t.scroll_offset = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(t.scroll_offset + step, INT32_MIN, INT32_MAX));
    clamp_tray_scroll();
}

}  // namespace zelkor
