// The undoable openings: a rectangular hole cut into a wall face (or through the wall to its
// far face), and a door, window or other component placed into an opening. The cut computes
// once under an edit journal (every record it wrote, before and after); later redos and
// undos write those records back, so element ids stay valid across any number of steps. The
// placement keeps its node: undo detaches it into the command, redo appends the same object.
// Cost per replay: the blocks the cut wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/document/document.h"
#include "core/mesh/journal.h"

namespace zelkor {

class Mesh;

// Kinds of a cut: 0 door, 1 window, 2 door through the wall, 3 window through the wall; any
// other value a plain opening.
class CutOpeningCommand : public Command {
  public:
    // Centred on the point (sill 0). Kinds 2 and 3 cut through the wall, any other kind cuts
    // the one face. A thickness of 0 or less lets a cut through find the far face itself.
    CutOpeningCommand(Mesh& mesh, std::uint32_t face, std::int32_t kind, float width,
                      float height, Vec3 point, float thickness);
    // Centred across the face at a sill height. Kinds 0 and 1 cut the one face, 2 and 3 cut
    // through the wall; any other kind refuses.
    CutOpeningCommand(Mesh& mesh, std::uint32_t face, std::int32_t kind, float width,
                      float height, float sill, float thickness);

    std::string label() const override;
    void redo() override;
    void undo() override;
    // A refused cut changed nothing.
    bool is_noop() const override { return failed_; }

    // Read by the caller after execution: whether a component may go into the hole.
    bool executed() const { return executed_; }
    bool failed() const { return failed_; }
    // The faces alive before the cut and erased by it, ascending.
    const std::vector<std::uint32_t>& killed_faces() const { return killed_faces_; }

  private:
    void first_run();
    bool cut();

    Mesh* mesh_;
    std::uint32_t face_;
    std::int32_t kind_;
    float width_;
    float height_;
    float sill_ = 0.0f;
    float thickness_;
    bool at_point_ = false;
    Vec3 point_;
    MeshEditJournal journal_;
    std::vector<std::uint32_t> killed_faces_;
    bool executed_ = false;
    bool failed_ = false;
};

// Kinds of a placement: 0 door, 1 window, anything else a component named by its id.
class PlaceOpeningCommand : public Command {
  public:
    // The definition a door or window takes when the caller names none.
    static constexpr const char* kDefaultDoorId = "door_go_2canh_90";
    static constexpr const char* kDefaultWindowId = "window_nhom_120x140";

    // `width` and `height` size a door or window definition made when the named one is
    // missing; `tag` of -1 leaves the instance untagged.
    PlaceOpeningCommand(Document& document, SceneNode* parent, std::int32_t kind, float width,
                        float height, Vec3 point, Vec3 normal, std::string definition_id,
                        std::int32_t tag);

    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied_; }

    // The placed instance; null before the first run, while undone, or when nothing was placed.
    SceneNode* placed() const { return placed_; }
    bool applied() const { return applied_; }

  private:
    Document* document_;
    SceneNode* parent_;
    std::int32_t kind_;
    float width_;
    float height_;
    Vec3 point_;
    Vec3 normal_;
    std::string definition_id_;
    std::int32_t tag_;
    SceneNode* placed_ = nullptr;
    SceneNodePtr held_;
    bool applied_ = false;
};

}  // namespace zelkor
