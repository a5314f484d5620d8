/*
 * Paints the tray's list panels for materials, components, solid check results, tags and layers,
 * and starts the solid check command. A panel draws from the cursor's y downwards, records hit
 * areas for the rectangles it has just drawn, and leaves y below its content for whatever follows.
 * The payload of a hit area is an index into the model's own list or a direction, so click
 * handling depends on the same order as the painting. Stale filter and page numbers in the shared
 * tray state are corrected here before they are used as indices.
 */
#include "app/chrome/list_panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/actions/chrome_queries.h"
#include "app/actions/material_actions.h"
#include "app/actions/component_thumbnails.h"
#include "app/actions/definition_actions.h"
#include "app/actions/material_layers.h"
#include "app/actions/solid_check.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/chrome_mouse.h"
#include "app/services/gui_services.h"
#include "app/chrome/panel_cache.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

namespace {

// Tells whether h more pixels fit above the bottom of the layout; touching the bottom exactly
// counts as fitting. The sum is made in 64 bits so that a large y cannot overflow.
bool fits(const PanelCursor& p, int h) {
    return static_cast<std::int64_t>(p.y) + h <= p.layout.bottom;
}

// The row lies wholly outside the content rectangle of the tray's last paint (never when
// that rectangle is empty).
bool outside_view(const gui::Rect& row) {
    const gui::Rect& view = tray_state().content_rect;
    if (view.width() <= 0 || view.height() <= 0) return false;
    // Rectangles that only share an edge do not overlap, hence the inclusive comparisons: a row
    // ending at 100 is outside a view starting at 100.
    return row.bottom <= view.top || row.top >= view.bottom || row.right <= view.left ||
           row.left >= view.right;
}

// Saves and restores the surface around the stroke, so the antialias setting does not leak into
// later drawing. Without round the caps and joins keep the defaults of StrokeStyle.
void stroke(gui::PaintSurface& dc, const gui::PaintPath& path, gui::Argb colour, double width,
            bool round) {
    gui::StrokeStyle pen;
    pen.width = width;
    if (round) {
        pen.cap = gui::LineCap::Round;
        pen.join = gui::LineJoin::Round;
    }
    dc.save();
    dc.set_antialias(true);
    dc.stroke_path(path, colour, pen);
    dc.restore();
}

// Draws an arrow of two strokes around the centre of b. The sign of d picks the direction: with a
// at 3.5, next gives d = -2.1, so the ends lie at cx - 2.1 and the tip at cx + 2.1, pointing
// right. Dividing by 2.0 keeps half pixels in the centre.
void chevron(gui::PaintSurface& dc, const gui::Rect& b, bool next) {
    const double a = tsf(3.5), cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double d = next ? -0.6 * a : 0.6 * a;
    gui::PaintPath path;
    path.move_to(cx + d, cy - a);
    path.line_to(cx - d, cy);
    path.line_to(cx + d, cy + a);
    stroke(dc, path, 0xFF464C54, tsf(1.6), true);
}

// Swaps the red and blue bytes, because a ColorRef keeps red in the lowest byte and the painting
// calls take it in the highest of three: 0x112233 becomes 0x332211.
std::uint32_t material_rgb(std::int32_t m) {
    const ColorRef c = material_colorref(m);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Paints one definition row from back to front: selection, hover, thumbnail or plain square,
// outline, then text. Whatever changes the picture here must also be part of component_row_key, or
// a cached image would be shown for the wrong state.
void paint_component_row(gui::PaintSurface& dc, const gui::Rect& r, const std::string& text,
                         bool selected, bool hovered, const ThumbnailImage* thumb) {
    if (selected) paint_selected_row_background(dc, r);
    if (hovered)
        fill_rect_color(dc, {r.left, r.top + ts(1) / 2, r.right, r.bottom - ts(1) / 2},
                        kTrayHoverFill);
    const int t = ts(28);
    const gui::Rect b{r.left + ts(2), r.top + ts(3), r.left + ts(2) + t, r.top + ts(3) + t};
    // The buffer must hold four bytes for each pixel before its raw pointer is passed on; a
    // shorter one would be read past its end. The product is formed in size_t, so large dimensions
    // do not overflow an int. An image that fails the test is treated like a missing one.
    if (thumb && thumb->width > 0 && thumb->height > 0 &&
        thumb->pixels.size() >=
            static_cast<std::size_t>(thumb->width) * static_cast<std::size_t>(thumb->height) * 4) {
        // The view only points into the thumbnail's pixels, so the thumbnail has to stay alive
        // until draw_image returns.
        gui::ImageView view;
        view.pixels = thumb->pixels.data();
        view.width = thumb->width;
        view.height = thumb->height;
        view.stride = thumb->width * 4;
        dc.draw_image(view, b.left, b.top, b.width(), b.height(), true);
    } else {
        fill_rect_color(dc, b, 0xE8E5DF);
    }
    draw_rounded_outline(dc, b, 0xFFCEC9C1, static_cast<float>(tsf(3)), static_cast<float>(tsf(1)));
    draw_tray_text(dc, {b.right + ts(8), r.top, r.right, r.bottom}, text, kTrayDarkText,
                   kTextSingleLine | kTextEllipsis, tray_font());
}

}  // namespace

// Counts the swatches that fit side by side at a pitch of ts(26), a ts(22) swatch and its gap. The
// last swatch needs no gap, so ts(4) is added back. If ts returns its argument, a width of 260
// gives (260 - 20 + 4) / 26 = 9. The result is at least 1, which the caller needs because it
// divides by it.
std::int32_t material_columns(std::int32_t width) {
    const std::int64_t c =
        (static_cast<std::int64_t>(width) - ts(20) + ts(4)) / std::max(1, ts(26));
    return c < 2 ? 1 : static_cast<std::int32_t>(std::min<std::int64_t>(c, 1 << 20));
}

// Names the cached image of a row by everything that alters it. The thumbnail flag makes a row
// painted with the plain square differ from the same row once its image has arrived. A selected
// row "door1" named "Door" with a thumbnail of size 28 gives "comp|door1|Door|101|28".
std::string component_row_key(const std::string& id, const std::string& text, bool selected,
                              bool hovered, bool thumbnail, std::int32_t size) {
    std::string key = "comp|" + id + "|" + text + "|";
    key += selected ? '1' : '0';
    key += hovered ? '1' : '0';
    key += thumbnail ? '1' : '0';
    return key + "|" + std::to_string(size);
}

// Falls back from the name to the id in angle brackets and then to "<unnamed>", so a row is never
// blank. An unnamed definition "w1" of category "Windows" reads "<w1>  (Windows)".
std::string component_row_text(const std::string& name, const std::string& id,
                               const std::string& category) {
    std::string text = !name.empty() ? name
                       : !id.empty() ? "<" + id + ">"
                                     : std::string("<unnamed>");
    if (!category.empty()) text += "  (" + category + ")";
    return text;
}

// Shows the category switch, up to 24 swatches of the chosen category and the name of the current
// material. The current material is named even if the filter leaves its swatch out.
void paint_materials_panel(PanelCursor& p) {
    AppState& s = app();
    const gui::Rect& L = p.layout;
    const gui::FontDesc font = tray_font();
    const std::int32_t columns = material_columns(L.width());
    const std::vector<std::string> categories = s.materials.categories();
    TrayState& t = tray_state();
    // The stored filter may refer to a category that no longer exists. It is reset to -1, meaning
    // all materials, before it indexes categories below.
    if (t.material_filter >= static_cast<std::int32_t>(categories.size()) || t.material_filter < -1)
        t.material_filter = -1;
    int y = p.y;
    const gui::Rect prev{L.left + ts(10), y + ts(5), L.left + ts(32), y + ts(27)};
    const gui::Rect next{L.right - ts(32), y + ts(5), L.right - ts(10), y + ts(27)};
    paint_tray_button_frame(p.dc, prev, true);
    paint_tray_button_frame(p.dc, next, true);
    chevron(p.dc, prev, false);
    chevron(p.dc, next, true);
    draw_tray_text(p.dc, {prev.right + ts(4), y + ts(5), next.left - ts(4), y + ts(27)},
                   t.material_filter < 0 ? std::string("All materials")
                                         : categories[static_cast<std::size_t>(t.material_filter)],
                   kTrayDarkText, kTextSingleLine | kTextCenter | kTextEllipsis, font);
    // The payload tells the two arrows apart: 0 for the previous category, 1 for the next.
    add_tray_hit_area(tray_hit::material_category_arrow, prev, 0);
    add_tray_hit_area(tray_hit::material_category_arrow, next, 1);
    y += ts(27);

    const std::vector<Material>& list = s.materials.materials();
    // Holds indices into the whole material list, not positions in the grid, so a swatch still
    // identifies its material when a filter is set.
    std::vector<std::int32_t> shown;
    for (std::size_t i = 0; i < list.size() && shown.size() < 24; ++i)
        if (t.material_filter < 0 ||
            material_category(list[i]) == categories[static_cast<std::size_t>(t.material_filter)])
            shown.push_back(static_cast<std::int32_t>(i));
    // Rounds 24 / columns up, so 9 columns give 32 / 9 = 3 rows. It counts the 24 places and not
    // the swatches shown, which keeps the panel's height the same from one category to another.
    const std::int32_t rows = (columns + 23) / columns;
    for (std::size_t j = 0; j < shown.size(); ++j) {
        const std::int32_t m = shown[j];
        // Fills the grid row by row: with 9 columns, the swatch at position 10 lands in column 1
        // of row 1, counting from 0.
        const std::int32_t col = static_cast<std::int32_t>(j) % columns,
                           row = static_cast<std::int32_t>(j) / columns;
        const int x0 = L.left + ts(10) + ts(26) * col, y0 = y + ts(6) + ts(26) * row;
        const gui::Rect sw{x0, y0, x0 + ts(22), y0 + ts(22)};
        add_tray_hit_area(tray_hit::material_swatch, sw, m);
        p.dc.save();
        p.dc.set_antialias(true);
        p.dc.fill_path(rounded_rect_path(sw.left, sw.top, sw.width(), sw.height(), tsf(3)),
                       gui::opaque_rgb(material_rgb(m)));
        p.dc.restore();
        const gui::PaintPath outline =
            rounded_rect_path(sw.left, sw.top, sw.width(), sw.height(), tsf(3));
        // The current material is tested before hover, so pointing at it does not hide its mark.
        // It gets two rings, the second lying tsf(2) outside the swatch with a larger radius to
        // match.
        if (m == s.current_material_index) {
            stroke(p.dc, outline, 0xFFB85C2E, tsf(2), false);
            stroke(p.dc,
                   rounded_rect_path(sw.left - tsf(2), sw.top - tsf(2), sw.width() + tsf(4),
                                     sw.height() + tsf(4), tsf(4)),
                   0xFFB85C2E, tsf(1.4), false);
        } else if (tray_hover(sw)) {
            stroke(p.dc, outline, 0xFF3C424C, tsf(2), false);
        } else {
            stroke(p.dc, outline, 0x785A5A5A, tsf(1), false);
        }
    }
    const int name_top = y + ts(26) * rows + ts(8);
    draw_tray_text(p.dc, {L.left + ts(10), name_top, L.right - ts(10), y + ts(26) * rows + ts(26)},
                   material_display_name(s.current_material_index), kTrayDarkText,
                   kTextTop | kTextEllipsis, font);
    // Ends below the name line, which occupies the ts(26) under the grid, plus a small gap.
    p.y = y + ts(26) * rows + ts(26) + ts(4);
}

// Lists the model's definitions and then the library's as one sequence with headings, cut into
// pages. The page size follows from the room left in the layout, so the same page number can show
// other rows after a resize.
void paint_components_panel(PanelCursor& p) {
    AppState& s = app();
    const gui::Rect& L = p.layout;
    const gui::FontDesc font = tray_font();
    // Runs before defs is read, so that the sizes and indices below refer to the list as this call
    // leaves it.
    ensure_library_definitions();
    const int thumb = ts(28), h = thumb + ts(6);
    const auto& defs = s.document.definitions;
    // Entries: -1 "In Model", -2 "Library", else a definition index.
    std::vector<std::int64_t> model, library;
    // The conditional picks one of the two vectors and the index is appended to it, so both groups
    // keep the document's order.
    for (std::size_t i = 0; i < defs.size(); ++i)
        (is_library_definition(defs[i]) ? library : model).push_back(static_cast<std::int64_t>(i));
    std::vector<std::int64_t> entries;
    // Room for all definitions and the two headings, the most this list can hold.
    entries.reserve(defs.size() + 2);
    // A heading is added only with its group, so an empty group leaves no trace.
    if (!model.empty()) {
        entries.push_back(-1);
        entries.insert(entries.end(), model.begin(), model.end());
    }
    if (!library.empty()) {
        entries.push_back(-2);
        entries.insert(entries.end(), library.begin(), library.end());
    }
    // Keeps ts(26) free for the page arrows and never goes below 3 entries. With 500 px of room
    // and, where ts returns its argument, rows of 34 px, 474 / 34 gives 13. A heading counts as a
    // full entry although it is lower than a row.
    const std::int64_t per_page = std::max<std::int64_t>(
        3, (static_cast<std::int64_t>(L.bottom) - p.y - ts(26)) / std::max(1, h));
    // Rounds up: 30 entries at 13 a page give (29 + 13) / 13 = 3 pages. An empty list still has
    // one page.
    const std::int64_t pages = std::max<std::int64_t>(
        1, (static_cast<std::int64_t>(entries.size()) - 1 + per_page) / per_page);
    TrayState& t = tray_state();
    // The stored page may lie past the end after definitions were removed or the page size grew.
    // Both ends are clamped before first is computed from it.
    if (t.component_page >= pages) t.component_page = static_cast<std::int32_t>(pages - 1);
    if (t.component_page < 0) t.component_page = 0;
    const std::int64_t first = static_cast<std::int64_t>(t.component_page) * per_page;
    const std::int64_t last =
        std::min<std::int64_t>(static_cast<std::int64_t>(entries.size()), first + per_page);
    for (std::int64_t e = first; e < last; ++e) {
        const std::int64_t entry = entries[static_cast<std::size_t>(e)];
        if (entry < 0) {
            if (!fits(p, ts(18))) break;
            draw_tray_text(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(18)},
                           entry == -1 ? "In Model" : "Library", kTrayGreyText, kTextSingleLine,
                           font);
            p.y += ts(18);
            continue;
        }
        if (!fits(p, h)) break;
        const ComponentDefinition& d = defs[static_cast<std::size_t>(entry)];
        const gui::Rect row{L.left + ts(4), p.y, L.right - ts(4), p.y + h};
        // The same index matters only while the placing tool is active; with another tool no row
        // is marked, whatever place_index holds.
        const bool selected =
            s.active_tool_kind == kToolPlaceComponent && s.edit.place_index == entry;
        const std::string text = component_row_text(d.name, d.id, d.category);
        // A selected row is never hovered as well, which saves it a second cached image.
        const bool hovered = !selected && tray_hover(row);
        // May be null; the row is then painted with a plain square, and its key says so.
        const ThumbnailImage* image = definition_thumbnail(d, thumb);
        // A row scrolled out of the tray's view is recorded but not painted: with thousands
        // of definitions the row images would only push each other out of their cache.
        if (!outside_view(row))
            draw_cached_row(
                p.dc, row,
                component_row_key(d.id, text, selected, hovered, image != nullptr, thumb), font,
                [&](gui::PaintSurface& into) {
                    paint_component_row(into, row, text, selected, hovered, image);
                });
        // Recorded for rows outside the view too, and with the definition's index, so neither
        // paging nor scrolling changes what a row stands for.
        add_tray_hit_area(tray_hit::component_row, row, static_cast<std::int32_t>(entry));
        p.y += h;
    }
    // Called once after the loop, when the rows of this page have asked for their thumbnails.
    start_thumbnail_jobs();
    // Happens only for an empty list: with entries present, the clamped page always starts before
    // the last one.
    if (first >= last) {
        draw_tray_text(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + h}, "(no components)",
                       kTrayGreyText, kTextSingleLine, font);
        p.y += h;
    }
    if (pages > 1 && fits(p, ts(22))) {
        const std::int32_t page = t.component_page;
        const gui::Rect prev{L.left + ts(8), p.y + ts(2), L.left + ts(30), p.y + ts(22)};
        const gui::Rect next{L.right - ts(30), p.y + ts(2), L.right - ts(8), p.y + ts(22)};
        draw_tray_text(p.dc, prev, "\xe2\x97\x82", page >= 1 ? kTrayDarkText : kTrayGreyText,
                       kTextSingleLine | kTextCenter, font);
        draw_tray_text(p.dc, next, "\xe2\x96\xb8", page + 1 < pages ? kTrayDarkText : kTrayGreyText,
                       kTextSingleLine | kTextCenter, font);
        char buf[96];
        // The page is counted from 1 for the reader, and the total is the number of definitions,
        // without the headings that take part in the paging.
        std::snprintf(buf, sizeof buf, "%d / %d  (%zu components)", static_cast<int>(page + 1),
                      static_cast<int>(pages), defs.size());
        draw_tray_text(p.dc, {prev.right, p.y + ts(2), next.left, p.y + ts(22)}, buf, kTrayGreyText,
                       kTextSingleLine | kTextCenter, font);
        // An arrow at the end of the range is drawn grey and gets no hit area, so a click there
        // cannot leave the range.
        if (page > 0) add_tray_hit_area(tray_hit::component_page_arrow, prev, 0);
        if (page + 1 < pages) add_tray_hit_area(tray_hit::component_page_arrow, next, 1);
        p.y += ts(24);
    }
    p.y += ts(4);
}

