// Each edit finds its target first (the one selected node, else the target faces of the
// edited mesh), refuses on a locked node where the edit changes what it shows, and hands
// one command to run_command. Cost: linear in the targeted faces.
#include "app/actions/entity_info_edit.h"

#include <memory>
#include <string>
#include <vector>

#include "app/actions/chrome_queries.h"
#include "app/actions/material_actions.h"
#include "app/actions/tray_actions.h"
#include "app/app_state.h"
#include "app/dialogs/dialogs.h"
#include "app/actions/hide_actions.h"
#include "app/actions/interactive_ops.h"
#include "app/document/run_command.h"
#include "app/dialogs/shell_messages.h"
#include "core/commands/face_attribute_commands.h"
#include "core/commands/node_properties.h"
#include "core/commands/visibility.h"

namespace zelkor {

namespace {

// Holds either a node or a list of faces. entity_info_target fills one and leaves the other at its
// default, so the edits below branch on whether node is null. The mesh is set in both cases, and
// the faces are indices into it. The struct owns neither the node nor the mesh.
struct Target {
    SceneNode* node = nullptr;          // the one selected node
    std::vector<std::uint32_t> faces;  // else the target faces of the edited mesh
    Mesh* mesh = nullptr;
};

// A node is the target when exactly one is selected. With none, or with two or more, the choice
// falls to target_faces(), whose list may be empty, so each edit has to cope with a target that
// has neither node nor faces.
Target entity_info_target(AppState& s) {
    drop_stale_nodes(s);  // a node another command removed is no target
    Target t;
    t.mesh = &active_mesh(s);
    if (s.node_selection.size() == 1)
        t.node = s.node_selection.front();
    else
        t.faces = target_faces();
    return t;
}

// The bounds test must come first, since it guards the index into faces(). The alive flag then
// rules out a slot that is in range but whose face has been removed.
bool valid_face(const Mesh& mesh, std::uint32_t f) { return f < mesh.faces().size() && mesh.faces()[f].alive; }

// The first targeted face when it is a face of the mesh, else null.
const std::uint32_t* first_valid_face(const Target& t) {
    // Looks at the front entry alone: if that one is stale the result is null, even when later
    // entries are valid. The pointer refers into t.faces, so it may be used just as long as the
    // Target exists.
    return !t.faces.empty() && valid_face(*t.mesh, t.faces.front()) ? &t.faces.front() : nullptr;
}

// After an edit of what the viewport shows: the GPU copy is synced again and the window
// repainted (run_command has marked the document modified).
void refresh_view(AppState& s) {
    s.scene_dirty = true;
    request_repaint(s);
}

void edit_material(AppState& s, const Target& t) {
    if (t.node && t.node->locked) {
        s.status_text = "Entity Info — it is locked; unlock it to paint it";
        return;
    }
    // -1 means no material. It stays when the front face is not valid, and the popup then opens
    // with no material row checked.
    std::int32_t current = -1;
    if (t.node)
        current = t.node->material;
    else if (const std::uint32_t* f = first_valid_face(t))
        current = t.mesh->faces()[*f].material;
    // The popup returns -2 when dismissed, -1 for its "none" row and otherwise a material index.
    // Faces pass a null label, so that row is absent for them and -1 can come back for a node but
    // not for faces.
    const std::int32_t choice = material_popup(t.node ? "Default" : nullptr, current);
    if (choice == -2) return;
    if (t.node)
        run_command(s, std::make_unique<SetNodeMaterialCommand>(t.node, choice));
    else
        run_command(s, std::make_unique<PaintFacesCommand>(t.mesh, t.faces, choice));
    // Removing paint (-1) leaves the current material as it was, because -1 is not an index the
    // next paint action could use.
    if (choice >= 0) s.current_material_index = choice;
    refresh_view(s);
    s.status_text = choice == -1 ? "Paint removed." : "Painted with " + material_name(choice) + ".";
}

void edit_hidden(AppState& s, const Target& t) {
    if (t.node) {
        if (t.node->locked) {
            s.status_text = "Entity Info — it is locked; unlock it to hide it";
            return;
        }
        run_command(s, std::make_unique<SetNodeVisibleCommand>(&s.document, t.node));
        refresh_view(s);
        return;
    }
    // One hidden face is enough to turn the action into unhide. With three faces of which one is
    // hidden, the first run unhides, and a run with all three visible hides them. Both calls work
    // on the selection themselves and are not handed t.faces.
    bool any_hidden = false;
    for (std::uint32_t f : t.faces) any_hidden = any_hidden || (valid_face(*t.mesh, f) && !t.mesh->faces()[f].visible);
    if (any_hidden)
        unhide_selection();
    else
        hide_selection();
}

// This edit has no locked check, unlike paint, hide and shadows: a refusal here would leave no way
// to unlock the node from the panel. Faces have no lock, so without a node nothing happens.
void edit_locked(AppState& s, const Target& t) {
    if (!t.node) return;
    run_command(s, std::make_unique<SetNodeLockedCommand>(&s.document, t.node, !t.node->locked));
    request_repaint(s);
    // Read after the command has run, so the text reports the state the node is in now, not the
    // one that was asked for.
    s.status_text = t.node->locked ? "Locked." : "Unlocked.";
}

void edit_instance_name(AppState& s, const Target& t) {
    if (!t.node) return;
    std::string name = t.node->name;
    if (!prompt_text("Entity Info", "Instance name:", name, "OK")) return;
    run_command(s, std::make_unique<RenameNodeCommand>(&s.document, t.node, name));
    s.status_text = "Renamed.";
}

void edit_definition_name(AppState& s, const Target& t) {
    // A plain group has no definition to rename, so other node kinds leave here. The new name
    // belongs to the definition, not to the selected instance, whose own name is
    // edit_instance_name's business.
    if (!t.node || t.node->kind != SceneNode::ComponentInstance) return;
    const int index = s.document.find_definition_index(t.node->definition_id);
    if (index < 0) return;
    std::string name = s.document.definitions[static_cast<std::size_t>(index)].name;
    if (!prompt_text("Entity Info", "Definition name:", name, "OK")) return;
    run_command(s, std::make_unique<RenameDefinitionCommand>(&s.document, index, name));
    s.status_text = "Definition renamed.";
}

void edit_back_material(AppState& s, const Target& t) {
    // Back materials are stored in the extras of faces, so a selected node is not a target. The
    // empty check also keeps an empty face list from reaching the command.
    if (t.node || t.faces.empty()) return;
    std::int32_t current = -1;
    if (const std::uint32_t* f = first_valid_face(t)) current = t.mesh->faces()[*f].extras.back_material;
    const std::int32_t choice = material_popup("No back material (back-face colour)", current);
    if (choice == -2) return;
    FaceExtrasEdit edit;
    // The value may be -1, which removes the back material. It therefore cannot double as "leave
    // unchanged", and the separate apply flag says that this field is to be written.
    edit.back_material = choice;
    edit.apply_back_material = true;
    run_command(s, std::make_unique<SetFaceExtrasCommand>(t.mesh, t.faces, edit));
    refresh_view(s);
    s.status_text = choice == -1 ? "Back material removed." : "Back painted with " + material_name(choice) + ".";
}

void edit_shadows(AppState& s, const Target& t, bool cast) {
    if (t.node) {
        if (t.node->locked) {
            s.status_text = "Entity Info — it is locked; unlock it to change it";
            return;
        }
        // The command takes both flags at once, so the one not being edited is passed through
        // unchanged. A node with both on and cast true gives casts false, receives true.
        const bool casts = cast ? !t.node->cast_shadows : t.node->cast_shadows;
        const bool receives = cast ? t.node->receive_shadows : !t.node->receive_shadows;
        run_command(s, std::make_unique<SetNodeShadowsCommand>(t.node, casts, receives));
        refresh_view(s);
        return;
    }
    const std::uint32_t* f = first_valid_face(t);
    if (!f) return;
    // The first face decides for all: its flag is inverted and that one value goes to every
    // target. Faces casting on, off, off all end up off, and the next run turns all three on.
    const FaceExtras first = t.mesh->faces()[*f].extras;
    FaceExtrasEdit edit;
    if (cast) {
        edit.casts_shadows = first.casts_shadows ? 0 : 1;
        edit.apply_casts = true;
    } else {
        edit.receives_shadows = first.receives_shadows ? 0 : 1;
        edit.apply_receives = true;
    }
    run_command(s, std::make_unique<SetFaceExtrasCommand>(t.mesh, t.faces, edit));
    refresh_view(s);
}

}  // namespace

void entity_info_edit(std::int32_t action) {
    // The range test relies on the action codes being contiguous from kEntityInfoMaterial to
    // kEntityInfoReceiveShadows. A code added after the last one needs this bound moved as well as
    // a case below.
    if (action < kEntityInfoMaterial || action > kEntityInfoReceiveShadows) return;
    AppState& s = app();
    const Target t = entity_info_target(s);
    switch (action) {
        case kEntityInfoMaterial: edit_material(s, t); break;
        case kEntityInfoHidden: edit_hidden(s, t); break;
        case kEntityInfoLocked: edit_locked(s, t); break;
        case kEntityInfoInstanceName: edit_instance_name(s, t); break;
        case kEntityInfoDefinitionName: edit_definition_name(s, t); break;
        case kEntityInfoBackMaterial: edit_back_material(s, t); break;
        case kEntityInfoCastShadows: edit_shadows(s, t, true); break;
        case kEntityInfoReceiveShadows: edit_shadows(s, t, false); break;
        default: break;
    }
}

void do_pin_texture() {
    AppState& s = app();
    std::vector<std::uint32_t> faces = target_faces();
    // The command reads an empty list as every face of the mesh; with no faces targeted
    // nothing is pinned.
    if (faces.empty()) {
        s.status_text = "Select the faces whose texture should stay put first.";
        return;
    }
    auto* c = static_cast<BakeProjectedUvCommand*>(run_command(
        s, std::make_unique<BakeProjectedUvCommand>(s.root_mesh, &s.materials, std::move(faces))));
    // Taken back (coordinates past the model's bound) or failed: the status line says so.
    if (!c) return;
    // The command can succeed and still have baked no face, in which case there is nothing to
    // redraw and the user gets the same hint as for an empty selection.
    if (c->faces_baked == 0) {
        s.status_text = "Select the faces whose texture should stay put first.";
        return;
    }
    request_repaint(s);
    s.scene_dirty = true;
    char buf[160];
    std::snprintf(buf, sizeof buf, "Texture pinned to %llu face%s: it stays in place when they move, and exports with them.",
                  static_cast<unsigned long long>(c->faces_baked), c->faces_baked == 1 ? "" : "s");
    s.status_text = buf;
}

}  // namespace zelkor
