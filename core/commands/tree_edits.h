// Commands that change the shape of the node tree: create a group or an instance, delete,
// duplicate and reparent a node. A node taken out of the tree moves into the command's
// owner slot and the very same object goes back, so every pointer to it (held by any
// command) stays valid; a command destroyed while holding a node destroys it.
// Cost: one document walk per first run, constant per replay.
#pragma once
#include <cstdint>
#include <string>

#include "core/commands/command.h"
#include "core/document/document.h"

namespace zelkor {

class CreateGroupCommand : public Command {
  public:
    CreateGroupCommand(Document* document, SceneNode* parent, std::string name, std::int32_t tag)
        : document(document), parent(parent), name(std::move(name)), tag(tag) {}
    std::string label() const override { return "Create Group"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* parent;
    std::string name;
    std::int32_t tag;
    SceneNode* created = nullptr;  // names the held group while undone
    SceneNodePtr held;
    std::uint64_t child_index = 0;
    bool executed = false;
};

class CreateInstanceCommand : public Command {
  public:
    CreateInstanceCommand(Document* document, SceneNode* parent, std::string definition_id,
                          std::string node_name, const Mat4& transform, std::int32_t tag)
        : document(document),
          parent(parent),
          definition_id(std::move(definition_id)),
          node_name(std::move(node_name)),
          transform(transform),
          tag(tag) {}
    std::string label() const override { return "Create Instance"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* parent;
    std::string definition_id;
    std::string node_name;
    Mat4 transform;
    std::int32_t tag;
    SceneNode* created = nullptr;  // null while undone
    SceneNodePtr held;
    bool executed = false;
};

class DeleteNodeCommand : public Command {
  public:
    DeleteNodeCommand(Document* document, SceneNode* node) : document(document), node(node) {}
    std::string label() const override { return "Delete Node"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* node;
    SceneNode* parent = nullptr;
    std::uint64_t child_index = 0;
    SceneNodePtr held;
    bool executed = false;
};

class DuplicateNodeCommand : public Command {
  public:
    DuplicateNodeCommand(Document* document, SceneNode* source, bool keep_name)
        : document(document), source(source), keep_name(keep_name) {}
    std::string label() const override { return "Duplicate Node"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    SceneNode* source;
    bool keep_name;
    SceneNode* parent = nullptr;
    SceneNode* copy = nullptr;
    SceneNodePtr held;
    bool executed = false;
};

class ReparentNodeCommand : public Command {
  public:
    ReparentNodeCommand(Document* document, SceneNode* node, SceneNode* new_parent)
        : document(document), node(node), new_parent(new_parent) {}
    std::string label() const override { return "Reparent Node"; }
    void redo() override;
    void undo() override;
    // A node given the place it had changed nothing.
    bool is_noop() const override { return !executed || !moved; }

    Document* document;
    SceneNode* node;
    SceneNode* new_parent;
    SceneNode* old_parent = nullptr;
    std::uint64_t old_index = 0;
    bool executed = false;
    bool moved = false;  // the first run changed the node's parent or place
};

}  // namespace zelkor
