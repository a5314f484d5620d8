// Deform (bend, taper, twist, shear and the radial kinds) as an undoable edit: the first run
// keeps the positions of the selection's distinct vertices before and after the deform; undo
// and redo write them back and refresh every face normal. Cost: linear in the selection's
// rings plus one pass over the faces per replay.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "generators/deform.h"

namespace zelkor {

class DeformFacesCommand : public Command {
  public:
    DeformFacesCommand(Mesh* mesh, std::vector<std::uint32_t> faces, DeformSpec spec);

    std::string label() const override { return std::string(deform_kind_name(spec.kind)); }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !changed; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    DeformSpec spec;
    std::vector<std::uint32_t> ids;  // ascending
    std::vector<Vec3> before;
    std::vector<Vec3> after;
    bool changed = false;
    bool executed = false;
};

}  // namespace zelkor
