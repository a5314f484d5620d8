// The generator commands: one build under a linked append log or plain appended ranges, then
// replays of that record.
#include "generators/generator_commands.h"

#include "core/mesh/mesh.h"

namespace zelkor {

// ---------------------------------------------------------------- linked append log

void LinkedBuildCommand::redo() {
    if (!executed_) {
        executed_ = true;
        log_.first_run(*mesh_, [&] { return build(); });
        return;
    }
    // The log replays only after a successful build; a refusal recorded nothing to replay.
    log_.replay(*mesh_);
}

void LinkedBuildCommand::undo() {
    if (executed_) log_.undo(*mesh_);
}

BuildRailingCommand::BuildRailingCommand(Mesh& mesh, std::vector<Vec3> path, RailingSpec spec,
                                         const Profile* handrail)
    : LinkedBuildCommand(mesh), path_(std::move(path)), spec_(spec) {
    if (handrail) profile_ = *handrail;
}

bool BuildRailingCommand::build() {
    result = build_railing(*mesh_, path_, spec_, profile_ ? &*profile_ : nullptr);
    return result.ok;
}

// ---------------------------------------------------------------- plain appended ranges

void RangeBuildCommand::redo() {
    if (!ran_) {
        ran_ = true;
        // A refusal (or an exception) kills whatever the builder had appended before it.
        applied_ = log_.run(*mesh_, [&] { return build(); });
        return;
    }
    if (applied_) log_.replay(*mesh_);
}

void RangeBuildCommand::undo() {
    if (applied_) log_.kill(*mesh_);
}

bool ClapboardCommand::build() {
    result = lay_clapboards(*mesh_, face_, spec_);
    return result.ok;
}

bool FacadeScreenCommand::build() {
    result = build_facade_screen(*mesh_, frame_, spec_);
    return result.ok;
}

bool TileFaceCommand::build() {
    new_faces_ = tile_face(*mesh_, face_, spec_, &result);
    return !new_faces_.empty();
}

}  // namespace zelkor
