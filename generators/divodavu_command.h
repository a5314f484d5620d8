// The undoable bend of a group or component instance about a vertical axis, and its
// per-node record of the meshes before and after (shared with other node-mesh edits). The
// first run prepares the frame, bends every part and applies the records; undo and later
// redos swap the stored meshes and remove and re-add the definitions made for nested
// instances. Cost: the first run is the frame's slicing plus one pass per part; later runs
// copy the stored meshes.
#pragma once
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/bend_frame.h"
#include "core/document/document.h"
#include "generators/divodavu_geometry.h"

namespace zelkor {

// One bent node: its shown mesh before and after, and for a component instance below the
// target the definition it had and the one it was given.
struct NodeMeshChange {
    SceneNode* node = nullptr;
    bool is_instance = false;
    Mesh before;
    Mesh after;
    std::string old_definition_name;
    Mesh old_own_mesh;
    ComponentDefinition unique_definition;  // empty id until first applied
    Mesh unique_mesh;
};

// Puts the record's AFTER into the document: into the node's shown mesh, or for an instance
// into a definition of its own (made the first time, re-added later).
void apply_node_mesh_change(Document& document, NodeMeshChange& change);
// Takes the records back, last to first: a shown mesh gets BEFORE again; an instance gets its
// old definition name and own mesh back and the definition made for it is deleted.
void revert_node_mesh_changes(Document& document, std::vector<NodeMeshChange>& changes);

class DivoDavuCommand : public Command {
  public:
    DivoDavuCommand(Document* document, SceneNode* node, DivoDavuOptions options);

    std::string label() const override { return "Bend"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return has_run && !effective; }

    Document* document = nullptr;
    SceneNode* node = nullptr;
    DivoDavuOptions options;
    BendFrame frame;  // the geometric fields of the first run's frame
    std::vector<NodeMeshChange> changes;
    bool has_run = false;
    bool effective = false;
};

}  // namespace zelkor
