// The step commands a RodorAd3 run records inside its command: one mesh's whole state before
// and after, material indices of faces and nodes, and display names of definitions. Each finds
// what it changes again on every redo and undo, and does nothing when that is gone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/mesh/mesh.h"
#include "generators/rodorad3_passes.h"

namespace zelkor {

class Document;
struct SceneNode;

// Swaps the target's mesh between two whole states; the live mesh keeps every record it held
// beyond the state put back (appended dead), so no element id is handed out twice.
class MeshEditStep : public Command {
  public:
    MeshEditStep(Document* document, Rodorad3Target target, Mesh before, Mesh after,
                 std::string label);
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;

    Document* document;
    Rodorad3Target target;
    Mesh before;
    Mesh after;
    std::string text;
    // The live mesh's record counts as this step last left it.
    MeshElementCounts counts;
};

struct MaterialRepaint {
    std::uint64_t target = 0;   // index into the step's targets
    SceneNode* node = nullptr;  // a node repaint when set
    std::uint32_t face = 0;
    std::uint8_t back = 0;  // the face's back material
    std::uint32_t old_material = 0;
    std::uint32_t new_material = 0;
};

class MaterialRepaintStep : public Command {
  public:
    MaterialRepaintStep(Document* document, std::vector<Rodorad3Target> targets,
                        std::vector<MaterialRepaint> repaints, std::string label);
    std::string label() const override { return text; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    // Writes the new (redo) or old (undo) index of every record, in order.
    void apply(bool forward);

    Document* document;
    std::vector<Rodorad3Target> targets;
    std::vector<MaterialRepaint> repaints;
    std::string text;
};

struct DefinitionRename {
    std::string id;
    std::string old_name;
    std::string new_name;
};

class RenameDefsStep : public Command {
  public:
    RenameDefsStep(Document* document, std::vector<DefinitionRename> renames);
    std::string label() const override { return "Rodorad Model"; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    // Every definition whose id equals a rename's id takes the new or the old name.
    void apply(bool forward);

    Document* document;
    std::vector<DefinitionRename> renames;
};

}  // namespace zelkor
