// The undoable building generators besides the wall run: roofs and railings keep a linked
// append log (the appended range plus the whole half-edge and edge arrays from before and after
// the first build, since a roof or railing links into existing edges); clapboards, facade
// screens and tiles keep plain appended ranges. The first redo builds; later redos and undos
// replay the record and never run the builder again. Cost per replay: linear in the saved
// arrays (linked log) or in the appended range (plain ranges).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "generators/clapboards.h"
#include "generators/facade_screen.h"
#include "generators/flat_roof.h"
#include "generators/pitched_roof.h"
#include "generators/profile_catalog.h"
#include "generators/railing.h"
#include "generators/skeleton_roof.h"
#include "generators/tile_layout.h"

namespace zelkor {

class Mesh;

// ---------------------------------------------------------------- linked append log

// What the roofs and the railing share: one build between marks with the link arrays saved,
// then replays. A refused build takes back whatever it appended at once, so a held-aside
// no-op leaves nothing behind.
class LinkedBuildCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // A build whose builder refused changed nothing.
    bool is_noop() const override { return executed_ && !built_ok(); }
    bool executed() const { return executed_; }

  protected:
    explicit LinkedBuildCommand(Mesh& mesh) : mesh_(&mesh) {}
    // Runs the builder once, keeps its result and answers its success flag.
    virtual bool build() = 0;
    virtual bool built_ok() const = 0;

    Mesh* mesh_;

  private:
    bool executed_ = false;
    LinkedAppendLog log_;
};

template <class Spec>
using RoofBuilder = RoofResult (*)(Mesh&, const std::vector<Vec2>&, const Spec&,
                                   const RoofOptions&);

// One roof on a plan outline; `Builder` is the roof's builder.
template <class Spec, RoofBuilder<Spec> Builder>
class BuildRoofCommand : public LinkedBuildCommand {
  public:
    using ResultType = RoofResult;

    BuildRoofCommand(Mesh& mesh, std::vector<Vec2> footprint, Spec spec, RoofOptions options)
        : LinkedBuildCommand(mesh),
          footprint_(std::move(footprint)),
          spec_(spec),
          options_(options) {}

    std::string label() const override;
    // The builder's result, read by the caller after execution.
    RoofResult result;

  protected:
    bool build() override {
        result = Builder(*mesh_, footprint_, spec_, options_);
        return result.ok;
    }
    bool built_ok() const override { return result.ok; }

  private:
    std::vector<Vec2> footprint_;
    Spec spec_;
    RoofOptions options_;
};

using BuildFlatRoofCommand = BuildRoofCommand<FlatRoofSpec, build_flat_roof>;
using BuildPitchedRoofCommand = BuildRoofCommand<PitchedRoofSpec, build_pitched_roof>;
using BuildSkeletonRoofCommand = BuildRoofCommand<SkeletonRoofSpec, build_skeleton_roof>;

template <>
inline std::string BuildFlatRoofCommand::label() const {
    return "Flat Roof";
}
template <>
inline std::string BuildPitchedRoofCommand::label() const {
    return "Pitched Roof";
}
template <>
inline std::string BuildSkeletonRoofCommand::label() const {
    return "Skeleton Roof";
}

// A railing along a path, with an optional handrail profile copied from the catalogue.
class BuildRailingCommand : public LinkedBuildCommand {
  public:
    using ResultType = RailingResult;

    BuildRailingCommand(Mesh& mesh, std::vector<Vec3> path, RailingSpec spec,
                        const Profile* handrail);

    std::string label() const override { return "Railing"; }
    // The builder's result, read by the caller after execution.
    RailingResult result;
    bool has_profile() const { return profile_.has_value(); }

  protected:
    bool build() override;
    bool built_ok() const override { return result.ok; }

  private:
    std::vector<Vec3> path_;
    RailingSpec spec_;
    std::optional<Profile> profile_;
};

// ---------------------------------------------------------------- plain appended ranges

// Clapboards, screens and tiles only append: the first redo builds between marks, undo kills
// the range and a later redo revives it. A refused build kills what it appended, leaves
// `applied` clear, and every later undo and redo does nothing; such a command still takes an
// undo step.
class RangeBuildCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    // A refused build keeps nothing.
    bool is_noop() const override { return !applied_; }
    bool applied() const { return applied_; }

  protected:
    explicit RangeBuildCommand(Mesh& mesh) : mesh_(&mesh) {}
    virtual bool build() = 0;

    Mesh* mesh_;

  private:
    bool ran_ = false;
    bool applied_ = false;
    AppendLog log_;
};

class ClapboardCommand : public RangeBuildCommand {
  public:
    using ResultType = ClapboardResult;

    ClapboardCommand(Mesh& mesh, std::uint32_t face, ClapboardSpec spec)
        : RangeBuildCommand(mesh), face_(face), spec_(spec) {}
    std::string label() const override { return "Clapboard"; }
    // The builder's result, read by the caller after execution.
    ClapboardResult result;

  protected:
    bool build() override;

  private:
    std::uint32_t face_;
    ClapboardSpec spec_;
};

class FacadeScreenCommand : public RangeBuildCommand {
  public:
    using ResultType = FacadeScreenResult;

    FacadeScreenCommand(Mesh& mesh, FacadeScreenSpec spec, PanelFrame frame)
        : RangeBuildCommand(mesh), spec_(spec), frame_(frame) {}
    std::string label() const override { return "Facade Screen"; }
    // The builder's result, read by the caller after execution.
    FacadeScreenResult result;

  protected:
    bool build() override;

  private:
    FacadeScreenSpec spec_;
    PanelFrame frame_;
};

class TileFaceCommand : public RangeBuildCommand {
  public:
    using ResultType = TileLayoutResult;

    TileFaceCommand(Mesh& mesh, std::uint32_t face, TileSpec spec)
        : RangeBuildCommand(mesh), face_(face), spec_(std::move(spec)) {}
    std::string label() const override { return "Tile Face"; }
    // The layout report (counts and refusal text), read by the caller after execution.
    TileLayoutResult result;
    // The faces laid, in emission order.
    const std::vector<std::uint32_t>& new_faces() const { return new_faces_; }

  protected:
    bool build() override;

  private:
    std::uint32_t face_;
    TileSpec spec_;
    std::vector<std::uint32_t> new_faces_;
};

}  // namespace zelkor
