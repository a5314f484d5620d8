// Commands that cut drawn paths into faces or close them: the knife path, the split of faces
// along a drawn polyline and the closing of a drawn run through existing edges. Each runs its
// operation once under an edit journal, keeps it when the operation reports success and rolls
// it back otherwise; later redo and undo replay it.
// Cost: that of the operation once, then the blocks it wrote.
#pragma once
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/edit/close_run.h"
#include "core/edit/knife.h"
#include "core/edit/polyline_split.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

class KnifePathCommand : public Command {
  public:
    KnifePathCommand(Mesh* mesh, std::vector<Vec3>&& points, std::string&& label_text)
        : mesh(mesh), points(std::move(points)), text(std::move(label_text)) {}
    std::string label() const override { return text; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<Vec3> points;
    std::string text;
    MeshEditJournal journal;
    KnifeResult result;
    bool executed = false;
};

class SplitFacesAlongPolylineCommand : public Command {
  public:
    SplitFacesAlongPolylineCommand(Mesh* mesh, std::vector<Vec3>&& points)
        : mesh(mesh), points(std::move(points)) {}
    std::string label() const override { return "Split Faces"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<Vec3> points;
    MeshEditJournal journal;
    PolylineSplitResult result;
    bool executed = false;
};

// Closes a drawn run through existing coplanar edges into a face.
class CloseRingThroughEdgesCommand : public Command {
  public:
    CloseRingThroughEdgesCommand(Mesh* mesh, std::vector<Vec3>&& points)
        : mesh(mesh), points(std::move(points)) {}
    std::string label() const override { return "Close Face"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<Vec3> points;
    MeshEditJournal journal;
    CloseRunResult result;
    bool executed = false;
};

}  // namespace zelkor
