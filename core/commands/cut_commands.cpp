// Knife path, polyline split, run closing and stroke closing commands.
#include "core/commands/cut_commands.h"

namespace zelkor {

void KnifePathCommand::redo() {
    run([&] { return mesh->knife_path(points); });
}

void SplitFacesAlongPolylineCommand::redo() {
    run([&] { return face_new_edges(*mesh, points); });
}

void CloseRingThroughEdgesCommand::redo() {
    run([&] { return close_run_into_face(*mesh, points); });
}

void HealFacesCommand::redo() {
    run([&] { return close_stroke_into_face(*mesh, points); });
}

}  // namespace zelkor
