#include "app/chrome/model_info_texts.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "app/actions/chrome_queries.h"
#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/document/document_files.h"
#include "app/view/scene_fingerprint.h"
#include "app/selection/window_selection.h"
#include "app/selection/selection_summary.h"
#include "core/document/document.h"
#include "core/foundation/utf8.h"
#include "core/mesh/caches.h"
#include "core/mesh/stamped_array.h"

namespace zelkor {

namespace {

// The Model Info cache: the text, the fingerprint and generation it was built under.
struct ModelInfoCache {
    std::string text;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    bool valid = false;
    std::uint64_t builds = 0;
};

ModelInfoCache& model_info_cache() {
    static ModelInfoCache cache;
    return cache;
}

// A line written into a buffer of BUFFER characters: the content cut to fit with its line
// end kept, so that a long name never swallows the line break.
void append_line(std::string& out, const std::string& content, std::size_t buffer) {
    out += cut_to_utf16_units(content, buffer - 2);
    out += '\n';
}

std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void append_face_material_ids(const Mesh& mesh, std::vector<std::int32_t>& ids) {
    const auto& faces = mesh.faces();
    for (std::uint64_t f = 0; f < faces.size(); ++f)
        if (faces[f].alive) ids.push_back(faces[f].material);
}

}  // namespace

std::vector<OutlinerRow>& outliner_rows() {
    static std::vector<OutlinerRow> rows;
    return rows;
}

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

std::string build_model_info_text_uncached() {
    AppState& s = app();
    const Document& d = s.document;
    std::uint64_t edges = 0, faces = 0, guides = 0, dimensions = 0, texts = 0;
    if (Mesh* m = s.root_mesh) {
        std::vector<std::uint32_t> alive;
        const auto& list = m->edges();
        for (std::uint64_t e = 0; e < list.size(); ++e)
            if (list[e].alive) alive.push_back(static_cast<std::uint32_t>(e));
        for (std::uint8_t first : unique_edge_mask(*m, alive)) edges += first;
        faces = m->count_alive_faces();
        guides = m->guides().size();
        dimensions = m->dimension_count();
        texts = m->notes().size();
    }
    // Instances per definition name, counted below the root.
    std::unordered_map<std::string, std::uint64_t> uses;
    std::vector<const SceneNode*> stack;
    if (const SceneNode* root = d.root())
        for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    std::vector<std::int32_t> materials;
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        if (n->kind == SceneNode::ComponentInstance) ++uses[n->definition_id];
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    // Material ids: every node's own faces and material from the root, then the faces of
    // every used definition; the no-material id counts like any other.
    if (const SceneNode* root = d.root()) stack.push_back(root);
    while (!stack.empty()) {
        const SceneNode* n = stack.back();
        stack.pop_back();
        append_face_material_ids(n->mesh, materials);
        if (n->material >= 0) materials.push_back(n->material);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    std::uint64_t unused = 0;
    for (const ComponentDefinition& def : d.definitions) {
        const auto found = uses.find(def.id);
        if (found == uses.end() || found->second == 0) {
            ++unused;
            continue;
        }
        append_face_material_ids(def.mesh, materials);
    }
    std::sort(materials.begin(), materials.end());
    materials.erase(std::unique(materials.begin(), materials.end()), materials.end());

    const std::pair<const char*, std::uint64_t> rows[] = {
        {"Edges", edges},
        {"Faces", faces},
        {"Groups", d.count_groups()},
        {"Component Instances", d.count_instances()},
        {"Component Definitions", d.definitions.size() - unused},
        {"Guides", guides},
        {"Dimensions", dimensions},
        {"Section Planes", d.section_count()},
        {"Text", texts},
        {"Materials", materials.size()},
        {"Tags", d.tag_count()},
    };
    std::string text;
    for (const auto& [label, count] : rows) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s\t%llu\n", label, static_cast<unsigned long long>(count));
        text += buf;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::string model_info_text() {
    ModelInfoCache& c = model_info_cache();
    AppState& s = app();
    if (c.valid) {
        bool stale = false;
        const std::uint64_t value = scene_fingerprint_checked(s, stale, c.generation);
        if (!stale && value == c.fingerprint) return c.text;
    }
    c.generation = open_block_epoch();
    c.fingerprint = scene_fingerprint(s);
    c.valid = true;
    c.text = build_model_info_text_uncached();
    ++c.builds;
    return c.text;
}

std::uint64_t model_info_text_builds() {
    return model_info_cache().builds;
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
        const std::size_t shown = std::min<std::size_t>(list.size(), 14);
        for (std::size_t k = 0; k < shown; ++k) {
            const SceneNode& n = *list[k].node;
            // The walk counted the ancestors up to the root: the node depth of the document.
            const std::size_t indent = std::min<std::size_t>(list[k].depth, 6) + 2;
            const std::string name =
                group ? (n.name.empty() ? std::string("Group") : n.name) : outliner_display_name(n);
            OutlinerRow row;
            row.kind = kind;
            row.line = static_cast<std::int32_t>(count_lines(text));
            row.point = Vec3{list[k].world.m[12], list[k].world.m[13], list[k].world.m[14]};
            row.text = name;
            row.node = list[k].node;
            row.world = list[k].world;
            rows.push_back(std::move(row));
            append_line(
                text, std::string(indent, ' ') + mark + " " + name + (n.visible ? "" : " (hidden)"),
                208);
        }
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
    build_outliner_text();
    const std::int32_t h = t.outliner_line_height > 0 ? t.outliner_line_height : 16;
    const std::int32_t line = (y - r.top) / h;
    AppState& s = app();
    for (const OutlinerRow& row : outliner_rows()) {
        if (row.line != line) continue;
        switch (row.kind) {
            case face_line:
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
    return true;
}

}  // namespace zelkor
