// The edits the Entity Info panel's areas run: the material and tag popups (modal, built
// whole per call), the curve's radius and segment count, and the advanced attributes. Each
// writes its own status line and goes through run_command, so every change can be undone.
// UI thread only; the menus are linear in the tags or materials they list (at most 4000
// and 400).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/actions/chrome_queries.h"
#include "app/actions/tag_actions.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/services/chrome_input_state.h"
#include "app/dialogs/dialogs.h"
#include "app/services/gui_services.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/window_selection.h"
#include "app/services/shell_state.h"
#include "app/dialogs/shell_messages.h"
#include "app/services/ui_scale.h"
#include "app/document/wide_texts.h"
#include "core/commands/curve_commands.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/node_properties.h"
#include "tools/inference.h"

namespace zelkor {

namespace {

// Doubles as the id of the "none" row in material_popup. It must stay above every list id: the
// largest of those is 4001, from node_tag_popup's index plus 2 at the 4000 tag limit.
constexpr int kNewTagId = 65520;
constexpr std::size_t kMenuTags = 4000;
constexpr std::size_t kMenuMaterials = 400;

// Sets the alpha byte to fully opaque, and at full alpha the premultiplied colour equals the plain
// one, so no scaling is needed: 0x6E6E6E becomes 0xFF6E6E6E.
std::uint32_t premultiplied(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFFFFFu);
}

// A square swatch of SIZE pixels filled with RGB and framed (110, 110, 110); CROSSED adds
// the one-pixel line from (1, size - 2) to (size - 1, 0) of the "none" item.
void set_swatch(gui::MenuItem& item, int size, std::uint32_t rgb, bool crossed) {
    const std::uint32_t frame = premultiplied(0x6E6E6E);
    // Pixels are stored row by row, so (x, y) is at y * size + x. The fill comes first, and the
    // frame and the line are then drawn over it.
    item.image.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size),
                      premultiplied(rgb));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1)
                item.image[static_cast<std::size_t>(y * size + x)] = frame;
    if (crossed) {
        // Bresenham from (1, size - 2) to (size - 1, 0).
        int x0 = 1, y0 = size - 2;
        const int x1 = size - 1, y1 = 0;
        // dy is kept negative, so err holds the sum of both distances. Here both distances are
        // size - 2, which makes the line an exact diagonal: at size 14 it runs from (1, 12) to
        // (13, 0), and each pass steps x and y together.
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            // For size 1 the start is (1, -1), outside the image. The test skips that pixel, and
            // the loop still ends at (0, 0).
            if (x0 >= 0 && y0 >= 0 && x0 < size && y0 < size)
                item.image[static_cast<std::size_t>(y0 * size + x0)] = frame;
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    item.image_width = size;
    item.image_height = size;
}

gui::MenuItem menu_item(int id, std::string label, bool checked) {
    gui::MenuItem item;
    item.id = id;
    item.label = std::move(label);
    item.checked = checked;
    // Only the checked row is marked checkable, so the other rows are plain items.
    item.checkable = checked;
    return item;
}

// A label shown as menu text: a literal '&' must not turn into a mnemonic.
std::string menu_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// A default-constructed item, with no label or id set, stands for the dividing line.
gui::MenuItem separator() {
    return gui::MenuItem{};
}

// Opens the menu at the lower left corner of RECT, so that it drops down beneath the row that was
// clicked. Returns the chosen item's id; callers treat zero or less as dismissed.
int track_at_rect(const std::vector<gui::MenuItem>& items, const gui::Rect& rect) {
    const AppState& s = app();
    return backend().track_popup_menu(s.main_window, items, {rect.left, rect.bottom});
}

// "New Tag...": adds a tag (it becomes current), asks for its name, and takes the current tag.
std::int32_t new_tag_from_menu() {
    // The tag's index is taken from the shared current_tag, not from a return value, so it must be
    // read last, once adding, naming and ensure_current_tag are done.
    AppState& s = app();
    do_add_tag(s.main_window);
    do_rename_tag(s.main_window, true);
    ensure_current_tag();
    return chrome_input().current_tag;
}

std::string tag_text(std::int32_t index) {
    // A negative index is raised to 0 before the unsigned cast, which would otherwise turn -1 into
    // a huge index. Untagged thus gets the label of tag 0.
    return wide_to_utf8(tag_label(static_cast<std::uint32_t>(std::max(index, 0))));
}

// A decimal integer filling the whole text (spaces around allowed); false otherwise.
bool parse_whole_number(const std::string& text, std::int64_t& value) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // Blank text ends here, before the pointer to the first character is read.
    if (b == e) return false;
    const char* first = text.data() + b;
    // from_chars does not accept a leading plus sign, so it is stepped over: " +12 " gives 12.
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, text.data() + e, value);
    // Both tests are needed. "12.5" parses as 12 without an error but stops at the point, so the
    // end test rejects it; a number too large for 64 bits is caught by the error code.
    return r.ec == std::errc() && r.ptr == text.data() + e;
}

}  // namespace

