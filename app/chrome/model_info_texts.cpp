/*
 * Builds the Outliner's text from the scene tree and, in the same pass, the list of rows that
 * tells which text line stands for which node or face. A row finds its line by a zero-based
 * number, taken by counting the line feeds written so far, so each row is made just before its
 * line is appended. A click rebuilds both, turns the y position into a line number and selects
 * what the row with that number holds. The click relies on the rectangle and line height that the
 * panel's painter leaves in the tray state.
 */
#include "app/chrome/model_info_texts.h"

#include <algorithm>
#include <cstdio>

#include "app/actions/chrome_queries.h"
#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/document/document_files.h"
#include "app/selection/window_selection.h"
#include "app/selection/selection_summary.h"
#include "core/document/document.h"
#include "core/foundation/utf8.h"
#include "core/mesh/caches.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

// A line written into a buffer of BUFFER characters: the content cut to fit with its line
// end kept, so that a long name never swallows the line break.
void append_line(std::string& out, const std::string& content, std::size_t buffer) {
    // The two units held back are for the line feed and a terminator: a buffer of 96 keeps 94
    // units of content. BUFFER must be at least 2, or the unsigned subtraction wraps.
    out += cut_to_utf16_units(content, buffer - 2);
    out += '\n';
}

std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// One list shared by the builder, the painter and the click. Each build clears it, so references
// to its rows do not survive the next build.
std::vector<OutlinerRow>& outliner_rows() {
    static std::vector<OutlinerRow> rows;
    return rows;
}

// Walks character by character and stops before the first one that would pass the limit. With a
// limit of 2, "a" followed by an emoji gives "a": the emoji needs two units and only one is left.
std::string cut_to_utf16_units(const std::string& text, std::size_t max_units) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const std::int32_t cp = decode_utf8(text, next);
        std::size_t width = 1;
        if (cp < 0) {
            next = i + 1;  // a broken byte stands for one replacement unit
        } else if (cp > 0xFFFF) {
            width = 2;
        }
        if (units + width > max_units) break;
        units += width;
        i = next;
    }
    return text.substr(0, i);
}

std::string outliner_display_name(const SceneNode& node) {
    if (!node.name.empty()) return node.name;
    if (!node.definition_id.empty()) return "<" + node.definition_id + ">";
    return "<unnamed>";
}