// Lists the defect classes with their counts, then the summary, the developer lines and the rescan
// button, each only as far as it fits.
void paint_solid_check_panel(PanelCursor& p) {
    const AppState& s = app();
    const gui::Rect& L = p.layout;
    const gui::FontDesc font = tray_font();
    // Must come before the report is read, since the references below look into the inspection's
    // shared state.
    ensure_solid_inspection();
    const SolidInspection& current = solid_inspection();
    const SolidInspectionReport& report = current.report;
    const std::uint64_t borders = current.border_edges.size();
    const std::int32_t selected_row = chrome_input().selected_defect_row;
    // The row number j is also the position in all_defect_classes, the selected row and the
    // payload of both hit areas. Reordering the classes therefore changes what a click refers to.
    for (std::int32_t j = 0; j < 8 && fits(p, ts(24)); ++j) {
        const DefectClass c = all_defect_classes()[static_cast<std::size_t>(j)];
        // For naked edges the border edges are taken off, stopping at 0: the counts are unsigned,
        // and 5 - 7 would wrap to a huge number.
        std::uint64_t n = report.count(c);
        // The open borders of flat sheets are not holes.
        if (c == DefectClass::naked_edges) n = n > borders ? n - borders : 0;
        const gui::Rect row{L.left + ts(4), p.y, L.right - ts(4), p.y + ts(24)};
        const gui::Rect label{row.left + ts(6), row.top, L.right - ts(80), row.bottom};
        const gui::Rect count{L.right - ts(80), row.top, L.right - ts(50), row.bottom};
        const gui::Rect fix{L.right - ts(44), p.y + ts(2), L.right - ts(6), p.y + ts(22)};
        const bool selected = j == selected_row;
        if (selected) paint_selected_row_background(p.dc, row);
        paint_row_hover(p.dc, row, selected);
        const std::uint32_t colour = n > 0 ? kTrayDarkText : kTrayGreyText;
        draw_tray_text(p.dc, label, std::string(defect_class_name(c)), colour,
                       kTextSingleLine | kTextEllipsis, font);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%zu", static_cast<std::size_t>(n));
        draw_tray_text(p.dc, count, buf, colour, kTextSingleLine | kTextRight, font);
        // Rows of these two classes show their count but never offer a button; the others offer it
        // only when something was found.
        const bool fixable =
            c != DefectClass::non_planar_faces && c != DefectClass::non_manifold_vertices;
        if (n > 0 && fixable) {
            fill_rect_color(p.dc, fix, 0xFFFFFF);
            paint_tray_button_frame(p.dc, fix, true);
            draw_tray_text(p.dc, fix, "Fix", kTrayDarkText, kTextSingleLine | kTextCenter, font);
            add_tray_hit_area(tray_hit::defect_fix, fix, j);
        }
        // After the Fix area, so that a click on the button finds the button first.
        add_tray_hit_area(tray_hit::defect_row, row, j);
        p.y += ts(24);
    }
    // Writes one line at the cursor, or nothing when there is no room. The text is passed as a
    // string of its own, so callers can reuse their buffer for the next line.
    auto line = [&](const std::string& text, std::uint32_t colour) {
        if (!fits(p, ts(24))) return;
        draw_tray_text(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(24)}, text, colour,
                       kTextSingleLine | kTextEllipsis, font);
        p.y += ts(24);
    };
    // Dark only if something besides flat-sheet borders was found: a total of 5 with 5 borders
    // stays grey, a total of 6 turns dark.
    line(solid_check_summary(), borders < report.total() ? kTrayDarkText : kTrayGreyText);
    if (s.developer_info) {
        char buf[160];
        if (borders > 0) {
            std::snprintf(buf, sizeof buf, "flat-sheet borders %zu (not holes)",
                          static_cast<std::size_t>(borders));
            line(buf, kTrayGreyText);
        }
        std::snprintf(buf, sizeof buf,
                      "scanned %zu f/%zu e \xc2\xb7 half-edge naked %zu \xc2\xb7 seams %zu",
                      static_cast<std::size_t>(report.face_count),
                      static_cast<std::size_t>(report.edge_count),
                      static_cast<std::size_t>(report.half_edge_naked_count),
                      static_cast<std::size_t>(report.redundant_edge_records));
        line(buf, kTrayGreyText);
        if (report.solid_contact_edges != 0) {
            std::snprintf(buf, sizeof buf, "solid contact %zu v / %zu e (not defects)",
                          report.solid_contact_vertices.size(),
                          static_cast<std::size_t>(report.solid_contact_edges));
            line(buf, kTrayGreyText);
        }
    }
    // Offered whatever the report says, so a scan can be repeated after a result without defects.
    if (fits(p, ts(24))) {
        const gui::Rect b{L.left + ts(10), p.y + ts(2), L.right - ts(10), p.y + ts(22)};
        paint_tray_button_frame(p.dc, b, true);
        draw_tray_text(p.dc, b, "Re-scan", kTrayDarkText, kTextSingleLine | kTextCenter, font);
        add_tray_hit_area(tray_hit::inspector_rescan, b, 0);
        p.y += ts(24);
    }
    p.y += ts(4);
}

