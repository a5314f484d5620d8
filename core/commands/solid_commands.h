// Commands over whole solids: a boolean of the live mesh with a second solid (recomputed from
// the copy before it on every redo, so the result never depends on what the mesh became in
// between), and the push or pull of a shape drawn on a closed solid into or through it.
// Costs: the boolean's plus two whole-mesh copies; the imprint's under an edit journal.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/solid/imprint_push_pull.h"

namespace zelkor {

class SolidBooleanCommand : public Command {
  public:
    // operation: 0 union, 1 subtract (the target minus the other), 2 intersect.
    SolidBooleanCommand(Mesh* target, Mesh other, std::int32_t operation);

    std::string label() const override;
    void redo() override;
    void undo() override;
    // Any other operation has no boolean to compute: it changes nothing.
    bool is_noop() const override { return operation < 0 || operation > 2; }

    Mesh* target;
    Mesh other;
    std::int32_t operation;
    Mesh before;
    bool executed = false;
    MeshElementCounts after_counts;
};

class ImprintPushPullCommand : public Command {
  public:
    ImprintPushPullCommand(Mesh* mesh, std::vector<std::uint32_t> faces, float distance);

    std::string label() const override { return "Push/Pull"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    float distance;
    MeshEditJournal journal;
    ImprintResult result;
    bool executed = false;
};

}  // namespace zelkor
