// The RodorAd3 step commands. A mesh step costs two whole copies per replay (the state put in
// and the live mesh kept for the records beyond it); the repaint and rename steps are linear in
// their records and the definitions.
#include "generators/rodorad3_steps.h"

#include <unordered_map>
#include <utility>

#include "core/document/document.h"

namespace zelkor {

MeshEditStep::MeshEditStep(Document* doc, Rodorad3Target t, Mesh b, Mesh a, std::string label)
    : document(doc),
      target(std::move(t)),
      before(std::move(b)),
      after(std::move(a)),
      text(std::move(label)),
      counts(MeshElementCounts::of(after)) {}

void MeshEditStep::redo() {
    Mesh* live = resolve_rodorad3_target(document, target);
    if (!live) return;
    MeshBackup guard(*live, &counts, false);
    *live = after;
}

void MeshEditStep::undo() {
    Mesh* live = resolve_rodorad3_target(document, target);
    if (!live) return;
    MeshBackup guard(*live, &counts, true);
    *live = before;
}

MaterialRepaintStep::MaterialRepaintStep(Document* doc, std::vector<Rodorad3Target> t,
                                         std::vector<MaterialRepaint> r, std::string label)
    : document(doc), targets(std::move(t)), repaints(std::move(r)), text(std::move(label)) {}

void MaterialRepaintStep::apply(bool forward) {
    // The meshes are resolved once per target: a face repaint names its target by index.
    std::vector<Mesh*> meshes(targets.size(), nullptr);
    std::vector<std::uint8_t> resolved(targets.size(), 0);
    for (const MaterialRepaint& r : repaints) {
        const auto value = static_cast<std::int32_t>(forward ? r.new_material : r.old_material);
        if (r.node) {
            r.node->material = value;
            continue;
        }
        if (r.target >= targets.size()) continue;
        if (!resolved[r.target]) {
            meshes[r.target] = resolve_rodorad3_target(document, targets[r.target]);
            resolved[r.target] = 1;
        }
        Mesh* mesh = meshes[r.target];
        if (!mesh || r.face >= mesh->faces().size()) continue;
        if (r.back) {
            FaceExtras extras = mesh->faces()[r.face].extras;
            extras.back_material = value;
            mesh->set_face_extras(r.face, extras);
        } else {
            mesh->set_face_material(r.face, value);
        }
    }
}

RenameDefsStep::RenameDefsStep(Document* doc, std::vector<DefinitionRename> r)
    : document(doc), renames(std::move(r)) {}

void RenameDefsStep::apply(bool forward) {
    if (!document || renames.empty()) return;
    std::unordered_map<std::string, std::vector<ComponentDefinition*>> by_id;
    for (ComponentDefinition& definition : document->definitions) {
        by_id[definition.id].push_back(&definition);
    }
    for (const DefinitionRename& r : renames) {
        const auto it = by_id.find(r.id);
        if (it == by_id.end()) continue;
        for (ComponentDefinition* definition : it->second) {
            definition->name = forward ? r.new_name : r.old_name;
        }
    }
}

}  // namespace zelkor