std::int32_t material_popup(const char* none_label, std::int32_t current) {
    // Returns -2 when the menu is dismissed, -1 for the "none" row and otherwise the index into
    // the material list. NONE_LABEL null leaves the "none" row out. CURRENT is the index to check;
    // one past the listed materials leaves every row unchecked.
    AppState& s = app();
    // The toolkit has no check-mark height to match, so the swatches take the fallback size.
    const int size = std::max(1, ui_scaled(14));
    std::vector<gui::MenuItem> items;
    if (none_label) {
        gui::MenuItem none = menu_item(kNewTagId, menu_text(none_label), current < 0);
        set_swatch(none, size, 0xA2B7C6, true);
        items.push_back(std::move(none));
        items.push_back(separator());
    }
    const std::vector<Material>& list = s.materials.materials();
    const std::size_t n = std::min(list.size(), kMenuMaterials);
    // Item ids are the index plus 1, because 0 is what a dismissed menu gives. The first material
    // has id 1, and the return below takes the 1 off again.
    for (std::size_t i = 0; i < n; ++i) {
        const Material& m = list[i];
        gui::MenuItem item =
            menu_item(static_cast<int>(i + 1), menu_text(m.name.empty() ? m.id : m.name),
                      static_cast<std::int64_t>(i) == current);
        const ColorRef c = material_colorref(static_cast<std::int32_t>(i));
        // The colour has red in its low byte while the swatch wants red in the high one, so the
        // outer bytes change places: 0x332211 becomes 0x112233.
        set_swatch(item, size, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), false);
        items.push_back(std::move(item));
    }
    const auto& mouse = chrome_input().last_client_mouse;
    const int id = backend().track_popup_menu(s.main_window, items, {mouse[0], mouse[1]});
    if (id <= 0) return -2;
    if (id == kNewTagId) return -1;
    return id - 1;
}

void face_tag_popup(const gui::Rect& rect) {
    AppState& s = app();
    const std::vector<std::uint32_t> faces = target_faces();
    if (faces.empty()) return;
    Mesh& mesh = active_mesh(s);
    // The check mark follows the first face alone, so a selection with mixed tags shows just that
    // face's tag. An index outside the mesh falls back to 0, the first tag.
    const std::int32_t mark = faces[0] < mesh.faces().size() ? mesh.faces()[faces[0]].layer : 0;
    std::vector<gui::MenuItem> items;
    const std::size_t n = std::min(s.document.tags.size(), kMenuTags);
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(menu_item(static_cast<int>(i + 1),
                                  menu_text(tag_text(static_cast<std::int32_t>(i))),
                                  static_cast<std::int64_t>(i) == mark));
    items.push_back(separator());
    items.push_back(menu_item(kNewTagId, "New Tag...", false));
    const int id = track_at_rect(items, rect);
    if (id <= 0) return;
    // Rows carry the tag index plus 1, so id 3 is tag 2. Unlike node_tag_popup there is no
    // untagged row: a face's layer is itself a tag index.
    const std::int32_t tag = id == kNewTagId ? new_tag_from_menu() : id - 1;
    run_command(s, std::make_unique<SetFacesLayerCommand>(&mesh, faces, tag));
    sync_face_layers_to_tags();
    mark_document_modified(s);
    s.scene_dirty = true;
    s.status_text = "Tag set to " + tag_text(tag) + ".";
}

void node_tag_popup(const gui::Rect& rect) {
    AppState& s = app();
    // A copy, so a change to the selection while the menu, the tag prompt or the commands run
    // cannot disturb the loop below.
    const std::vector<SceneNode*> nodes = s.node_selection;
    if (nodes.empty()) {
        s.status_text = "Tag: select a group or component first";
        return;
    }
    // A node without a tag has -1. Both -1 and 0 check the first row, as the menu shows untagged
    // and the default tag as one entry.
    const std::int32_t mark = nodes[0] ? nodes[0]->tag : -1;
    std::vector<gui::MenuItem> items;
    const std::size_t n = std::min(s.document.tags.size(), kMenuTags);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t t = static_cast<std::int32_t>(i);
        if (i == 0)
            items.push_back(menu_item(1, menu_text(tag_text(0)), mark <= 0));
        else
            items.push_back(menu_item(t + 2, menu_text(tag_text(t)), mark == t));
    }
    if (n == 0) items.push_back(menu_item(1, "Untagged", mark < 0));
    items.push_back(separator());
    items.push_back(menu_item(kNewTagId, "New Tag...", false));
    const int id = track_at_rect(items, rect);
    if (id <= 0) return;
    // "Untagged" removes the tag rather than assigning the default tag.
    const std::int32_t tag = id == kNewTagId ? new_tag_from_menu() : id == 1 ? -1 : id - 2;
    // Groups the commands of all nodes into a single undo step; end_group must follow on every
    // path. A new tag has already been created and named by this point, so that work lies outside
    // the group.
    s.history.begin_group(tag < 0 ? "Untag" : "Assign Tag");
    for (SceneNode* node : nodes)
        if (node) run_command(s, std::make_unique<SetNodeTagCommand>(&s.document, node, tag));
    s.history.end_group();
    s.scene_dirty = true;
    std::string status = tag < 0 ? std::string("Untagged") : "Tag " + tag_text(tag);
    char buf[64];
    std::snprintf(buf, sizeof buf, " \xe2\x86\x92 %zu selected", nodes.size());
    s.status_text = status + buf + " (Ctrl+Z undoes)";
}

