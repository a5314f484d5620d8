// The undoable wall run: the first redo builds the run (plain or from a wall style) between
// element-count marks with the whole half-edge and edge arrays saved before and after; later
// redos and undos revive or kill the appended range and write those arrays back. Cost per
// replay: linear in the half-edge and edge arrays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "generators/wall_runs.h"
#include "generators/wall_styles.h"

namespace zelkor {

class Mesh;
class MaterialLibrary;

class BuildWallRunCommand : public Command {
  public:
    // A wall of one thickness.
    BuildWallRunCommand(Mesh& mesh, std::vector<WallSegment> segments, float height,
                        float thickness, std::int32_t justification, WallRunOptions options);
    // A wall built from a style; its thickness is the style's total. Layer materials are
    // looked up by name in `materials` (may be null).
    BuildWallRunCommand(Mesh& mesh, std::vector<WallSegment> segments, float height,
                        WallStyle style, std::int32_t justification,
                        const MaterialLibrary* materials, WallRunOptions options);

    std::string label() const override { return "Build Wall"; }
    void redo() override;
    void undo() override;
    // A run whose builder refused changed nothing.
    bool is_noop() const override { return executed_ && !result_.ok; }

    // Saves the arrays, marks, builds, keeps the result and closes the marks; on a refusal
    // the appended elements are killed and the arrays written back at once.
    void first_run();

    // The builder's result, read by the caller after execution.
    const WallRunResult& result() const { return result_; }
    float thickness() const { return thickness_; }
    bool styled() const { return styled_; }

  private:
    Mesh* mesh_;
    std::vector<WallSegment> segments_;
    float height_ = 0.0f;
    float thickness_ = 0.0f;
    std::int32_t justification_ = 1;
    bool styled_ = false;
    WallStyle style_;
    const MaterialLibrary* materials_ = nullptr;
    WallRunOptions options_;
    bool executed_ = false;
    WallRunResult result_;
    LinkedAppendLog log_;
};

}  // namespace zelkor