std::string build_outliner_text() {
    AppState& s = app();
    Document& d = s.document;
    std::vector<OutlinerRow>& rows = outliner_rows();
    rows.clear();
    std::string text;
    text.reserve(768);
    append_line(text, document_display_name(), 96);

    std::vector<NodeWithWorld> groups, instances;
    if (SceneNode* root = d.root()) {
        for (const SceneNodePtr& child : root->children)
            if (child) collect_group_nodes(child.get(), root->transform, groups, 1);
        collect_instance_nodes(root, Mat4{}, instances, 0);
    }
    auto node_lines = [&](const std::vector<NodeWithWorld>& list, const char* mark,
                          std::int32_t kind, bool group) {
        // The cap applies to each list on its own, and the shown count is returned so that the
        // caller can tell an empty Outliner.
        const std::size_t shown = std::min<std::size_t>(list.size(), 14);
        for (std::size_t k = 0; k < shown; ++k) {
            const SceneNode& n = *list[k].node;
            // The walk counted the ancestors up to the root: the node depth of the document.
            const std::size_t indent = std::min<std::size_t>(list[k].depth, 6) + 2;
            const std::string name =
                group ? (n.name.empty() ? std::string("Group") : n.name) : outliner_display_name(n);
            OutlinerRow row;
            row.kind = kind;
            // Every line so far ends in a line feed, so their count is the index of the line about
            // to be written.
            row.line = static_cast<std::int32_t>(count_lines(text));
            // Elements 12 to 14 are the translation of a matrix stored column by column, here the
            // node's origin in world space.
            row.point = Vec3{list[k].world.m[12], list[k].world.m[13], list[k].world.m[14]};
            row.text = name;
            row.node = list[k].node;
            row.world = list[k].world;
            rows.push_back(std::move(row));
            append_line(
                text, std::string(indent, ' ') + mark + " " + name + (n.visible ? "" : " (hidden)"),
                208);
        }
        // Twenty nodes give 14 lines and "+6 more". This line gets no row, so a click on it
        // selects nothing.
        if (list.size() > shown) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "  … +%zu more\n", list.size() - shown);
            text += buf;
        }
        return shown;
    };
    const std::size_t written = node_lines(instances, "◆", instance_line, false) +
                                node_lines(groups, "▣", group_line, true);
    if (written == 0) text += "  (no groups or components)\n";

    const std::uint64_t faces = s.root_mesh ? s.root_mesh->count_alive_faces() : 0;
    if (faces > 0) {
        OutlinerRow row;
        row.kind = loose_geometry_line;
        row.line = static_cast<std::int32_t>(count_lines(text));
        rows.push_back(std::move(row));
        char buf[96];
        std::snprintf(buf, sizeof buf, "  Loose geometry (%llu %s)\n",
                      static_cast<unsigned long long>(faces), faces == 1 ? "face" : "faces");
        text += buf;
    }
    if (s.developer_info && s.root_mesh) {
        const Mesh& m = *s.root_mesh;
        std::size_t listed = 0;
        // Dead faces are skipped without counting towards the eight. The row keeps the index in
        // the full face array, which is what the selection expects.
        for (std::uint64_t f = 0; f < m.faces().size() && listed < 8; ++f) {
            if (!m.faces()[f].alive) continue;
            OutlinerRow row;
            row.kind = face_line;
            row.line = static_cast<std::int32_t>(count_lines(text));
            row.face = static_cast<std::int32_t>(f);
            row.point = m.face_center(static_cast<std::uint32_t>(f));
            rows.push_back(std::move(row));
            char buf[128];
            std::snprintf(buf, sizeof buf, "    · Face %u%s\n", static_cast<unsigned>(f),
                          m.is_face_visible(static_cast<std::uint32_t>(f)) ? "" : " (hidden)");
            text += buf;
            ++listed;
        }
    }
    return text;
}

bool on_outliner_click(std::int32_t x, std::int32_t y) {
    TrayState& t = tray_state();
    const gui::Rect& r = t.outliner_rect;
    const bool inside = tray_panel_open_flag(kPanelOutliner) && r.right > r.left &&
                        r.bottom > r.top && x >= r.left && x < r.right && y >= r.top &&
                        y < r.bottom;
    if (!inside) return false;
    // Rebuilt before use so that the node pointers come from the current document and not from the
    // last paint.
    build_outliner_text();
    // The fallback height also prevents a division by zero before the first paint.
    const std::int32_t h = t.outliner_line_height > 0 ? t.outliner_line_height : 16;
    // With the top at 100 and a height of 20, y = 145 gives 45 / 20 = 2, the third line.
    const std::int32_t line = (y - r.top) / h;
    AppState& s = app();
    for (const OutlinerRow& row : outliner_rows()) {
        if (row.line != line) continue;
        switch (row.kind) {
            case face_line:
                // The selection is replaced first, because the summary text below is made from the
                // state it leaves.
                replace_face_selection(s, {static_cast<std::uint32_t>(row.face)});
                s.hovered_face = row.face;
                s.status_text = selection_summary_text(s);
                s.scene_dirty = true;
                return true;
            case instance_line:
            case group_line:
                select_node_and_focus(row.node, row.point, row.text);
                return true;
            case loose_geometry_line: {
                std::vector<std::uint32_t> faces;
                if (s.root_mesh)
                    for (std::uint64_t f = 0; f < s.root_mesh->faces().size(); ++f)
                        if (s.root_mesh->faces()[f].alive)
                            faces.push_back(static_cast<std::uint32_t>(f));
                // Read before the list is moved into the selection on the next line; afterwards
                // its content is unspecified.
                s.hovered_face = faces.empty() ? -1 : static_cast<std::int32_t>(faces.front());
                replace_face_selection(s, std::move(faces));
                s.status_text = selection_summary_text(s);
                s.scene_dirty = true;
                return true;
            }
            default:
                break;
        }
    }
    // A click on a line without a row, such as the document name, still counts as handled.
    return true;
}

}  // namespace zelkor
