// Welding, stitching, hole filling, merging, replacing and repairing meshes. The weld and the
// stitch save whole arrays before and after their first run; the fill and the merge keep the
// range they appended; the replacement keeps whole meshes; the topology repair owns a weld,
// two stitches and a fill as children. Costs: one pass over the arrays each.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/erase_commands.h"
#include "core/commands/face_split_commands.h"
#include "core/commands/undo_state.h"
#include "core/edit/collapsed_rings.h"
#include "core/edit/vertex_split.h"
#include "core/mesh/mesh.h"
#include "core/solid/solid_inspection.h"

namespace zelkor {

// One stored normal per face of the face array, dead faces included, in id order.
std::vector<Vec3> face_normals_of(const Mesh& mesh);

class WeldVerticesCommand : public Command {
  public:
    WeldVerticesCommand(Mesh* mesh, float tolerance) : mesh(mesh), tolerance(tolerance) {}
    std::string label() const override { return "Weld Vertices"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    float tolerance;
    bool applied = false;
    bool executed = false;
    std::uint64_t welded = 0;
    std::vector<Vertex> vertices_before;
    std::vector<HalfEdge> half_edges_before;
    std::vector<Vec3> normals_before;
    std::vector<Vertex> vertices_after;
    std::vector<HalfEdge> half_edges_after;
    std::vector<Vec3> normals_after;
    // The faces the weld collapsed, settled after it: the mesh as the weld left it and as
    // the settling left it, kept only when some face was settled.
    CollapsedRings collapsed;
    CopyAndKeepState settled;
};

class WeldSelectedVerticesCommand : public Command {
  public:
    WeldSelectedVerticesCommand(Mesh* mesh, std::vector<std::uint32_t>&& vertices, float tolerance)
        : mesh(mesh), vertices(std::move(vertices)), tolerance(tolerance) {}
    std::string label() const override { return "Weld Vertices"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.ok; }

    Mesh* mesh;
    std::vector<std::uint32_t> vertices;
    float tolerance;
    WeldSelectedResult result;
    CopyAndKeepState state;
};

class StitchNakedEdgesCommand : public Command {
  public:
    StitchNakedEdgesCommand(Mesh* mesh, float tolerance) : mesh(mesh), tolerance(tolerance) {}
    std::string label() const override { return "Stitch Naked Edges"; }
    void redo() override;
    void undo() override;
    // A run that left every half-edge and edge record as it was changed nothing.
    bool is_noop() const override;

    Mesh* mesh;
    float tolerance;
    std::uint64_t stitched = 0;
    bool applied = false;
    bool executed = false;
    std::vector<HalfEdge> half_edges_before;
    std::vector<Edge> edges_before;
    std::vector<HalfEdge> half_edges_after;
    std::vector<Edge> edges_after;
};

// A stitch command built as its constructor builds it, the tolerance read through the pointer.
std::unique_ptr<StitchNakedEdgesCommand> make_stitch_naked_edges_command(Mesh* mesh,
                                                                         const float* tolerance);

class FillHolesCommand : public Command {
  public:
    explicit FillHolesCommand(Mesh* mesh) : mesh(mesh) {}
    std::string label() const override { return "Fill Holes"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint64_t filled = 0;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
    bool applied = false;
};

// Appends the source's faces, transformed, their shared sides linked as a load links them.
// keep_ngons (set before the first redo) keeps faces of more than four corners whole instead
// of triangulating them.
class MergeMeshCommand : public Command {
  public:
    MergeMeshCommand(Mesh* target, const Mesh* source, const Mat4& transform)
        : mesh(target), source(source), transform(transform) {}
    std::string label() const override { return "Merge Mesh"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    const Mesh* source;
    Mat4 transform;
    bool keep_ngons = false;
    bool applied = false;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
};

// Replaces the live mesh (and a mirror, when given and not the live mesh itself) by a copy of
// the replacement. Both directions run under a backup guard with the counts of the state
// they leave, so slots that later commands appended survive an undo and a redo of this one.
class ReplaceMeshCommand : public Command {
  public:
    ReplaceMeshCommand(Mesh* live, Mesh&& replacement, Mesh* mirror)
        : mesh(live), mirror(mirror == live ? nullptr : mirror),
          replacement(std::move(replacement)) {}
    std::string label() const override { return "Import Mesh"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    Mesh* mirror;
    Mesh replacement;
    Mesh saved_live;
    Mesh saved_mirror;
    bool executed = false;
    MeshElementCounts live_counts;
    MeshElementCounts mirror_counts;
};

class RepairTopologyCommand : public Command {
  public:
    RepairTopologyCommand(Mesh* mesh, float tolerance) : mesh(mesh), tolerance(tolerance) {}
    std::string label() const override { return "Repair Topology"; }
    void redo() override;
    void undo() override;
    // Every step found nothing to do.
    bool is_noop() const override;

    Mesh* mesh;
    float tolerance;
    std::uint64_t welded = 0;
    std::uint64_t stitched = 0;
    std::uint64_t filled = 0;
    std::unique_ptr<WeldVerticesCommand> weld;
    std::unique_ptr<StitchNakedEdgesCommand> first_stitch;
    std::unique_ptr<FillHolesCommand> fill;
    std::unique_ptr<StitchNakedEdgesCommand> second_stitch;
};

// Removes one class of solid defects that the inspection finds: degenerate, duplicate or
// internal faces are erased, stray edges erased one by one, reversed faces turned over.
// The children are chosen once, from the inspection of the first run.
class RepairSolidCommand : public Command {
  public:
    RepairSolidCommand(Mesh* mesh, std::int32_t defect_class, const SolidInspectionOptions& options)
        : mesh(mesh), defect_class(defect_class), options(options) {}
    std::string label() const override;
    void redo() override;
    void undo() override;
    bool is_noop() const override { return fixed == 0; }

    Mesh* mesh;
    std::int32_t defect_class;
    SolidInspectionOptions options;
    std::vector<std::uint32_t> ids;
    std::uint64_t fixed = 0;
    bool executed = false;
    std::unique_ptr<EraseFacesCommand> erase_faces;
    std::unique_ptr<ReverseFaceSubsetCommand> reverse;
    std::vector<std::unique_ptr<EraseEdgeCommand>> erase_edges;
};

}  // namespace zelkor
