// Curve commands. Curves are killed, never removed, so indices stay valid across undo.
// Cost: constant.
#pragma once
#include <cstdint>
#include <string>

#include "core/commands/command.h"
#include "core/mesh/mesh.h"

namespace zelkor {

class EraseCurveCommand : public Command {
  public:
    EraseCurveCommand(Mesh* mesh, std::uint64_t index) : mesh(mesh), index(index) {}
    std::string label() const override { return "Erase Curve"; }
    void redo() override;
    void undo() override;

    Mesh* mesh;
    std::uint64_t index;
    bool erased = false;
};

}  // namespace zelkor