// Shows a row of add, delete and rename buttons and up to 12 tags, or a note when there are none.
void paint_tags_panel(PanelCursor& p) {
    AppState& s = app();
    const gui::Rect& L = p.layout;
    // Called before the tag list and current_tag are read, so both are seen as this call leaves
    // them.
    ensure_current_tag();
    const std::vector<Tag>& tags = s.document.tags;
    const bool any = !tags.empty();
    if (fits(p, ts(22))) {
        const int top = p.y + ts(1), bottom = p.y + ts(21);
        const gui::Rect add{L.left + ts(6), top, L.left + ts(26), bottom};
        const gui::Rect del{L.left + ts(30), top, L.left + ts(50), bottom};
        const gui::Rect ren{L.left + ts(54), top, L.left + ts(74), bottom};
        p.dc.save();
        p.dc.set_antialias(true);
        draw_button_outline(p.dc, add, true);
        draw_plus_minus_icon(p.dc, add, true, tsf(4), true);
        draw_button_outline(p.dc, del, any);
        draw_plus_minus_icon(p.dc, del, false, tsf(4), any);
        draw_button_outline(p.dc, ren, any);
        const double cx = (ren.left + ren.right) / 2.0, cy = (ren.top + ren.bottom) / 2.0;
        // Two separate strokes from the same lower left point: the long diagonal and a short foot.
        gui::PaintPath pencil;
        pencil.move_to(cx - tsf(4), cy + tsf(4));
        pencil.line_to(cx + tsf(4), cy - tsf(4));
        pencil.move_to(cx - tsf(4), cy + tsf(4));
        pencil.line_to(cx - tsf(1.5), cy + tsf(4));
        p.dc.restore();
        stroke(p.dc, pencil, any ? 0xFF464C54 : 0x5A464C54, tsf(1.6), false);
        add_tray_hit_area(tray_hit::tag_add, add, 0);
        // Without tags the delete and rename buttons are drawn faded and record no hit area, so
        // they cannot be clicked.
        if (any) {
            add_tray_hit_area(tray_hit::tag_delete, del, 0);
            add_tray_hit_area(tray_hit::tag_rename, ren, 0);
        }
        p.y += ts(22);
    }
    const std::int32_t current = chrome_input().current_tag;
    const std::size_t n = std::min<std::size_t>(tags.size(), 12);
    for (std::size_t i = 0; i < n && fits(p, ts(22)); ++i) {
        // The row keeps only a pointer to this text, so the string must live until
        // paint_option_row has returned.
        const std::string label = wide_to_utf8(tag_label(static_cast<std::uint32_t>(i)));
        OptionRow row;
        row.rect = {L.left + ts(4), p.y, L.right - ts(4), p.y + ts(22)};
        row.box_width = ts(24);
        row.ticked = tags[i].visible;
        row.accent = i != 0;
        row.text_colour = tags[i].visible ? kTrayDarkText : kTrayGreyText;
        row.label = label.c_str();
        // Compared as signed 64-bit values, so a negative current tag matches no row.
        row.selected = static_cast<std::int64_t>(i) == current;
        paint_option_row(p.dc, row);
        const std::int32_t index = static_cast<std::int32_t>(i);
        // The row is split into two areas that meet at ts(24) without overlapping: the box for
        // visibility and the rest for the tag itself. Both carry the tag's index.
        add_tray_hit_area(tray_hit::tag_visibility,
                          {row.rect.left, row.rect.top, row.rect.left + ts(24), row.rect.bottom},
                          index);
        add_tray_hit_area(tray_hit::tag_row,
                          {row.rect.left + ts(24), row.rect.top, row.rect.right, row.rect.bottom},
                          index);
        p.y += ts(22);
    }
    if (tags.empty()) {
        draw_tray_text(p.dc, {L.left + ts(8), p.y, L.right - ts(8), p.y + ts(22)}, "(no tags)",
                       kTrayGreyText, kTextSingleLine, tray_font());
        p.y += ts(22);
    }
    p.y += ts(4);
}