// FIELD 1 edits the segment count and any other value the radius. Both start from the measured
// curve, so the one not edited goes to the command with its present value.
void edit_curve(std::int32_t field) {
    AppState& s = app();
    const MeasuredCurve c = measure_current_curve();
    if (c.index < 0 || !c.measure.ok) return;
    const std::string name = c.name;
    std::int32_t segments = c.measure.segments;
    float radius = c.measure.radius;
    if (field == 1) {
        std::string text = std::to_string(c.measure.segments);
        if (!prompt_text(name, c.polygon ? "Sides:" : "Segments:", text, "Create")) return;
        // A closed curve needs three segments to enclose an area, while an open arc can do with
        // two. Typing 2 is refused on a circle and accepted on an arc; 999 passes and 1000 does
        // not.
        const std::int64_t low = c.closed ? 3 : 2;
        std::int64_t n = 0;
        if (!parse_whole_number(text, n) || n < low || n > 999) {
            s.status_text =
                name + (c.polygon  ? " \xe2\x80\x94 Sides must be a whole number from 3 to 999"
                        : c.closed ? " \xe2\x80\x94 Segments must be a whole number from 3 to 999"
                                   : " \xe2\x80\x94 Segments must be a whole number from 2 to 999");
            return;
        }
        segments = static_cast<std::int32_t>(n);
    } else {
        std::string text = wide_length_text_fine(c.measure.radius);
        if (!prompt_text(name, "Radius:", text, "Create")) return;
        float r = 0.0f;
        // Written as a negated comparison so that a value that is not a number is refused too,
        // along with zero, negative and vanishingly small radii.
        if (!parse_typed_length(text, r) || !(r > 0.0001f)) {
            s.status_text = name + " \xe2\x80\x94 type a radius, e.g. 1300mm";
            return;
        }
        radius = r;
    }
    Mesh& mesh = active_mesh(s);
    auto* cmd = static_cast<EditArcCommand*>(
        run_command(s, std::make_unique<EditArcCommand>(&mesh, static_cast<std::uint64_t>(c.index),
                                                        segments, radius)));
    // The edit can fail in two ways: run_command gives null, or the command ran and its result is
    // not ok. The second carries its own message, which the else branch shows.
    if (cmd && cmd->result.ok) {
        // The edges are looked up again by curve index after the edit, so the selection holds
        // those the curve has now, not those it had before a change of segment count.
        set_selection(s, {}, mesh.curve_edges(static_cast<std::uint64_t>(c.index)));
        s.picked_arc = c.index;
        const char* word = c.polygon ? "sides" : "segments";
        const std::string r = wide_length_text_fine(radius);
        char buf[160];
        // The command's own counts choose the wording: going from 24 to 24 reports the radius, and
        // from 24 to 36 reports the count with the radius in brackets.
        if (cmd->result.old_segments == cmd->result.new_segments)
            std::snprintf(buf, sizeof buf, "%s radius changed to %s (%d %s).", name.c_str(),
                          r.c_str(), static_cast<int>(cmd->result.new_segments), word);
        else
            std::snprintf(buf, sizeof buf, "%s %s changed from %d to %d (radius %s).", name.c_str(),
                          word, static_cast<int>(cmd->result.old_segments),
                          static_cast<int>(cmd->result.new_segments), r.c_str());
        s.status_text = buf;
    } else {
        s.status_text = name + " not changed \xe2\x80\x94 " +
                        (cmd ? cmd->result.message : std::string("the edit failed"));
    }
    // The snapping data is built from the mesh, so it has to be rebuilt after the command, or it
    // would keep offering points of the old curve.
    rebuild_inference_with_index(s.inference, mesh);
    s.scene_dirty = true;
    mark_document_modified(s);
}

void edit_attribute(std::int32_t key) {
    AppState& s = app();
    // KEY indexes kAttributeKeys and must be 0 to 5. With several nodes selected, the first alone
    // is edited.
    if (s.node_selection.empty() || !s.node_selection[0] || key < 0 || key > 5) return;
    SceneNode* node = s.node_selection[0];
    if (node->locked) {
        s.status_text = "Advanced Attributes \xe2\x80\x94 it is locked; unlock it to change them";
        return;
    }
    const std::string k = kAttributeKeys[key];
    // The prompt opens with the present value and writes the typed text back into the same string,
    // which the command and the status line then use.
    std::string value = node_attribute_value(*node, k);
    if (!prompt_text("Advanced Attributes", k + ":", value, "Create")) return;
    run_command(s, std::make_unique<SetNodeAttributeCommand>(node, k, value));
    s.status_text = k + " set to " + value + ".";
    mark_document_modified(s);
}

}  // namespace zelkor
