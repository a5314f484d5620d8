// Follow Me, profile sweeps and lofts as undoable edits. The builders append new elements
// and relink existing half-edges and edges, so each command keeps the appended ranges and
// whole copies of the half-edge and edge arrays before and after the build. A failed build
// is final: the command is then a no-op. Costs: the builder's, plus two copies of the link
// arrays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "generators/loft.h"
#include "generators/profile_sweep.h"
#include "generators/ring_sweep.h"

namespace zelkor {

// Sweeps the ring of a profile face along a path (Follow Me). The profile face goes when the
// sweep builds its own start in its place.
class SweepAlongPathCommand : public Command {
  public:
    // With use_profile_ring, a lone profile face or one surrounded by faces lends the sweep its
    // own ring vertices, so the swept solid joins what lies around the profile.
    SweepAlongPathCommand(Mesh* mesh, std::uint32_t profile_face, std::vector<Vec3> path,
                          SweepOptions options, bool use_profile_ring = true);

    std::string label() const override { return "Follow Me"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::uint32_t profile_face;
    std::vector<Vec3> path;
    SweepOptions options;
    bool use_profile_ring;
    SweepResult result;
    LinkedAppendLog log;
    bool profile_erased = false;
    bool executed = false;

  private:
    bool profile_meets_path(const std::vector<Vec3>& ring) const;
};

class SweepProfileCommand : public Command {
  public:
    SweepProfileCommand(Mesh* mesh, Profile profile, std::vector<Vec3> path,
                        ProfilePlacement placement, SweepOptions options);

    std::string label() const override { return "Sweep Profile"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    Profile profile;
    std::vector<Vec3> path;
    ProfilePlacement placement;
    SweepOptions options;
    ProfileSweepResult result;
    LinkedAppendLog log;
    bool executed = false;
};

class LoftSectionsCommand : public Command {
  public:
    LoftSectionsCommand(Mesh* mesh, std::vector<LoftSection> sections, LoftOptions options);

    std::string label() const override { return "Loft"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return executed && !result.ok; }

    Mesh* mesh;
    std::vector<LoftSection> sections;
    LoftOptions options;
    LoftResult result;
    LinkedAppendLog log;
    bool executed = false;
};

}  // namespace zelkor
