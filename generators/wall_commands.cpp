// The wall run command: one build, then replays of the appended range and the saved link
// arrays. The builder never runs again after the first redo.
#include "generators/wall_commands.h"

#include "core/mesh/mesh.h"

namespace zelkor {

// Builds a wall run once, then only undoes or replays what the log recorded. The constructors just
// store their input; the first redo calls the builder, and result_.ok from that call decides
// whether later redos and undos touch the mesh. The mesh is held by plain pointer and must outlive
// the command.
BuildWallRunCommand::BuildWallRunCommand(Mesh& mesh, std::vector<WallSegment> segments,
                                         float height, float thickness, std::int32_t justification,
                                         WallRunOptions options)
    : mesh_(&mesh),
      segments_(std::move(segments)),
      height_(height),
      thickness_(thickness),
      justification_(justification),
      options_(options) {}

// thickness_ is declared before style_, so the total is read before the style is moved from.
// Reordering those members would break this.
BuildWallRunCommand::BuildWallRunCommand(Mesh& mesh, std::vector<WallSegment> segments,
                                         float height, WallStyle style, std::int32_t justification,
                                         const MaterialLibrary* materials, WallRunOptions options)
    : mesh_(&mesh),
      segments_(std::move(segments)),
      height_(height),
      thickness_(style.total_thickness()),
      justification_(justification),
      styled_(true),
      style_(std::move(style)),
      materials_(materials),
      options_(options) {}

void BuildWallRunCommand::first_run() {
    log_.first_run(*mesh_, [&] {
        result_ = styled_ ? build_layered_wall_run(*mesh_, segments_, style_, height_,
                                                   justification_, materials_, options_)
                          : build_wall_run(*mesh_, segments_, height_, thickness_, justification_,
                                           options_);
        return result_.ok;
    });
}

void BuildWallRunCommand::redo() {
    if (!executed_) {
        // Set before building, so a refused build counts as executed and is not tried again by a
        // later redo.
        executed_ = true;
        first_run();
        return;
    }
    if (!result_.ok) return;
    log_.replay(*mesh_);
    mesh_->touch(kDirtyAll);
}

void BuildWallRunCommand::undo() {
    if (!executed_ || !result_.ok) return;
    log_.undo(*mesh_);
    mesh_->touch(kDirtyAll);
}

}  // namespace zelkor
