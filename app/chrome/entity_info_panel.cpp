/*
 * Turns the current selection into a column of rows on the tray's surface. The painter tests the
 * possible selections in a fixed order and the first match decides the rows, so the order of the
 * branches is part of the behaviour. Row helpers draw at a shared y cursor and move it down, and
 * the clickable ones also append a hit area whose number tells the fields apart. Costly questions
 * about the mesh go through caches that live as long as the process. The list of shown texts comes
 * from running the same painter on an off-screen surface and then removing the hit areas that run
 * added.
 */
#include "app/chrome/entity_info_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/actions/chrome_queries.h"
#include "app/actions/material_actions.h"
#include "app/app_state.h"
#include "app/chrome/tray_frame.h"
#include "app/chrome/tray_widgets.h"
#include "app/chrome/chrome_mouse.h"
#include "app/chrome/entity_info_widgets.h"
#include "app/services/gui_services.h"
#include "app/actions/interactive_ops.h"
#include "app/selection/selection_caches.h"
#include "app/selection/window_selection.h"
#include "app/selection/selection_summary.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/chrome/solid_cache.h"
#include "app/services/ui_scale.h"
#include "app/document/wide_texts.h"
#include "core/foundation/units.h"

namespace zelkor {

namespace {

constexpr std::uint32_t kText = 0x10141C;

// The static is built on the first call and shared by later ones, so an answer outlives the paint
// that computed it.
SelectionResultCache<std::uint64_t>& alive_cache() {
    static SelectionResultCache<std::uint64_t> cache;
    return cache;
}
SelectionResultCache<bool>& surface_cache() {
    static SelectionResultCache<bool> cache;
    return cache;
}
EdgeMaskCache& length_masks() {
    static EdgeMaskCache cache;
    return cache;
}
// Kept apart from length_masks, so counting edges and measuring them each have their own entries.
EdgeMaskCache& count_masks() {
    static EdgeMaskCache cache;
    return cache;
}

// The painter's running state: the surface, the content's edges and the y cursor.
struct Rows {
    // Held by reference: a Rows must not outlive the surface it paints on.
    gui::PaintSurface& dc;
    int left;
    int right;
    // Top of the next row. The row helpers add their own height after drawing, so the order of the
    // calls is the order on screen.
    int y;
    gui::FontDesc font;
};

// Leaves r.y alone, so a caller can place several texts side by side on one row before moving
// down.
void text_in(Rows& r, const gui::Rect& rect, const std::string& text, unsigned flags) {
    draw_tray_text(r.dc, rect, text, kText, flags, r.font);
}

// An off-screen surface that keeps the texts drawn on it.
class TextRecorder : public gui::ImagePaintSurface {
  public:
    TextRecorder(int width, int height) : gui::ImagePaintSurface(width, height) {}
    std::vector<std::string> texts;

