// Component commands: turn a group into an instance of a new definition, give an instance a
// private copy of its definition, replace an instance by an instance of another component
// stretched onto its box, and delete or duplicate definitions. Cost: one document walk per
// first run; replays are constant apart from the meshes they copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

class MakeComponentFromNodeCommand : public Command {
  public:
    MakeComponentFromNodeCommand(Document* document, SceneNode* node, std::string name)
        : document(document), node(node), name(std::move(name)) {}
    std::string label() const override { return "Make Component"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* node;
    std::string name;
    std::string definition_id;  // settled on the first run
    std::uint32_t kind_before = 0;
    std::string definition_before;
    bool executed = false;
    // The definition object while undone: a redo puts the same object back, so records
    // made after the first run that name its mesh stay valid.
    std::unique_ptr<ComponentDefinition> taken;
};

class MakeInstanceUniqueCommand : public Command {
  public:
    MakeInstanceUniqueCommand(Document* document, SceneNode* node) : document(document), node(node) {}
    std::string label() const override { return "Make Unique"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* node;
    std::string definition_before;
    Mesh mesh_before;
    std::string definition_after;
    Mesh mesh_after;
    std::int32_t new_index = -1;
    bool executed = false;
};

// Replaces the first candidate instance (not the replacement, not the root) by an instance
// of the replacement's definition placed on the candidate's world box.
class ReplaceComponentCommand : public Command {
  public:
    ReplaceComponentCommand(Document* document, std::vector<SceneNode*> candidates,
                            SceneNode* replacement)
        : document(document), candidates(std::move(candidates)), replacement(replacement) {}
    std::string label() const override { return "Thay th\xe1\xba\xbf Components"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !new_instance; }

    Document* document;
    std::vector<SceneNode*> candidates;
    SceneNode* replacement;
    std::vector<std::unique_ptr<Command>> children;
    SceneNode* new_instance = nullptr;
    bool executed = false;
};

class DeleteDefinitionCommand : public Command {
  public:
    DeleteDefinitionCommand(Document* document, std::int32_t index) : document(document), index(index) {}
    std::string label() const override { return "Delete Definition"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t index;
    // The removed definition itself while it is out of the document: undo puts the same
    // object back, so records that name its mesh stay valid.
    std::unique_ptr<ComponentDefinition> saved;
    bool executed = false;
};

// Deletes many definitions in one pass: each listed position (repeats and positions outside
// the list ignored) whose definition no node below the root places. The list ends as deleting
// the same definitions one by one with DeleteDefinitionCommand leaves it, and undo puts the
// same objects back at their places, so records that name their meshes stay valid. Cost: one
// walk of the tree and one pass over the list each way.
class DeleteDefinitionsCommand : public Command {
  public:
    DeleteDefinitionsCommand(Document* document, std::vector<std::int32_t> positions)
        : document(document), positions(std::move(positions)) {}
    std::string label() const override { return "Delete Definition"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::vector<std::int32_t> positions;
    // The positions the run deleted, ascending, as they were before the deletion.
    std::vector<std::size_t> taken_at;
    // The removed definitions, in the order of taken_at, while they are out of the document.
    std::vector<std::unique_ptr<ComponentDefinition>> saved;
    bool executed = false;
};

class DuplicateDefinitionCommand : public Command {
  public:
    DuplicateDefinitionCommand(Document* document, std::int32_t index)
        : document(document), index(index) {}
    std::string label() const override { return "Duplicate Definition"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t index;
    std::int32_t copy_index = -1;
    bool executed = false;
    // The copy while undone; a redo puts the same object back at the end.
    std::unique_ptr<ComponentDefinition> taken;
};

}  // namespace zelkor
