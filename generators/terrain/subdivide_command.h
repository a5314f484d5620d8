// Adding detail as an undoable edit: the listed triangles are split into four. The command
// keeps the ranges of what the split appended and the triangles it replaced; undo kills the
// appended elements and gives the triangles back, redo takes them away again and revives
// what was appended. A run that makes nothing changes nothing and tries again on the next
// redo. Cost: the split, then linear in the appended elements and replaced triangles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"

namespace zelkor {

class SubdivideFacesCommand : public Command {
  public:
    SubdivideFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces);

    std::string label() const override { return "Add Detail"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    // The listed faces that were alive triangles at the first run, in the given order.
    std::vector<std::uint32_t> replaced;
    std::uint64_t new_faces = 0;
    // Listed faces that were not split (out of range, dead or not triangles).
    std::int32_t skipped = 0;
    AppendLog log;
    bool applied = false;
};

}  // namespace zelkor
