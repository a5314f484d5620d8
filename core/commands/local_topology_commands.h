// Undoable wrappers of the local topology operators: collapse, dissolve and turn an edge,
// split an edge (opening or welded) and split or unweld a vertex. Dissolve and turn save the
// few records they rewrite and recompute on every redo; the edge split keeps its appended
// range; collapse and the welded split journal the blocks they write (the cost of the few
// elements they touch); the vertex splits keep whole before and after copies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/undo_state.h"
#include "core/edit/local_topology.h"
#include "core/edit/vertex_split.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Copies of the listed records (ids outside their arrays skipped).
void snapshot_half_edges_and_faces(const Mesh& mesh, const std::vector<std::uint32_t>& half_edges,
                                   std::vector<HalfEdge>& half_edge_records,
                                   const std::vector<std::uint32_t>& faces,
                                   std::vector<Face>& face_records);

class CollapseEdgeCommand : public Command {
  public:
    CollapseEdgeCommand(Mesh* mesh, std::uint32_t edge, std::int32_t target);
    std::string label() const override { return "Collapse Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return result.kind != CollapseFailure::kOk; }

    Mesh* mesh;
    std::uint32_t edge;
    std::int32_t target;
    CollapseResult result;
    // The blocks the collapse wrote, before and after (a refusal leaves it empty and the
    // command tries again on its next redo).
    MeshEditJournal journal;
    bool executed = false;
};

class DissolveEdgeCommand : public Command {
  public:
    DissolveEdgeCommand(Mesh* mesh, std::uint32_t edge, float tolerance);
    std::string label() const override { return "Dissolve Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return result.kind != DissolveFailure::kOk; }

    Mesh* mesh;
    std::uint32_t edge;
    float tolerance;
    DissolveResult result;
    std::vector<std::uint32_t> half_edge_ids;
    std::vector<HalfEdge> half_edge_records;
    std::vector<std::uint32_t> face_ids;
    std::vector<Face> face_records;
    std::uint32_t edge_id = kNoId;
    Edge edge_record;
};

class TurnEdgeCommand : public Command {
  public:
    TurnEdgeCommand(Mesh* mesh, std::uint32_t edge, float tolerance);
    std::string label() const override { return "Turn Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return result.kind != TurnEdgeFailure::kOk; }

    Mesh* mesh;
    std::uint32_t edge;
    float tolerance;
    TurnEdgeResult result;
    std::vector<std::uint32_t> half_edge_ids;
    std::vector<HalfEdge> half_edge_records;
    std::vector<std::uint32_t> face_ids;
    std::vector<Face> face_records;
};

// Inserts a vertex at parameter t and opens the faces on the edge around it.
class SplitEdgeCommand : public Command {
  public:
    SplitEdgeCommand(Mesh* mesh, std::uint32_t edge, float t) : mesh(mesh), edge(edge), t(t) {}
    std::string label() const override { return "Split Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !executed; }

    Mesh* mesh;
    std::uint32_t edge;
    float t;
    bool executed = false;
    bool applied = false;
    std::int32_t new_vertex = -1;
    std::vector<std::uint32_t> replaced_faces;
    std::vector<std::uint32_t> new_faces;
    AppendLog log;
};

class SplitEdgeWeldedCommand : public Command {
  public:
    SplitEdgeWeldedCommand(Mesh* mesh, std::uint32_t edge, float t)
        : mesh(mesh), edge(edge), t(t) {}
    std::string label() const override { return "Split Edge"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.ok; }

    Mesh* mesh;
    std::uint32_t edge;
    float t;
    SplitEdgeWeldedResult result;
    // As for the collapse: the blocks the split wrote.
    MeshEditJournal journal;
    bool executed = false;
};

// An empty face group unwelds the vertex (a private copy per face after the first).
class SplitVertexCommand : public Command {
  public:
    SplitVertexCommand(Mesh* mesh, std::uint32_t vertex, std::vector<std::uint32_t>&& faces)
        : mesh(mesh), vertex(vertex), faces(std::move(faces)) {}
    std::string label() const override {
        return faces.empty() ? "Unweld Vertex" : "Split Vertex";
    }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !result.ok; }

    Mesh* mesh;
    std::uint32_t vertex;
    std::vector<std::uint32_t> faces;
    SplitVertexResult result;
    CopyAndKeepState state;
};

}  // namespace zelkor