// Shows one row for each face layer from 0 up to the highest in use, at most 12, with its
// visibility and face count. Layers without faces in between are listed too.
void paint_layers_panel(PanelCursor& p) {
    AppState& s = app();
    const gui::Rect& L = p.layout;
    // Without a mesh the cursor does not move, so the panel takes no height, not even the closing
    // gap.
    if (!s.root_mesh) return;
    const Mesh& mesh = *s.root_mesh;
    const std::uint32_t m = mesh.max_face_layer();
    const std::int32_t active = active_layer();  // reset to 0 when out of range
    // Below this limit m + 1 cannot wrap to 0 and the casts of layer numbers to a signed type keep
    // their value.
    if (m < static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        const std::uint32_t rows = std::min<std::uint32_t>(m + 1, 12);
        for (std::uint32_t j = 0; j < rows && fits(p, ts(22)); ++j) {
            const gui::Rect row{L.left + ts(4), p.y, L.right - ts(4), p.y + ts(22)};
            const gui::Rect box{row.left, row.top, row.left + ts(24), row.bottom};
            const gui::Rect label{row.left + ts(24), row.top, L.right - ts(4), row.bottom};
            const bool selected = static_cast<std::int64_t>(j) == active;
            if (selected) paint_selected_row_background(p.dc, row);
            paint_row_hover(p.dc, row, selected);
            const bool visible = mesh.is_layer_visible(static_cast<std::int32_t>(j));
            paint_check_glyph(p.dc, box, visible, false, j != 0);
            char buf[64];
            // The faces are counted anew on each paint, for the rows shown only.
            std::snprintf(
                buf, sizeof buf, "L%u  (%zu)", j,
                static_cast<std::size_t>(mesh.count_faces_on_layer(static_cast<std::int32_t>(j))));
            draw_tray_text(p.dc, label, buf, visible ? kTrayDarkText : kTrayGreyText,
                           kTextSingleLine | kTextEllipsis, tray_font());
            // Box and label meet at ts(24), as in the tags panel, so a click on the box does not
            // also hit the row's label.
            add_tray_hit_area(tray_hit::layer_visibility, box, static_cast<std::int32_t>(j));
            add_tray_hit_area(tray_hit::layer_row, label, static_cast<std::int32_t>(j));
            p.y += ts(22);
        }
    }
    p.y += ts(4);
}

namespace {
constexpr const char* kSolidCheckScanning = "Solid Check: scanning\xe2\x80\xa6";
}  // namespace

// Opens the panel, scrolls to it and starts a scan through the given starter, which lets a caller
// decide how the scan is run. The status text is set to the scanning message once the scan has
// been requested.
void do_solid_check(const SolidScanStarter& start) {
    AppState& s = app();
    s.tray_inspector_open = true;
    tray_state().scroll_to_panel = 8;  // the Solid Check page in the tray's order
    // Has to precede ensure_solid_inspection, which could otherwise keep a result whose key still
    // matches.
    solid_inspection().key.valid = false;  // the command always rescans
    ensure_solid_inspection(start);
    SolidCheckFlags& flags = solid_check_flags();
    flags.scan_pending = true;
    flags.suffix = ". Click a row to select it, or Fix to repair.";
    s.status_text = kSolidCheckScanning;
    s.scene_dirty = true;
}

// The plain command: the same steps with the default starter.
void do_solid_check() { do_solid_check(default_solid_scan_starter()); }

}  // namespace zelkor
