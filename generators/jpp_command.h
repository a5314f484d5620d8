// Joined Push Pull as an undoable edit, and its preview. The command runs the engine once;
// afterwards undo and redo switch the mesh between whole copies taken before and after that
// run (block-wise copies: only the 64-element blocks that differ are written), and no element
// id is handed out twice. The preview only reads the mesh: linear in the faces' rings (the
// thicken preview's cost for the joint modes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/view/tool_preview.h"
#include "generators/joined_push_pull.h"
#include "generators/jpp_modes.h"

namespace zelkor {

class Mesh;

class JppCommand : public Command {
  public:
    JppCommand(Mesh* mesh, std::vector<std::uint32_t> faces, const JppParams& params);

    // The mode's name ("Joined Push Pull" for a mode outside 0..6).
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.ok; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    JppParams params;
    JppResult result;
    // The whole mesh before and after a successful run, the counts right after it, and
    // whether a run is held; a refused run leaves no trace and is tried again on a redo.
    CopyAndKeepState state;
};

// What a run would do: the thicken preview (one-sided, mitred at 4) for the joint modes with
// two or more faces, else each face's ring moved along its push direction with the segments
// from every corner to its moved place.
ToolPreview jpp_preview(const Mesh& mesh, const std::vector<std::uint32_t>& faces, const JppParams& params);

}  // namespace zelkor
