// Commands that cut drawn paths into faces or close them: the knife path, the split of faces
// along a drawn polyline, the closing of a drawn run through existing edges and of a freehand
// stroke. Each runs its operation once under an edit journal, keeps it when the operation
// reports success and rolls it back otherwise; later redo and undo replay it.
// Cost: that of the operation once, then the blocks it wrote.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/close_run.h"
#include "core/edit/close_stroke.h"
#include "core/edit/knife.h"
#include "core/edit/polyline_split.h"
#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// The shared state and bodies: a refused first run leaves the command a no-op for good.
template <class Result>
class JournaledPathCommand : public Command {
  public:
    void undo() override {
        if (mesh != nullptr && executed && result.ok) journal.undo(*mesh);
    }
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<Vec3> points;
    MeshEditJournal journal;
    Result result;
    bool executed = false;

  protected:
    JournaledPathCommand(Mesh* mesh, std::vector<Vec3>&& points)
        : mesh(mesh), points(std::move(points)) {}

    template <class Operation>
    void run(Operation&& operation) {
        if (mesh == nullptr) return;
        if (executed) {
            if (result.ok) journal.redo(*mesh);
            return;
        }
        executed = true;
        journal_first_run(journal, *mesh, [&] {
            result = operation();
            return result.ok != 0;
        });
    }
};

class KnifePathCommand : public JournaledPathCommand<KnifeResult> {
  public:
    KnifePathCommand(Mesh* mesh, std::vector<Vec3>&& points, std::string&& label_text)
        : JournaledPathCommand(mesh, std::move(points)), text(std::move(label_text)) {}
    std::string label() const override { return text; }
    void redo() override;

    std::string text;
};

class SplitFacesAlongPolylineCommand : public JournaledPathCommand<PolylineSplitResult> {
  public:
    SplitFacesAlongPolylineCommand(Mesh* mesh, std::vector<Vec3>&& points)
        : JournaledPathCommand(mesh, std::move(points)) {}
    std::string label() const override { return "Split Faces"; }
    void redo() override;
};

// Closes a drawn run through existing coplanar edges into a face.
class CloseRingThroughEdgesCommand : public JournaledPathCommand<CloseRunResult> {
  public:
    CloseRingThroughEdgesCommand(Mesh* mesh, std::vector<Vec3>&& points)
        : JournaledPathCommand(mesh, std::move(points)) {}
    std::string label() const override { return "Close Face"; }
    void redo() override;
};

// Closes a freehand stroke into the faces it encloses with the linework around it; the label
// is the drawing tool's name.
class HealFacesCommand : public JournaledPathCommand<CloseStrokeResult> {
  public:
    HealFacesCommand(Mesh* mesh, std::vector<Vec3>&& stroke, std::string&& label_text)
        : JournaledPathCommand(mesh, std::move(stroke)), text(std::move(label_text)) {}
    std::string label() const override { return text; }
    void redo() override;

    std::string text;
};

}  // namespace zelkor
