// The undoable grip-box deformations: KelvoMeshCommand moves the vertices of listed faces
// and the points of listed curves inside one mesh; KelvoNodesCommand deforms every
// mesh-bearing node at and below the listed groups and component instances, making a shared
// component's instance unique first so its other instances keep their shape. Both compute
// everything in their first run and keep what undo and redo copy back. Cost: the mesh command
// is linear in the listed faces' corners and curve points (one mark per vertex of the mesh);
// the nodes command copies and maps each target mesh twice and walks the tree once per node.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/document/document.h"
#include "core/mesh/mesh.h"
#include "generators/divodavu_command.h"
#include "generators/kelvo_scale.h"

namespace zelkor {

class KelvoMeshCommand : public Command {
  public:
    KelvoMeshCommand(Mesh* mesh, std::vector<std::uint32_t> faces,
                     std::vector<std::uint64_t> curves, const KelvoScaleParams& params);

    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return has_run && moved == 0; }

    Mesh* mesh = nullptr;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint64_t> curves;
    KelvoScaleParams params;
    std::vector<std::uint32_t> vertices;  // ascending
    std::vector<Vec3> old_positions, new_positions;
    std::vector<std::vector<Vec3>> old_curve_points, new_curve_points;  // one entry per curve
    std::uint64_t moved = 0;
    bool has_run = false;
    // The listed alive faces (ascending, each once) whose rings a mirroring deformation
    // reversed; reversed back on undo and again on redo.
    std::vector<std::uint32_t> reversed_faces;

  private:
    void flip_reversed_faces();
};

class KelvoNodesCommand : public Command {
  public:
    KelvoNodesCommand(Document* document, std::vector<SceneNode*> nodes,
                      const KelvoScaleParams& params, const Mat4& frame, bool own_frame);

    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return has_run && !effective; }

    Document* document = nullptr;
    std::vector<SceneNode*> nodes;
    KelvoScaleParams params;
    Mat4 frame;  // box space to world
    bool own_frame = false;
    std::vector<NodeMeshChange> changes;
    bool has_run = false;
    bool effective = false;
};

}  // namespace zelkor