  protected:
    // The view does not own its characters, so a string is stored that stays valid after the call.
    void on_text_run(std::string_view text, const gui::Rect&) override { texts.emplace_back(text); }
};

void entity_info_heading(Rows& r, const std::string& text) {
    draw_tray_text(r.dc, {r.left, r.y, r.right, r.y + ts(18)}, text, kText,
                   kTextSingleLine | kTextEllipsis, ui_semibold_font(backend()));
    r.y += ts(22);
}

// Passes editable as false, so the field gets no hit area and the 0 given as its value is not
// used.
void entity_info_value_row(Rows& r, const std::string& label, const std::string& value) {
    draw_value_field(r.dc, r.left, r.right, r.y, label, value, 0, false);
    r.y += ts(21);
}

// A white box with the value that a click edits through a curve_field area.
void edit_box_row(Rows& r, const std::string& label, const std::string& value, std::int32_t arg) {
    text_in(r, {r.left, r.y, r.left + ts(64), r.y + ts(18)}, label, kTextSingleLine);
    const gui::Rect box{r.left + ts(66), r.y, r.right, r.y + ts(18)};
    fill_rect_color(r.dc, box, 0xFFFFFF);
    frame_rect(r.dc, box, 0x969696, std::max(1, ts(1)));
    text_in(r, {box.left + ts(4), r.y, r.right - ts(2), r.y + ts(18)}, value, kTextSingleLine);
    // The area covers the box without its label. ARG tells the boxes apart: 0 for the radius, 1
    // for the sides or segments.
    add_tray_hit_area(tray_hit::curve_field, box, arg);
    r.y += ts(21);
}

// ARG is 0 when the tag belongs to selected nodes and 1 when it belongs to faces. The text stops
// 16 dip before the right edge, which leaves the arrow a cell of its own.
void entity_info_tag_row(Rows& r, const std::string& text, std::int32_t arg) {
    text_in(r, {r.left, r.y, r.left + ts(64), r.y + ts(18)}, "Tag", kTextSingleLine);
    const gui::Rect box{r.left + ts(66), r.y, r.right, r.y + ts(18)};
    fill_rect_color(r.dc, box, 0xFFFFFF);
    frame_rect(r.dc, box, 0x969696, std::max(1, ts(1)));
    text_in(r, {box.left + ts(4), r.y, r.right - ts(16), r.y + ts(18)}, text,
            kTextSingleLine | kTextEllipsis);
    text_in(r, {r.right - ts(16), r.y, r.right - ts(2), r.y + ts(18)}, "\xe2\x96\xbe",
            kTextSingleLine | kTextCenter);
    add_tray_hit_area(tray_hit::tag_dropdown, box, arg);
    r.y += ts(21);
}

// Swaps the lowest and third bytes and drops the top one, because ColorRef stores the channels in
// the opposite order to the fill colours used here: 0x00332211 becomes 0x112233.
std::uint32_t swatch_rgb(std::int32_t material) {
    const ColorRef c = material_colorref(material);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Without a material the front swatch is plain grey, the name reads "Default" and MATERIAL is not
// looked at. A negative BACK means no back material and gives a crossed swatch in a fixed colour.
void entity_info_material_row(Rows& r, bool has_material, std::int32_t material, bool show_back,
                              std::int32_t back) {
    text_in(r, {r.left, r.y, r.left + ts(64), r.y + ts(18)}, "Material", kTextSingleLine);
    const gui::Rect front{r.left + ts(66), r.y, r.left + ts(84), r.y + ts(18)};
    fill_rect_color(r.dc, front, has_material ? swatch_rgb(material) : 0xEBEBEB);
    frame_rect(r.dc, front, 0x787878, std::max(1, ts(1)));
    // Right edge of the last swatch drawn, so that the name starts 6 dip after it whether or not
    // the back swatch is there.
    int last = front.right;
    if (show_back) {
        const gui::Rect b{front.right + ts(3), r.y, front.right + ts(3) + ts(18), r.y + ts(18)};
        draw_colour_swatch(r.dc, b, back >= 0 ? swatch_rgb(back) : 0xA2B7C6, back < 0);
        add_tray_hit_area(tray_hit::entity_field, b, 6);
        last = b.right;
    }
    const gui::Rect name{last + ts(6), r.y, r.right, r.y + ts(18)};
    text_in(r, name,
            (has_material ? material_name(material) : std::string("Default")) + "  \xe2\x96\xbe",
            kTextSingleLine | kTextEllipsis);
    // The front swatch and the name share field 1, so a click on either means the same thing; the
    // back swatch is field 6.
    add_tray_hit_area(tray_hit::entity_field, front, 1);
    add_tray_hit_area(tray_hit::entity_field, name, 1);
    r.y += ts(21);
}

// The 110 dip replace the check box's default label width of 80 and widen the clickable area with
// it.
void entity_info_shadow_rows(Rows& r, bool cast, bool receive) {
    draw_check_box(r.dc, r.left, r.y, "Cast Shadows", cast, 7, ts(110));
    r.y += ts(21);
    draw_check_box(r.dc, r.left, r.y, "Receive Shadows", receive, 8, ts(110));
    r.y += ts(21);
}

std::string definition_shown_name(const ComponentDefinition& d) {
    return d.name.empty() ? d.id : d.name;
}

// TARGETS must not be empty, since its front face is the fallback. The id, material, tag and
// shadow rows come from one shown face, the hovered one if it is alive, even when it is not a
// target; the count, area and Hidden box cover the targets.
void paint_faces(Rows& r, AppState& s, Mesh& mesh, const std::vector<std::uint32_t>& targets) {
    // With nothing hovered the index is negative and this cast wraps; the sign test below comes
    // first, so the wrapped value is not used.
    const std::uint32_t hovered = static_cast<std::uint32_t>(s.hovered_face);
    const std::uint32_t shown =
        s.hovered_face >= 0 && mesh.face_alive(hovered) ? hovered : targets.front();
    // A target list can name a face that is gone; the panel then stays empty instead of reading
    // it.
    if (!mesh.face_alive(shown)) return;
    const Face& face = mesh.faces()[shown];
    // A single face skips the surface test and is headed as a face.
    if (targets.size() >= 2 && faces_form_one_surface(mesh, shown, targets))
        entity_info_heading(r, count_heading("Surface", "Surface", 1, 'F', shown));
    else
        // Faces as the status line counts them: coplanar faces joined by soft edges are one.
        entity_info_heading(
            r, count_heading("Face", "Faces", cached_surface_count(mesh, targets), 'F', shown));
    entity_info_material_row(r, true, face.material, true, face.extras.back_material);
    // The tag is mixed as soon as one target's layer differs from the shown face's, and Hidden is
    // checked as soon as one target is invisible.
    bool mixed = false, hidden = false;
    const std::size_t n = mesh.faces().size();
    for (std::uint32_t f : targets) {
        if (f >= n) continue;
        const Face& t = mesh.faces()[f];
        mixed = mixed || t.layer != face.layer;
        hidden = hidden || !t.visible;
    }
    entity_info_tag_row(r,
                        mixed ? std::string("(mixed)")
                              : wide_to_utf8(tag_label(static_cast<std::uint32_t>(face.layer))),
                        1);
    entity_info_value_row(r, "Area", wide_area_text(cached_selection_area(mesh, targets)));
    draw_check_box(r.dc, r.left, r.y, "Hidden", hidden, 2, 0);
    r.y += ts(21);
    entity_info_shadow_rows(r, face.extras.casts_shadows != 0, face.extras.receives_shadows != 0);
}

// Covers both a group and a component instance; the latter adds the definition row and the count
// of instances, as in "Solid Component (3 in model)".
void paint_one_node(Rows& r, AppState& s, SceneNode& node) {
    Document& doc = s.document;
    const bool instance = node.kind == SceneNode::ComponentInstance;
    // Stays null for a group and also for an instance whose definition is not found; the latter
    // counts 0 in the model and shows the raw definition id.
    const ComponentDefinition* def = instance ? doc.find_definition(node.definition_id) : nullptr;
    Mesh& mesh = doc.mutable_node_mesh(&node);
    const std::optional<SolidInfo> solid = cached_solid_info(mesh);
    const bool is_solid = solid && solid->is_solid;
    char buf[160];
    if (instance)
        std::snprintf(buf, sizeof buf, "%sComponent (%zu in model)", is_solid ? "Solid " : "",
                      def ? doc.count_instances_of(*def) : std::size_t{0});
    else
        std::snprintf(buf, sizeof buf, "%sGroup (1 in model)", is_solid ? "Solid " : "");
    entity_info_heading(r, buf);
    entity_info_material_row(r, node.material >= 0, node.material, false, -1);
    entity_info_tag_row(r, selected_nodes_tag_text(), 0);
    const std::string shown = def ? definition_shown_name(*def) : std::string();
    // The lock greys the name fields and removes their hit areas, while the check boxes below keep
    // theirs, so the Locked box can still be clicked.
    const bool editable = !node.locked;
    // An instance named like its definition shows an empty field: "Door" of definition "Door" has
    // a blank Instance row above Definition "Door". A group's name is shown as it is.
    draw_value_field(r.dc, r.left, r.right, r.y, "Instance",
                     instance && node.name == shown ? std::string() : node.name, 4, editable);
    r.y += ts(21);
    if (instance) {
        draw_value_field(r.dc, r.left, r.right, r.y, "Definition", def ? shown : node.definition_id,
                         5, editable);
        r.y += ts(21);
    }
    if (is_solid) {
        Mat4 world;
        // The solid's volume is measured in the mesh's own space, so it is scaled by the
        // determinant: doubling all three axes gives a factor of 8. The absolute value keeps a
        // mirrored node's volume positive, and a node without a world transform counts as
        // unscaled.
        const float det = doc.node_world_transform(&node, world) ? std::fabs(world.det3()) : 1.0f;
        entity_info_value_row(r, "Volume",
                              wide_volume_text(static_cast<double>(solid->volume) * det));
    }
    draw_check_box(r.dc, r.left, r.y, "Hidden", !node.visible, 2, 0);
    draw_check_box(r.dc, r.left + ts(90), r.y, "Locked", node.locked, 3, 0);
    r.y += ts(21);
    entity_info_shadow_rows(r, node.cast_shadows, node.receive_shadows);
    const bool open = chrome_input().advanced_attributes_open;
    const gui::Rect toggle{r.left, r.y, r.right, r.y + ts(20)};
    text_in(r, toggle,
            open ? "\xe2\x96\xbe Advanced Attributes" : "\xe2\x96\xb8 Advanced Attributes",
            kTextSingleLine);
    // Registered before the early return, so the closed section can still be opened.
    add_tray_hit_area(tray_hit::attributes_toggle, toggle, 0);
    r.y += ts(22);
    if (!open) return;
    // The index is both the key's place in kAttributeKeys and the hit area's argument, so the
    // bound must stay within that array and reordering the keys changes what a click edits.
    for (std::int32_t i = 0; i < 6; ++i) {
        text_in(r, {r.left + ts(10), r.y, r.left + ts(64), r.y + ts(18)}, kAttributeKeys[i],
                kTextSingleLine);
        const gui::Rect box{r.left + ts(66), r.y, r.right, r.y + ts(18)};
        fill_rect_color(r.dc, box, 0xFFFFFF);
        frame_rect(r.dc, box, 0x969696, std::max(1, ts(1)));
        text_in(r, {box.left + ts(4), r.y, r.right - ts(2), r.y + ts(18)},
                node_attribute_value(node, kAttributeKeys[i]), kTextSingleLine | kTextEllipsis);
        add_tray_hit_area(tray_hit::attribute_field, box, i);
        r.y += ts(20);
    }
}

void paint_several_nodes(Rows& r, AppState& s) {
    std::size_t components = 0, groups = 0;
    bool one_definition = true;
    // Points at the first instance's own id instead of copying it, which holds because the
    // selection is not changed during the paint.
    const std::string* definition = nullptr;
    for (SceneNode* n : s.node_selection) {
        if (!n) continue;
        if (n->kind == SceneNode::ComponentInstance) {
            ++components;
            if (!definition)
                definition = &n->definition_id;
            else if (*definition != n->definition_id)
                one_definition = false;
        } else {
            // Whatever is not a component instance counts as a group. Null entries were skipped
            // above, so the heading can show fewer than the selection's size.
            ++groups;
        }
    }
    char buf[96];
    if (groups == 0)
        std::snprintf(buf, sizeof buf, "%zu Components", components);
    else if (components == 0)
        std::snprintf(buf, sizeof buf, "%zu Groups", groups);
    else
        std::snprintf(buf, sizeof buf, "%zu Entities", components + groups);
    entity_info_heading(r, buf);
    // The definition row needs instances alone, all of one non-empty definition; 2 components and
    // 1 group give "3 Entities" and no such row.
    if (groups == 0 && components > 0 && one_definition && definition && !definition->empty()) {
        const ComponentDefinition* def = s.document.find_definition(*definition);
        std::string text = def && !def->name.empty() ? def->name : *definition;
        // The heading has been drawn by now, so its buffer is free for the suffix, as in "Chair (4
        // in model)".
        std::snprintf(buf, sizeof buf, " (%zu in model)",
                      def ? s.document.count_instances_of(*def) : std::size_t{0});
        entity_info_value_row(r, "Definition", text + buf);
    }
    entity_info_tag_row(r, selected_nodes_tag_text(), 0);
}

}  // namespace

// Each side is the chord 2 r sin(pi / n): 6 sides at radius 10 give 6 * 10 = 60. A count of zero
// or less returns 0 before the division.
float polygon_length(std::int32_t n, float r) {
    if (n <= 0) return 0.0f;
    return 2.0f * static_cast<float>(n) * r *
           std::sin(static_cast<float>(M_PI) / static_cast<float>(n));
}

std::uint64_t count_alive_in(const Mesh& mesh, const std::vector<std::uint32_t>& ids) {
    // The lambda runs when the cache has no valid answer. It adds one per listed id, so an alive
    // face listed twice counts twice.
    return alive_cache().get(mesh, ids, [&] {
        std::uint64_t n = 0;
        for (std::uint32_t f : ids) n += mesh.face_alive(f) ? 1 : 0;
        return n;
    });
}

std::uint64_t unique_edge_count(Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    return edges.empty() ? 0 : cached_selection_flag_count(count_masks(), mesh, edges);
}

double unique_edge_length(Mesh& mesh, const std::vector<std::uint32_t>& edges) {
    if (edges.empty()) return 0.0;
    const SharedBytes mask = cached_unique_edge_mask(length_masks(), mesh, edges);
    double length = 0.0;
    // The mask runs parallel to EDGES, and a set byte marks the one edge that stands for its
    // endpoint pair, so doubled edges add their length once. A missing mask gives 0.
    for (std::size_t i = 0; mask && i < edges.size() && i < mask->size(); ++i)
        if ((*mask)[i]) length += mesh.edge_length(edges[i]);
    return length;
}

bool faces_form_one_surface(Mesh& mesh, std::uint32_t shown,
                            const std::vector<std::uint32_t>& targets) {
    std::vector<std::uint32_t> key = targets;
    // The answer depends on the shown face as well as on the targets, so it joins the key;
    // otherwise hovering another face could return the earlier face's answer.
    key.push_back(shown);
    return surface_cache().get(mesh, key, [&] {
        if (!mesh.face_alive(shown)) return false;
        const std::vector<std::uint32_t> surface = mesh.surface_faces(shown, false, 0.999f);
        // Comparing sizes first avoids two copies and two sorts when the lists cannot match.
        if (surface.size() != targets.size()) return false;
        std::vector<std::uint32_t> sorted = targets;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::uint32_t> listed = surface;
        std::sort(listed.begin(), listed.end());
        if (sorted != listed) return false;
        const Vec3 n = mesh.faces()[shown].normal;
        for (std::uint32_t f : surface)
            if (dot(mesh.faces()[f].normal, n) < 0.9999f) return true;
        return false;
    });
}

std::uint64_t surface_test_computations() {
    return surface_cache().computations();
}

std::string selected_nodes_tag_text() {
    const AppState& s = app();
    if (s.node_selection.empty()) return "Untagged";
    const std::int32_t t = s.node_selection[0] ? s.node_selection[0]->tag : -1;
    for (const SceneNode* n : s.node_selection)
        if (n && n->tag != t) return "(mixed)";
    // A negative tag or an index past the end of the tag list reads as untagged.
    if (t >= 0 && static_cast<std::size_t>(t) < s.document.tags.size())
        return wide_to_utf8(tag_label(static_cast<std::uint32_t>(t)));
    return "Untagged";
}

int paint_entity_info(gui::PaintSurface& dc, int left, int right, int top) {
    AppState& s = app();
    Rows r{dc, left, right, top, tray_font()};
    // Returns before the mesh and the selection are queried, so a paint during a pending summary
    // stays cheap.
    if (s.summary_pending) {
        entity_info_heading(r, "Counting\xe2\x80\xa6");
        return r.y;
    }
    Mesh& mesh = active_mesh(s);
    const std::vector<std::uint64_t> curves = selected_curves(s);
    const std::vector<std::uint32_t> faces = target_faces();
    const std::vector<std::uint32_t>& vertices = s.selected_vertices;
    const std::uint64_t edge_count = unique_edge_count(mesh, s.selected_edges);
    const std::size_t nodes = s.node_selection.size();
    // How many of five kinds are selected: curves, faces, nodes, vertices and distinct edges.
    // Guides and section planes are left out, which is why they have branches of their own below.
    const int kinds = (curves.empty() ? 0 : 1) + (faces.empty() ? 0 : 1) + (nodes == 0 ? 0 : 1) +
                      (vertices.empty() ? 0 : 1) + (edge_count == 0 ? 0 : 1);
    const MeasuredCurve curve = measure_current_curve();
    const bool measured = curve.index >= 0 && curve.measure.ok;

    // A measured curve skips this summary even when several kinds are selected, and the first
    // matching branch below describes the selection instead.
    if (kinds >= 2 && !measured) {
        // The status line's count of the same selection: faces as surfaces, a selected guide too.
        char buf[64];
        const std::uint64_t total = selection_counts(s, faces).total();
        std::snprintf(buf, sizeof buf, "%zu Entities", static_cast<std::size_t>(total));
        entity_info_heading(r, buf);
        // With two kinds present and none of these three, edges and curves remain, so one total
        // length makes sense.
        if (faces.empty() && vertices.empty() && nodes == 0)
            entity_info_value_row(
                r, "Length",
                wide_length_text_fine(static_cast<float>(
                    unique_edge_length(mesh, s.selected_edges) + selected_curves_length(s))));
        return r.y;
    }
    // Drops an index left behind by a removed plane before it is used; this paint therefore writes
    // to the application state.
    if (s.selected_section >= 0 &&
        static_cast<std::size_t>(s.selected_section) >= s.document.sections.size())
        s.selected_section = -1;
    if (s.selected_section >= 0 && kinds == 0) {
        const SectionPlane& plane =
            s.document.sections[static_cast<std::size_t>(s.selected_section)];
        entity_info_heading(r, "Section Plane");
        entity_info_value_row(r, "Name", plane.name);
        // The active section is recognised by address, so PLANE must be a reference into the
        // document's list and not a copy.
        const bool active = s.document.active_section() == &plane && s.section_cut_on;
        entity_info_value_row(r, "Active cut", active ? "Yes" : "No");
        return r.y;
    }
    if (!vertices.empty()) {
        const std::uint32_t v = vertices.front();
        entity_info_heading(r, count_heading("Vertex", "Vertices", vertices.size(), 'V', v));
        // The first vertex supplies the position even when several are selected. If it is no
        // longer alive, the heading stands alone.
        if (v < mesh.vertices().size() && mesh.vertices()[v].alive) {
            const Vertex& p = mesh.vertices()[v];
            const float xyz[3] = {p.x, p.y, p.z};
            entity_info_value_row(r, "Position", wide_point_text(xyz));
        }
        return r.y;
    }
    if (measured) {
        entity_info_heading(r, curve.name);
        edit_box_row(r, "Radius", wide_length_text_fine(curve.measure.radius), 0);
        edit_box_row(r, curve.polygon ? "Sides" : "Segments",
                     std::to_string(curve.measure.segments), 1);
        // A polygon sums its straight sides, while an arc uses sweep times radius with the sweep
        // in radians: a quarter turn at radius 10 gives about 15.71.
        const float length = curve.polygon
                                 ? polygon_length(curve.measure.segments, curve.measure.radius)
                                 : curve.measure.sweep * curve.measure.radius;
        entity_info_value_row(r, curve.closed ? "Length" : "Arc Length",
                              wide_length_text_fine(length));
        return r.y;
    }
    if (!curves.empty()) {
        std::uint64_t straight = 0;
        const float length = selected_curves_length(s, &straight);
        // One bent curve changes the word for all of them: 3 straight ones are "3 Edges", but 2
        // straight and 1 bent are "3 Curves".
        const bool all_straight = straight == curves.size();
        entity_info_heading(r, curves.size() == 1 ? std::string(all_straight ? "Edge" : "Curve")
                                                  : std::to_string(curves.size()) +
                                                        (all_straight ? " Edges" : " Curves"));
        entity_info_value_row(r, "Length", wide_length_text_fine(length));
        return r.y;
    }
    if (edge_count != 0) {
        // The count is of distinct edges and can be lower than the list's size; the id is that of
        // the first listed edge.
        entity_info_heading(
            r, count_heading("Edge", "Edges", edge_count, 'E', s.selected_edges.front()));
        entity_info_value_row(
            r, "Length",
            wide_length_text_fine(static_cast<float>(unique_edge_length(mesh, s.selected_edges))));
        return r.y;
    }
    if (!faces.empty()) {
        paint_faces(r, s, mesh, faces);
        return r.y;
    }
    // Tested before the nodes, so a valid selected guide is described in place of selected groups
    // or components. An infinite guide has no length row.
    if (s.selected_guide >= 0 &&
        static_cast<std::size_t>(s.selected_guide) < mesh.guides().size()) {
        const Guide& g = mesh.guides()[static_cast<std::size_t>(s.selected_guide)];
        entity_info_heading(r, "Guide");
        if (g.infinite == 0)
            entity_info_value_row(r, "Length", wide_length_text_fine(distance(g.a, g.b)));
        return r.y;
    }
    if (nodes >= 2) {
        paint_several_nodes(r, s);
        return r.y;
    }
    // A single null entry fails this test and falls through to "Nothing selected".
    if (nodes == 1 && s.node_selection[0]) {
        paint_one_node(r, s, *s.node_selection[0]);
        return r.y;
    }
    text_in(r, {left, r.y, right, r.y + ts(18)}, "Nothing selected", kTextSingleLine);
    return r.y + ts(22);
}

std::vector<std::string> entity_info_texts(int width) {
    TrayState& t = tray_state();
    // The painter appends its hit areas to the live tray list. Remembering the size and cutting
    // back to it removes the off-screen ones, which would otherwise catch clicks at wrong places.
    const std::size_t kept = t.tray_hit_areas.size();
    TextRecorder dc(std::max(width, 1), 600);
    paint_entity_info(dc, 0, std::max(width, 1), 0);
    t.tray_hit_areas.resize(kept);
    return dc.texts;
}

}  // namespace zelkor
