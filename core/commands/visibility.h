// Visibility commands: hide everything around a kept selection and show it again, isolate
// through the document's isolate engine, unhide every hidden face of one mesh, unhide every
// hidden node, face and edge at every level, and toggle one node. They change visible flags
// only (never an alive flag or a tag) and record exactly what they changed, so what was
// hidden before a command stays hidden after its undo. Cost: linear in the elements and
// nodes looked at; kept lists are tested through hash sets.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/commands/command.h"
#include "core/document/node_batch.h"

namespace zelkor {

// What a hide-others press hid, handed to the show press that follows.
struct HiddenSurroundings {
    Mesh* mesh = nullptr;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
};

class HideOthersCommand : public Command {
  public:
    HideOthersCommand(SceneNode* node, Mesh* mesh, std::vector<SceneNode*> kept_nodes,
                      std::vector<std::uint32_t> kept_faces, std::vector<std::uint32_t> kept_edges);

    std::string label() const override { return "hideOp"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override {
        return done && nodes_hidden.empty() && faces_hidden.empty() && edges_hidden.empty();
    }
    // The record a ShowIsolatedCommand takes.
    HiddenSurroundings hidden() const { return {mesh, nodes_hidden, faces_hidden, edges_hidden}; }

    SceneNode* node;
    Mesh* mesh;
    std::vector<SceneNode*> kept_nodes;
    std::vector<std::uint32_t> kept_faces;
    std::vector<std::uint32_t> kept_edges;
    std::vector<SceneNode*> nodes_hidden;
    std::vector<std::uint32_t> faces_hidden;
    std::vector<std::uint32_t> edges_hidden;
    bool done = false;
};

class ShowIsolatedCommand : public Command {
  public:
    explicit ShowIsolatedCommand(HiddenSurroundings record);

    std::string label() const override { return "unhideOp"; }
    void redo() override;
    void undo() override;
    // An empty record shows nothing.
    bool is_noop() const override { return nodes.empty() && faces.empty() && edges.empty(); }

    Mesh* mesh;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
};

class IsolateSelectionCommand : public Command {
  public:
    using ResultType = IsolateResult;
    IsolateSelectionCommand(Document* document, std::vector<SceneNode*> kept,
                            IsolateOptions options);

    std::string label() const override { return "Isolate"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override {
        return done && (!result.ok || (result.hid_nodes == 0 && result.hid_faces == 0));
    }

    Document* document;
    std::vector<SceneNode*> kept;
    IsolateOptions options;
    IsolationState state;
    IsolateResult result;
    RestoreIsolationResult restore_result;
    bool done = false;
};

class UnhideAllCommand : public Command {
  public:
    explicit UnhideAllCommand(Mesh* mesh) : mesh(mesh) {}

    std::string label() const override { return "Unhide All"; }
    void redo() override;
    void undo() override;
    // No hidden face to show changed nothing.
    bool is_noop() const override { return !applied || faces_shown.empty(); }

    Mesh* mesh;
    std::vector<std::uint32_t> faces_shown;
    bool applied = false;
};

// One mesh's hidden faces and edges, ascending.
struct HiddenElements {
    Mesh* mesh = nullptr;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
};

class DeepUnhideAllCommand;

// What collect_hidden_elements needs: the meshes already examined (each once) and the
// command whose list it fills.
struct HiddenElementsContext {
    std::unordered_set<const Mesh*> visited;
    DeepUnhideAllCommand* command = nullptr;
};

// Appends a record of the mesh's alive hidden faces and edges (when there is any) unless the
// mesh was examined before.
void collect_hidden_elements(HiddenElementsContext& context, Mesh* mesh);

class DeepUnhideAllCommand : public Command {
  public:
    DeepUnhideAllCommand(Document* document, Mesh* model_mesh)
        : document(document), model_mesh(model_mesh) {}

    std::string label() const override { return "Deep Unhide All"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return done && hidden.empty() && hidden_nodes.empty(); }

    Document* document;
    Mesh* model_mesh;
    std::vector<HiddenElements> hidden;
    std::vector<SceneNode*> hidden_nodes;
    bool done = false;
};

class SetNodeVisibleCommand : public Command {
  public:
    SetNodeVisibleCommand(Document* document, SceneNode* node) : document(document), node(node) {}

    std::string label() const override { return "Toggle Visible"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !done; }

    Document* document;
    SceneNode* node;
    bool visible_before = true;
    bool visible_after = false;
    bool done = false;
};

}  // namespace zelkor
