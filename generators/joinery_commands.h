// The undoable woodworking joints: a board emitted, a groove, a rabbet, a matching rabbet
// pair, a tenon or mortise, a row of dowel holes. A joint rewrites a board's faces wholesale,
// so each command keeps whole copies of the mesh before and after its first run and restores
// them under the MeshBackup guard: elements appended by later commands keep their slots
// (dead) across the restore, so their own replays find them. A refused first run puts the
// mesh back, counts as a no-op and is retried by the next redo. Cost per step: one mesh copy.
#pragma once
#include <string>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "generators/joinery.h"

namespace zelkor {

class Mesh;

// The shape every joint command shares: the builder runs on the live mesh once it succeeds,
// then the copies alternate.
template <class Result>
class JoineryCommand : public Command {
  public:
    using ResultType = Result;

    void redo() override {
        if (!mesh_) return;
        if (!state_.executed) attempted_ = true;
        state_.run(*mesh_, [&] {
            result = run_builder();
            return result.ok;
        });
    }
    void undo() override {
        if (mesh_) state_.undo(*mesh_);
    }
    bool is_noop() const override { return attempted_ && !result.ok; }
    bool executed() const { return state_.executed; }

    // The builder's result, read by the caller after execution.
    Result result;

  protected:
    JoineryCommand(Mesh& mesh, PanelOptions options) : mesh_(&mesh), options_(options) {}
    virtual Result run_builder() = 0;

    Mesh* mesh_;
    PanelOptions options_;

  private:
    CopyAndKeepState state_;
    bool attempted_ = false;
};

class EmitPanelCommand : public JoineryCommand<PanelResult> {
  public:
    EmitPanelCommand(Mesh& mesh, PanelBox box, PanelOptions options)
        : JoineryCommand(mesh, options), box_(box) {}
    std::string label() const override { return "Panel"; }

  protected:
    PanelResult run_builder() override { return emit_panel(*mesh_, box_, options_); }

  private:
    PanelBox box_;
};

class CutGrooveCommand : public JoineryCommand<GrooveResult> {
  public:
    CutGrooveCommand(Mesh& mesh, PanelBox box, GrooveSpec spec, PanelOptions options)
        : JoineryCommand(mesh, options), box_(box), spec_(spec) {}
    std::string label() const override { return "Groove"; }

  protected:
    GrooveResult run_builder() override { return cut_groove(*mesh_, box_, spec_, options_); }

  private:
    PanelBox box_;
    GrooveSpec spec_;
};

class CutRabbetCommand : public JoineryCommand<RabbetResult> {
  public:
    CutRabbetCommand(Mesh& mesh, PanelBox box, RabbetSpec spec, PanelOptions options)
        : JoineryCommand(mesh, options), box_(box), spec_(spec) {}
    std::string label() const override { return "Rabbet"; }

  protected:
    RabbetResult run_builder() override { return cut_rabbet(*mesh_, box_, spec_, options_); }

  private:
    PanelBox box_;
    RabbetSpec spec_;
};

// A refusal of board B after board A was cut is taken back whole by the before copy.
class CutRabbetPairCommand : public JoineryCommand<RabbetPairResult> {
  public:
    CutRabbetPairCommand(Mesh& mesh, PanelBox box_a, PanelBox box_b, RabbetPairSpec spec,
                         PanelOptions options)
        : JoineryCommand(mesh, options), box_a_(box_a), box_b_(box_b), spec_(spec) {}
    std::string label() const override { return "Rabbet Pair"; }

  protected:
    RabbetPairResult run_builder() override {
        return cut_rabbet_pair(*mesh_, box_a_, box_b_, spec_, options_);
    }

  private:
    PanelBox box_a_;
    PanelBox box_b_;
    RabbetPairSpec spec_;
};

// A negative length sinks a mortise instead of raising a tenon.
class CutTenonCommand : public JoineryCommand<TenonResult> {
  public:
    CutTenonCommand(Mesh& mesh, PanelBox box, TenonSpec spec, PanelOptions options)
        : JoineryCommand(mesh, options), box_(box), spec_(spec) {}
    std::string label() const override { return spec_.length < 0.0f ? "Mortise" : "Tenon"; }

  protected:
    TenonResult run_builder() override { return cut_tenon(*mesh_, box_, spec_, options_); }

  private:
    PanelBox box_;
    TenonSpec spec_;
};

class DrillDowelsCommand : public JoineryCommand<DowelResult> {
  public:
    DrillDowelsCommand(Mesh& mesh, PanelBox box, DowelSpec spec, PanelOptions options)
        : JoineryCommand(mesh, options), box_(box), spec_(spec) {}
    std::string label() const override { return "Drill Dowels"; }

  protected:
    DowelResult run_builder() override { return drill_dowels(*mesh_, box_, spec_, options_); }

  private:
    PanelBox box_;
    DowelSpec spec_;
};

}  // namespace zelkor
