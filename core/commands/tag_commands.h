// Undoable edits of the document's tag list: add by name, rename, duplicate, delete (with
// the renumbering of every face layer id above the deleted tag, in the model mesh, every
// node's own mesh and every definition's mesh) and show or hide. A refused run changes
// nothing and leaves its flag clear. Cost: the delete walks the tree and every face once;
// the others are linear in the tag list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/tag_batch.h"

namespace zelkor {

class Document;
class Mesh;
struct SceneNode;

// Adds a tag unless one of that name exists; only a tag it created is removed on undo.
class EnsureTagCommand : public Command {
  public:
    EnsureTagCommand(Document* document, std::string name);
    std::string label() const override { return "Add Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !created; }

    Document* document;
    std::string name;
    std::int32_t index = -1;  // the tag's index after a run
    bool executed = false;
    bool created = false;
};

class RenameTagCommand : public Command {
  public:
    RenameTagCommand(Document* document, std::int32_t index, std::string name);
    std::string label() const override { return "Rename Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    std::string name;
    std::string old_name;
    bool applied = false;
};

// Each redo after an undo makes a fresh copy.
class DuplicateTagCommand : public Command {
  public:
    DuplicateTagCommand(Document* document, std::int32_t source);
    std::string label() const override { return "Duplicate Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    std::int32_t source;
    std::int32_t copy_index = -1;
    bool executed = false;
};

// One face whose layer id a tag deletion changed. The mesh is the owner node's own mesh,
// else the definition's (found again by id), else the command's model mesh.
struct LayerChange {
    SceneNode* owner = nullptr;
    std::string definition_id;
    std::uint32_t face = 0;
    std::int32_t before = 0;
    std::int32_t after = 0;
};

// Writes the recorded before or after layer id on every recorded face still in range; a
// record naming a definition that is gone is skipped. MODEL is the mesh of records that
// name neither a node nor a definition.
void apply_layer_changes(Document& document, Mesh& model, const std::vector<LayerChange>& changes,
                         bool after);

// Deletes one tag. With `untag_nodes` the nodes on it are untagged first (never for tag
// 0); without it a tag that faces carry is refused (tag 0 excepted). Faces on the tag move
// to layer 0 and faces on later tags follow their tag down one place; labels on the tag
// are untagged. Undo puts every layer id, node tag, label tag and the tag itself back.
class DeleteTagCommand : public Command {
  public:
    // A null model mesh means the root node's own mesh.
    DeleteTagCommand(Document* document, std::int32_t index, bool untag_nodes,
                     Mesh* model = nullptr);
    std::string label() const override { return "Delete Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !deleted; }

    enum class Which { Before, After };
    // Writes the recorded before or after layer id on every recorded face still in range.
    void apply_layer_changes(Which which);

    Document* document;
    std::int32_t index;
    bool untag_nodes;
    Mesh* model;
    std::string saved_name;
    bool saved_visible = true;
    bool default_tag_added = false;
    bool deleted = false;
    std::vector<SceneNode*> untagged_nodes;
    std::vector<std::size_t> untagged_labels;  // positions in the document's label list
    // The root's tag before the deletion: the root may carry the deleted tag (only nodes
    // below it count as users), and raising it again would land on the next tag.
    std::int32_t root_tag = -1;
    std::vector<LayerChange> layer_changes;
    std::uint64_t faces_on_tag = 0;

  private:
    void first_run();
    Mesh& model_mesh() const;
};

// Deletes many tags in one pass: each listed tag above 0 that no node below the root carries
// and no alive face lies on (the model mesh, every node's own mesh, every definition's
// mesh); the others are left. The document, faces included, ends as deleting the same tags
// one by one with DeleteTagCommand (contents kept, highest first) leaves it, and undo puts it
// back as it was. Cost: a constant number of passes over the tree and the faces.
class DeleteTagsCommand : public Command {
  public:
    // A null model mesh means the root node's own mesh.
    DeleteTagsCommand(Document* document, std::vector<std::int32_t> positions,
                      Mesh* model = nullptr);
    std::string label() const override { return "Delete Tag"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !deleted; }
    // The number of tags the run deleted.
    std::size_t deleted_count() const { return removed.removal.removed().size(); }

    Document* document;
    std::vector<std::int32_t> positions;
    Mesh* model;
    RemovedTags removed;
    std::vector<LayerChange> layer_changes;
    bool deleted = false;

  private:
    void first_run();
    Mesh& model_mesh() const;
};

// Shows or hides one tag, or every tag for index -1.
class SetTagVisibleCommand : public Command {
  public:
    SetTagVisibleCommand(Document* document, std::int32_t index, bool visible);
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Document* document;
    std::int32_t index;
    bool visible;
    std::vector<std::uint8_t> visible_before;
    bool applied = false;
};

}  // namespace zelkor
