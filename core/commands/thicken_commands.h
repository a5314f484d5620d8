// Thickening faces as an undoable edit, and Push Face, which makes a board of each selected
// face: the face moves into a group of its own whose mesh is then thickened. Thicken keeps an
// edit journal and tries again on the next redo after a refusal; Push Face keeps the child
// commands that succeeded. Costs: the thicken's, plus one group per face.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/document/document.h"
#include "core/edit/thicken.h"

namespace zelkor {

class ThickenFacesCommand : public Command {
  public:
    ThickenFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, ThickenOptions options);

    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.ok; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    ThickenOptions options;
    ThickenResult result;
    MeshEditJournal journal;
    bool executed = false;
    std::string text = "Thicken";
};

class PushFacesCommand : public Command {
  public:
    PushFacesCommand(Document* document, SceneNode* parent, Mesh* source,
                     std::vector<std::uint32_t> faces, float thickness, std::string group_name,
                     std::int32_t tag);

    std::string label() const override { return "Push Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return boards_made == 0; }

    Document* document;
    SceneNode* parent;
    Mesh* source;
    std::vector<std::uint32_t> faces;
    float thickness;
    std::string group_name;
    std::int32_t tag;
    std::uint32_t boards_made = 0;
    std::uint32_t faces_unusable = 0;
    std::vector<std::unique_ptr<Command>> children;  // group, thicken, group, thicken, ...
    std::vector<SceneNode*> groups;
    bool executed = false;
};

}  // namespace zelkor
