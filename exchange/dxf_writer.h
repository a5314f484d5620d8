// DXF export: the lines of a model as a minimal ASCII DXF drawing, a single ENTITIES section
// of LINE entities on layer "0" (no header, tables or blocks), lines ending in CR LF and
// coordinates in their shortest round-trip form. Every distinct segment is written once: the
// edges of faces, loose edges and the pieces of curves, a segment met again (either way round,
// at the same coordinates) being skipped. Formatting runs in parallel blocks whose output is
// byte for byte that of a serial run; the file goes through the safe writer. Linear in the
// number of segments (one hash lookup each).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Document;
class Mesh;

// Why the mesh cannot be written as DXF, or empty when it can: a usable edge with an end at a
// coordinate that is not a finite number.
inline constexpr const char* kDxfNonFiniteMessage =
    "an edge of the model ends at a coordinate that is not a finite number, which DXF cannot "
    "hold; nothing was written.";
std::string dxf_export_refusal(const Mesh& mesh);

// The distinct segments of a drawing, in the order they were first added.
class DxfSegments {
  public:
    // Adds every usable edge of MESH (alive, half-edge and twin in range, both vertices alive
    // and at finite coordinates), then the pieces of every alive curve, each point placed by
    // WORLD when given. Returns the number of new segments.
    std::uint64_t add_mesh(const Mesh& mesh, const Mat4* world = nullptr);
    // Adds the segments of every mesh DOC shows with a line in it, each at its placement
    // (Document::collect_line_meshes: a group of loose edges alone is taken too); ROOT_MESH,
    // when given, stands for the root's own mesh. Returns the number of new segments.
    std::uint64_t add_shown(const Document& doc, const Mesh* root_mesh = nullptr);
    // Adds one segment unless it has no length, is not finite or is already held.
    bool add(Vec3 a, Vec3 b);
    const std::vector<Vec3>& ends() const { return ends_; }  // a0, b0, a1, b1, ...
    std::uint64_t size() const { return ends_.size() / 2; }
    // True once a segment with an end that is not a finite number was offered: DXF cannot
    // hold it, and leaving it out would lose it without a word.
    bool has_non_finite() const { return non_finite_; }

  private:
    struct Key {
        std::uint32_t bits[6];
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    std::vector<Vec3> ends_;
    std::unordered_set<Key, KeyHash> seen_;
    bool non_finite_ = false;
};

// Writes SEGMENTS as LINE entities to the UTF-8 path, replacing the file. True when the file
// was written in full and holds at least one LINE; false when it could not be written (the old
// file, if any, stays whole), when a segment was not finite (nothing is written) or there is
// no segment (the file then holds only the empty section).
bool export_dxf_segments(const std::string& path, const DxfSegments& segments);

// export_dxf_segments of the segments of MESH (DxfSegments::add_mesh); false with nothing
// written when dxf_export_refusal gives a reason.
bool export_dxf(const std::string& path, const Mesh& mesh);

// export_dxf_segments of the lines DOC shows (DxfSegments::add_shown).
bool export_dxf_document(const std::string& path, const Document& doc,
                         const Mesh* root_mesh = nullptr);

}  // namespace zelkor
