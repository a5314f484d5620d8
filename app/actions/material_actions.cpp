// The current material's actions: names, prompt, choice by number, duplicate, rename, the
// nudges, the procedural texture, painting the selection and the quick replacement.
#include "app/actions/material_actions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/selection/screen_picking.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/material_commands.h"
#include "core/foundation/decimal.h"
#include "core/view/scene_pick.h"
#include "tools/inference.h"
#include "tools/tool.h"

namespace zelkor {

namespace {

// The mesh at the top of the model, whatever group is open; active_mesh is the one that follows
// the open group.
Mesh& root_mesh(AppState& s) {
    return s.root_mesh ? *s.root_mesh : s.document.model_mesh();
}

// The current material as a library index; an empty library gives 0.
std::uint32_t current_index(AppState& s) {
    // Clamping comes first, so an index left past the end by a shrunken library is repaired before
    // it is used. This can change the current material as a side effect.
    clamp_current_material();
    return static_cast<std::uint32_t>(s.current_material_index);
}

// The index is held twice, for the window and for the tools. Both are written together, or the
// Paint tool would apply another material than the one shown.
void set_current_material(AppState& s, std::int32_t index) {
    s.current_material_index = index;
    s.tool_context.material = index;
}

// A change of the library shows in every view that draws its materials.
void after_library_edit(AppState& s) {
    s.scene_dirty = true;
    request_repaint(s);
}

const char* paint_prefix(const AppState& s) {
    return s.active_tool_kind == kToolPaint ? "Paint: " : "Mat: ";
}

// The format has to consume exactly one double. Text beyond 95 characters is cut.
std::string printed(const char* format, double a) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The shared shape of the four nudges: PROPERTY 0 albedo, 1 roughness, 2 metallic, 3 opacity
// (the command's kinds), WORD the detail's name.
void nudge_material(std::int32_t property, float step, const char* word, const char* failure) {
    AppState& s = app();
    if (s.materials.empty()) {
        s.status_text = "Materials empty — nothing to nudge";
        return;
    }
    const std::uint32_t i = current_index(s);
    const Material* m = s.materials.get(i);
    // The pointer is used only to compute the new values; nothing reads it once the command has
    // run.
    if (!m) {
        s.status_text = failure;
        return;
    }
    std::unique_ptr<SetMaterialPbrCommand> command;
    std::string detail;
    // Each channel is clamped by itself, so a nudge at a limit is not reversed by the opposite
    // one. Albedo 0.95, 0.50, 0.02 with step -0.05 becomes 0.90, 0.45, 0.00, and a step of +0.05
    // then gives 0.95, 0.50, 0.05. Undo does restore the old values.
    if (property == 0) {
        const std::array<float, 3> albedo{clamp01(m->albedo[0] + step),
                                          clamp01(m->albedo[1] + step),
                                          clamp01(m->albedo[2] + step)};
        command = std::make_unique<SetMaterialPbrCommand>(&s.materials,
                                                          static_cast<std::int32_t>(i), albedo);
        char buf[96];
        std::snprintf(buf, sizeof buf, " · albedo %.2f,%.2f,%.2f", static_cast<double>(albedo[0]),
                      static_cast<double>(albedo[1]), static_cast<double>(albedo[2]));
        detail = buf;
    } else {
        // Here a property other than 1 or 2 reads the opacity, so a new kind needs its own branch.
        const float old = property == 1 ? m->roughness : property == 2 ? m->metallic : m->opacity;
        const float value = clamp01(old + step);
        command = std::make_unique<SetMaterialPbrCommand>(
            &s.materials, static_cast<std::int32_t>(i), property, value);
        detail = " · " + std::string(word) + printed(" %.2f", static_cast<double>(value));
    }
    auto* c = static_cast<SetMaterialPbrCommand*>(run_command(std::move(command)));
    if (!c || !c->applied) {
        s.status_text = failure;
        return;
    }
    after_library_edit(s);
    // The prompt replaces the whole status text, so the detail can only be appended after it.
    show_paint_prompt(paint_prefix(s));
    s.status_text += to_display_number_list(detail);
}

// The material the hit shows: a root face's own (0 read as Default), else the face's in the
// mesh its node shows, else the nearest material set on the node or its parents below the
// root; -1 for Default.
std::int64_t hit_material(const AppState& s, const DocumentFaceHit& hit) {
    const Document& document = s.document;
    // A hit without a node is treated like one in the root. The mesh named by the hit goes first,
    // and the bounds test covers a hit that carries no usable face.
    if (!hit.node || hit.in_root) {
        const Mesh* mesh = hit.mesh ? hit.mesh : s.root_mesh;
        if (!mesh || hit.face < 0 || static_cast<std::size_t>(hit.face) >= mesh->faces().size())
            return -1;
        const std::int32_t m = mesh->faces()[static_cast<std::size_t>(hit.face)].material;
        return m == 0 ? -1 : m;
    }
    // Material 0 on a face means that it has none of its own, so the search goes on to the nodes.
    const Mesh& shown = document.node_mesh(hit.node);
    if (hit.face >= 0 && static_cast<std::size_t>(hit.face) < shown.faces().size()) {
        const std::int32_t m = shown.faces()[static_cast<std::size_t>(hit.face)].material;
        if (m != 0) return m;
    }
    // On a node the unset value is negative, so 0 counts here as a real material, unlike on a
    // face. The nearest node wins, and the root's own material is not consulted.
    for (const SceneNode* n = hit.node; n && n != document.root(); n = document.parent_of(n))
        if (n->material >= 0) return n->material;
    return -1;
}

}  // namespace

std::string material_name(std::uint32_t index) {
    const Material* m = app().materials.get(index);
    if (!m) return "(none)";
    // An unnamed material in slot 4 is shown as "mat4".
    return m->name.empty() ? "mat" + std::to_string(index) : m->name;
}

std::string material_display_name(std::int32_t index) {
    // A negative index wraps to a number far past the library's end, so -1 comes out as "(none)".
    const std::uint32_t i = static_cast<std::uint32_t>(index);
    if (!app().developer_info) return material_name(i);
    return material_name(i) + " (" + std::to_string(i) + ")";
}

void show_paint_prompt(const std::string& prefix) {
    AppState& s = app();
    const std::string name = material_display_name(s.current_material_index);
    if (s.active_tool_kind == kToolPaint)
        s.status_text = "Click a face to paint it with " + name + ".";
    else
        s.status_text = prefix + name;
}

void select_material_index(std::uint32_t n) {
    AppState& s = app();
    if (s.materials.empty()) return;
    // The number wraps around: 7 in a library of five selects index 2. The empty library has
    // returned above, so the divisor is not zero.
    set_current_material(
        s, static_cast<std::int32_t>(n % static_cast<std::uint32_t>(s.materials.size())));
    show_paint_prompt(paint_prefix(s));
}

void clamp_current_material() {
    AppState& s = app();
    const std::size_t n = s.materials.size();
    // With no slot to point at, the old index is left as it is.
    if (n == 0) return;
    // Read as unsigned: a negative index lies past the end as well.
    if (static_cast<std::uint32_t>(s.current_material_index) >= n)
        set_current_material(s, static_cast<std::int32_t>(n - 1));
}

void do_duplicate_material() {
    AppState& s = app();
    if (s.materials.empty()) {
        s.status_text = "Materials empty — nothing to duplicate";
        return;
    }
    const std::uint32_t i = current_index(s);
    auto* c = static_cast<DuplicateMaterialCommand*>(run_command(
        std::make_unique<DuplicateMaterialCommand>(&s.materials, static_cast<std::int32_t>(i))));
    if (!c || !c->executed || c->copy_index < 0) {
        s.status_text = "Duplicate material failed";
        return;
    }
    // The copy becomes the current material, so the nudges that follow change it and leave the
    // source alone. The repaint comes after this switch.
    set_current_material(s, c->copy_index);
    after_library_edit(s);
    s.status_text = "Material duplicated as " + material_display_name(c->copy_index) + ".";
}

void do_rename_material() {
    AppState& s = app();
    if (s.materials.empty()) {
        s.status_text = "Materials empty — nothing to rename";
        return;
    }
    const std::uint32_t i = current_index(s);
    // Index 2 gives "Mat 3"; when another material has that name, "Mat 3_2" and then "Mat 3_3" are
    // tried.
    const std::string base = "Mat " + std::to_string(i + 1);
    const std::vector<Material>& list = s.materials.materials();
    // The material's own slot is skipped, so one already called "Mat 3" keeps its name instead of
    // moving on to "Mat 3_2".
    auto taken = [&](const std::string& name) {
        for (std::size_t k = 0; k < list.size(); ++k)
            if (k != i && list[k].name == name) return true;
        return false;
    };
    // Each candidate is made from the base; at most one per material can be taken, so the
    // counter ends within the library's size.
    std::string candidate = base;
    for (std::uint64_t counter = 2; taken(candidate); ++counter)
        candidate = base + "_" + std::to_string(counter);
    auto* c =
        static_cast<RenameMaterialCommand*>(run_command(std::make_unique<RenameMaterialCommand>(
            &s.materials, static_cast<std::int32_t>(i), candidate)));
    if (!c || !c->applied) {
        s.status_text = "Rename material failed";
        return;
    }
    after_library_edit(s);
    s.status_text =
        "Material renamed to " + material_display_name(static_cast<std::int32_t>(i)) + ".";
}

void do_nudge_material_albedo(float step) {
    nudge_material(0, step, "albedo", "Material albedo nudge failed");
}
void do_nudge_material_metallic(float step) {
    nudge_material(2, step, "metallic", "Material metallic nudge failed");
}
void do_nudge_material_opacity(float step) {
    nudge_material(3, step, "opacity", "Material opacity nudge failed");
}
void do_nudge_material_roughness(float step) {
    nudge_material(1, step, "roughness", "Material roughness nudge failed");
}

void do_texture_material(std::uint8_t pattern, float width, float height) {
    AppState& s = app();
    if (s.materials.empty()) {
        s.status_text = "Materials empty — nothing to texture";
        return;
    }
    const std::uint32_t i = current_index(s);
    const Material* m = s.materials.get(i);
    if (!m) {
        s.status_text = "Material texture change failed";
        return;
    }
    // The command takes the full set of texture values, so the current offset and rotation are
    // passed back in; leaving them out would lose the user's placement.
    auto* c = static_cast<SetMaterialUvCommand*>(run_command(std::make_unique<SetMaterialUvCommand>(
        &s.materials, static_cast<std::int32_t>(i), std::array<float, 2>{width, height},
        m->uv_offset, m->uv_rotation, pattern)));
    if (!c || !c->applied) {
        s.status_text = "Material texture change failed";
        return;
    }
    after_library_edit(s);
    show_paint_prompt("Mat: ");
    // Width and height went to the command for this pattern too; only the message leaves them out.
    if (pattern == 0) {
        s.status_text += " · texture off";
        return;
    }
    char buf[160];
    // Sizes are in metres and shown in whole millimetres, so 0.25 reads as 250. Any pattern other
    // than 0 and 2 is called a checker.
    std::snprintf(buf, sizeof buf, " · %s %.0f x %.0f mm — shows in the rendered image (F6)",
                  pattern == 2 ? "brick" : "checker", static_cast<double>(width) * 1000.0,
                  static_cast<double>(height) * 1000.0);
    s.status_text += buf;
}

bool do_paint_selection(const std::vector<std::uint32_t>& faces) {
    AppState& s = app();
    // The selected ids are the edited mesh's: with a group open they name its faces.
    Mesh& mesh = active_mesh(s);
    auto* c = static_cast<PaintFacesCommand*>(
        run_command(std::make_unique<PaintFacesCommand>(&mesh, faces, s.current_material_index)));
    // The command's own face list decides success, not the list passed in, so a selection of which
    // nothing can be painted also ends here.
    if (!c || c->faces.empty()) {
        s.status_text = "Paint: no face selected";
        return false;
    }
    // The inference data is rebuilt from the edited mesh, the same one that was painted.
    rebuild_inference_with_index(s.inference, active_mesh(s));
    s.scene_dirty = true;
    request_repaint(s);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Painted %zu face(s)", c->faces.size());
    s.status_text = buf;
    return true;
}

std::string replace_material_label(std::int64_t id) {
    if (id < 0) return "Default";
    // The cap keeps a large id from wrapping to a valid slot: 4294967296 would otherwise become 0
    // and show the first material's name.
    return material_name(static_cast<std::uint32_t>(std::min<std::int64_t>(id, UINT32_MAX)));
}

void begin_replace_material() {
    AppState& s = app();
    // The mode is 0 while off, 1 while waiting for the material to replace and 2 while waiting for
    // its replacement. Starting again during step 2 forgets the source already taken.
    s.replace_material_mode = 1;
    s.replace_material_source = -1;
    s.status_text = "Chọn Vật liệu khác để thay thế";
}

bool cancel_replace_material() {
    AppState& s = app();
    // The result tells the caller whether the key was used here or is still free for something
    // else.
    if (s.replace_material_mode == 0) return false;
    // The stored source may stay behind, because the first click of the next round overwrites it.
    s.replace_material_mode = 0;
    s.status_text = "Thay thế nhanh Vật liệu: đã tắt";
    request_repaint(s);
    return true;
}

bool handle_replace_material_click(std::int32_t x, std::int32_t y) {
    AppState& s = app();
    if (s.replace_material_mode == 0) return false;
    Mesh& root = root_mesh(s);
    // The ray is tested against the shown model from its root, so a click can take a material from
    // outside the open group.
    const DocumentFaceHit hit = pick_shown_face(screen_ray(x, y), &root);
    // A miss still consumes the press and keeps the mode, so the user can simply click again.
    if (!hit.found) return true;
    // The same lookup serves both clicks: the first stores its result as the source, the second
    // passes it on as the replacement. Default, -1, is valid in either role.
    const std::int64_t d = hit_material(s, hit);
    if (s.replace_material_mode == 1) {
        s.replace_material_source = d;
        s.replace_material_mode = 2;
        s.status_text = "Chọn Vật liệu khác để thay thế " + replace_material_label(d) + ".";
        return true;
    }
    auto* c =
        static_cast<ReplaceMaterialCommand*>(run_command(std::make_unique<ReplaceMaterialCommand>(
            &s.document, &root, s.replace_material_source, d)));
    // A null command counts as nothing changed, and the message then reports zeros.
    const std::size_t faces = c ? c->face_changes.size() : 0;
    const std::size_t nodes = c ? c->node_changes.size() : 0;
    char counts[160];
    std::snprintf(counts, sizeof counts, ": %zu mặt, %zu group/component • Ctrl+Z để hoàn tác",
                  faces, nodes);
    s.status_text = "Đã thay " + replace_material_label(s.replace_material_source) + " bằng " +
                    replace_material_label(d) + counts;
    // Back to the first step rather than off, so further pairs can follow until Esc ends the mode.
    s.replace_material_mode = 1;
    s.scene_dirty = true;
    request_repaint(s);
    return true;
}

}  // namespace zelkor
