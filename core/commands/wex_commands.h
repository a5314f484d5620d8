// The clean-up toolset's commands: exploding nested groups, deleting what lies on named
// tags, purging unused definitions, tags and materials, renaming groups by rule, quick
// tags and toggling every tag. The composite ones run ordinary commands as children on
// their first redo and keep them, so later redos and undos replay the children in order
// (undo last to first) and never walk the tree again. Tree walks are iterative.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"

namespace zelkor {

class Document;
class Mesh;
class MaterialLibrary;
struct SceneNode;

using CommandList = std::vector<std::unique_ptr<Command>>;

// Runs the child's redo and appends it to the list, which takes it; no no-op test.
void run_and_keep_child(CommandList& children, std::unique_ptr<Command> child);
// Deletes every definition that no instance in the tree places in one batched deletion,
// appended to OUT when it deleted any; returns how many went. One walk of the tree.
std::uint64_t delete_unplaced_definitions(Document* document, CommandList& out);
// The number of groups in the subtree of a node, the node itself included.
std::uint64_t count_groups_in_subtree(const SceneNode* node);
// The own mesh of every node below `node`, a node before its children, in child order.
void collect_descendant_meshes(SceneNode* node, std::vector<Mesh*>& out);

// Dissolves nested groups into their parents, recursively; the innermost groups left
// get their axes reset by one kept child.
class WexExplodeCommand : public Command {
  public:
    WexExplodeCommand(Document* document, Mesh* model, std::vector<SceneNode*> nodes)
        : document(document), model(model), nodes(std::move(nodes)) {}
    std::string label() const override { return "WEX Explode"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && children.empty(); }

    Document* document;
    Mesh* model;
    std::vector<SceneNode*> nodes;
    CommandList children;
    std::vector<SceneNode*> innermost_groups;  // each once, in order of discovery
    std::uint64_t groups_exploded = 0;
    bool executed = false;

  private:
    void explode_group(SceneNode* node);
};

// Deletes the nodes and loose faces on the named tags, then the tags (highest first).
class WexDeleteTaggedCommand : public Command {
  public:
    WexDeleteTaggedCommand(Document* document, Mesh* model, std::vector<std::string> tag_names)
        : document(document), model(model), tag_names(std::move(tag_names)) {}
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && children.empty(); }

    Document* document;
    Mesh* model;
    std::vector<std::string> tag_names;
    CommandList children;
    std::uint64_t groups_removed = 0;
    std::uint64_t tags_deleted = 0;
    bool executed = false;
};

// Removes definitions without instances (last to first), tags nothing uses (all of them in
// one batched deletion) and materials from the end of the library up to the first one in use.
class WexPurgeUnusedCommand : public Command {
  public:
    WexPurgeUnusedCommand(Document* document, Mesh* model, MaterialLibrary* library)
        : document(document), model(model), library(library) {}
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && children.empty(); }

    Document* document;
    Mesh* model;
    MaterialLibrary* library;
    CommandList children;
    std::uint64_t definitions_removed = 0;
    std::uint64_t tags_removed = 0;
    std::uint64_t materials_removed = 0;
    bool executed = false;
};

// Cleans every group's name by a rule: mode 0 copy suffixes, 1 underscore ids, other
// bracket ids (see wex_names.h).
class WexRenameGroupsCommand : public Command {
  public:
    WexRenameGroupsCommand(Document* document, std::int32_t mode)
        : document(document), mode(mode) {}
    std::string label() const override { return mode == 2 ? "Clean Model" : "Rename"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && renames.empty(); }

    struct Rename {
        SceneNode* node = nullptr;
        std::string old_name;
        std::string new_name;
    };
    Document* document;
    std::int32_t mode;
    std::vector<Rename> renames;
    bool executed = false;
};

// Shows every tag from index 1 on when any is hidden, else hides them all.
class WexToggleTagsCommand : public Command {
  public:
    explicit WexToggleTagsCommand(Document* document) : document(document) {}
    std::string label() const override { return "Hide Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && saved_visible.empty(); }

    Document* document;
    std::vector<std::uint8_t> saved_visible;  // every tag's flag before the first run
    std::uint8_t value = 1;                   // 1 shows, 0 hides
    bool executed = false;
};

// Adds the quick-tag presets that the document lacks.
class WexQuickTagsCommand : public Command {
  public:
    explicit WexQuickTagsCommand(Document* document) : document(document) {}
    std::string label() const override { return "Add Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && created_count == 0; }

    Document* document;
    std::vector<std::int32_t> created;  // indices, in creation order
    std::uint64_t created_count = 0;
    bool executed = false;
};

}  // namespace zelkor
