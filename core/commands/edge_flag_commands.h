// Soft and visible flags of edges: one edge's flag with its old value, and the whole-mesh
// soften, harden and join commands that save every edge's soft flag as one bit before their
// first run. Costs: constant for one edge, one pass over the edges for the others.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Edge i's soft flag as bit i, dead edges included.
struct SoftFlagSnapshot {
    std::vector<bool> bits;

    void take(const Mesh& mesh);
    // Writes the saved flags back to the edges below both counts.
    void restore(Mesh& mesh) const;
    // True when the mesh has as many edges as were saved and each has its saved flag.
    bool matches(const Mesh& mesh) const;
};

// One edge's soft or visible flag, with its old value read at the first run; a flag that
// already has the value changes nothing and leaves the command a no-op.
class SingleEdgeFlagCommand : public Command {
  public:
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::uint32_t edge;
    bool value;
    bool old_value;
    bool applied = false;

  protected:
    SingleEdgeFlagCommand(Mesh* mesh, std::uint32_t edge, bool value, bool soft_flag)
        : mesh(mesh), edge(edge), value(value), old_value(!soft_flag), soft_flag_(soft_flag) {}

  private:
    bool read_flag() const;
    void write_flag(bool on);
    bool soft_flag_;
};

class SetEdgeSoftCommand : public SingleEdgeFlagCommand {
  public:
    SetEdgeSoftCommand(Mesh* mesh, std::uint32_t edge, bool value)
        : SingleEdgeFlagCommand(mesh, edge, value, true) {}
    // The same label whichever way the flag goes.
    std::string label() const override { return "Soften Edge"; }
};

class SetEdgeVisibleCommand : public SingleEdgeFlagCommand {
  public:
    SetEdgeVisibleCommand(Mesh* mesh, std::uint32_t edge, bool value)
        : SingleEdgeFlagCommand(mesh, edge, value, false) {}
    std::string label() const override { return "Hide Edge"; }
};

// Softens the edges whose faces meet within the angle; with an edge list only those edges
// may change and the count covers only them.
class SoftenEdgesCommand : public Command {
  public:
    SoftenEdgesCommand(Mesh* mesh, float angle) : mesh(mesh), angle(angle) {}
    SoftenEdgesCommand(Mesh* mesh, float angle, std::vector<std::uint32_t>&& edges)
        : mesh(mesh), angle(angle), edges(std::move(edges)) {}
    std::string label() const override { return "Soften Edges"; }
    void redo() override;
    void undo() override;
    // A first run that left every soft flag as it was changed nothing.
    bool is_noop() const override { return !changed; }

    Mesh* mesh;
    float angle;
    std::vector<std::uint32_t> edges;
    SoftFlagSnapshot snapshot;
    std::uint32_t count = 0;
    bool applied = false;
    bool changed = false;
};

class HardenEdgesCommand : public Command {
  public:
    explicit HardenEdgesCommand(Mesh* mesh) : mesh(mesh) {}
    std::string label() const override { return "Harden Edges"; }
    void redo() override;
    void undo() override;
    // A first run that left every soft flag as it was changed nothing.
    bool is_noop() const override { return !changed; }

    Mesh* mesh;
    SoftFlagSnapshot snapshot;
    std::uint32_t count = 0;
    bool applied = false;
    bool changed = false;
};

// Softens the edges between coplanar neighbours (eps is a cosine); an empty face list means
// the whole mesh.
class JoinFacesCommand : public Command {
  public:
    JoinFacesCommand(Mesh* mesh, float eps) : mesh(mesh), eps(eps) {}
    JoinFacesCommand(Mesh* mesh, std::vector<std::uint32_t>&& faces, float eps)
        : mesh(mesh), faces(std::move(faces)), eps(eps) {}
    std::string label() const override { return "Join Faces"; }
    void redo() override;
    void undo() override;
    // A first run that left every soft flag as it was changed nothing.
    bool is_noop() const override { return !changed; }

    Mesh* mesh;
    std::vector<std::uint32_t> faces;
    float eps;
    SoftFlagSnapshot snapshot;
    std::uint32_t count = 0;
    bool applied = false;
    bool changed = false;
};

}  // namespace zelkor
