// Pasting copied faces into a mesh, every point moved by an offset and welded to an alive
// vertex (existing, or made by the same paste) within 1e-5. The existing vertices are keyed
// into cells of 1/1024 and sorted once (VertexWeldIndex, parallel from 32,768 vertices); the
// points are looked up in parallel chunks of 4,096 from 8,192 points, with results that do
// not depend on the thread count; new vertices go into an open-addressing hash
// (NewVertexHash). Everything is reserved up front and the faces are built in one bulk call.
// Cost: O((v + n) log v) for v vertices and n points, plus the rings; O(n log v) when the mesh
// keeps a spatial index and n is small beside v (each point is then one box query of it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/commands/command.h"
#include "core/commands/face_clipboard.h"

namespace zelkor {

// The cell key of a position: each coordinate times 1024 (double precision), rounded down to
// a 64-bit cell number (saturated at the ends of the range, 0 for not a number), mixed.
std::uint64_t cell_key(Vec3 p);

class VertexWeldIndex {
  public:
    struct Record {
        std::uint64_t key = 0;
        std::uint32_t id = 0;
    };
    // Keys every alive vertex of the mesh and sorts by (key, id).
    void build(const Mesh& mesh);
    // The smallest alive vertex id within 1e-5 of the point, or -1.
    std::int32_t find(Vec3 p) const;

    const Mesh* mesh = nullptr;
    std::vector<Record> records;
};

class NewVertexHash {
  public:
    struct Slot {
        std::uint64_t key = 0;
        std::int32_t head = -1;
    };
    NewVertexHash(const Mesh& mesh, std::uint64_t points);
    // Files the vertex (ids inserted in ascending order) under its position's key.
    void insert(std::uint32_t id);
    // The smallest filed alive vertex id within 1e-5 of the point, or -1.
    std::int32_t find(Vec3 p) const;

    const Mesh* mesh;
    std::vector<Slot> slots;
    std::vector<std::int32_t> next;
    std::uint32_t base = 0;
    std::uint64_t used = 0;

  private:
    std::uint64_t first_slot(std::uint64_t key) const;
};

class PasteFacesCommand : public Command {
  public:
    PasteFacesCommand(Mesh* mesh, std::shared_ptr<const FaceClipboard> clipboard, Vec3 offset);

    std::string label() const override { return "Paste"; }
    void redo() override;
    void undo() override;
    bool is_noop() const override { return !applied; }

    Mesh* mesh;
    std::shared_ptr<const FaceClipboard> clipboard;
    Vec3 offset;
    std::vector<std::uint32_t> new_faces;
    AppendedRanges ranges;
    bool applied = false;

  private:
    void paste();
};

}  // namespace zelkor
