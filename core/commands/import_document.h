// Merging an imported model into the open document as one undoable step: the imported tree
// becomes one group under the root, its definitions join the document's (an id already in
// use gets the first free "#n" suffix, counting from 2, and the imported instances follow),
// and its materials are appended to the library. Cost: linear in the definitions and the
// imported tree; taken ids are looked up in hash sets.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"
#include "core/document/material.h"

namespace zelkor {

class ImportDocumentCommand : public Command {
  public:
    // The imported meshes count on the materials being appended from `material_count` on.
    ImportDocumentCommand(Document* document, MaterialLibrary* library, SceneNodePtr root,
                          std::vector<ComponentDefinition> definitions, std::uint64_t material_count,
                          std::vector<Material> materials);
    std::string label() const override { return "Import"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Document* document;
    MaterialLibrary* library;
    SceneNodePtr held;  // the imported root while it is not in the document
    std::vector<ComponentDefinition> definitions;  // until the first run adds them
    // The added definitions themselves while undone, in the order they were added: a redo
    // puts the same objects back, so records that name their meshes stay valid.
    std::vector<std::unique_ptr<ComponentDefinition>> taken;
    std::uint64_t material_count;
    std::vector<Material> materials;
    SceneNode* placed = nullptr;
    std::vector<std::string> added_ids;
    bool executed = false;
    bool undone = false;

  private:
    void settle_ids();
};

}  // namespace zelkor
