// Dimension builders: automatic dimensioning of faces along one direction on rows that do
// not overlap, chains of dimensions between the faces a ray crosses, and re-anchoring of
// associative dimensions to the geometry they are fastened to. The builders read the mesh
// and return records; recording them goes through the command history in one undo group.
// Cost: auto dimensioning is linear in the listed faces' corners plus first-fit packing
// (spans x rows); chains cost one ray query; re-anchoring is linear in the dimensions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vec.h"
#include "core/mesh/dimension.h"

namespace zelkor {

class Mesh;
class CommandHistory;

struct DimensionGenerator {
    Vec3 measure_dir{1.0f, 0.0f, 0.0f};
    Vec3 view_dir{0.0f, 0.0f, -1.0f};
    float offset = 1.0f;
    float pitch = 0.6f;
    float row_gap = 0.1f;
    float min_extent = 0.01f;
    float extension_gap = 0.05f;
    float extension_overshoot = 0.15f;
    std::uint8_t end_mark = 0;
    bool overall = true;
};

struct AutoDimensionResult {
    std::vector<Dimension> dimensions;
    int rows = 0;
    std::string error;  // empty on success
};

// One face's extent along the measuring direction.
struct DimensionInterval {
    float min = 0.0f;
    float max = 0.0f;
    std::uint32_t min_vertex = 0;
    std::uint32_t max_vertex = 0;
    Vec3 min_point;
    Vec3 max_point;
};

struct DimensionChainOptions {
    Vec3 view_dir{0.0f, 0.0f, -1.0f};
    float offset = 1.0f;
    float extension_gap = 0.05f;
    float extension_overshoot = 0.15f;
    std::uint8_t end_mark = 0;
    float min_gap = 0.005f;
    bool overall = true;
    float overall_offset = 0.6f;
};

// Measures how far each listed face extends along the direction and lays the dimensions out
// on rows stacked away from the selection, with the overall span on one more row. Refuses
// with "empty selection" or "no face in the selection has extent along measure_dir".
AutoDimensionResult generate_auto_dimensions(const Mesh& mesh,
                                             const std::vector<std::uint32_t>& faces,
                                             const DimensionGenerator& options);

// How many dimensions generate_auto_dimensions would return for the same input, and its
// refusal text when none, without making them: linear in the listed faces' corners.
struct AutoDimensionCount {
    std::size_t dimensions = 0;
    std::string error;
};
AutoDimensionCount count_auto_dimensions(const Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                         const DimensionGenerator& options);

// An `Along` dimension from a to b with free anchors, measured and labelled automatically.
Dimension make_along_dimension(Vec3 a, Vec3 b, Vec3 direction, float offset, float extension_gap,
                               float extension_overshoot, std::uint8_t end_mark);

// One row index per (min, max) span, first fit in (min, max) order; a span whose max lies
// below its min, or with a value that is not finite, gets -1.
std::vector<int> pack_intervals_into_rows(const std::vector<std::pair<float, float>>& spans,
                                          float row_gap);

// The chain of dimensions between consecutive crossing points ordered along the ray, plus
// the overall one.
std::vector<Dimension> chain_dimensions(const std::vector<Vec3>& points, Vec3 direction,
                                        const DimensionChainOptions& options);

// Casts the ray, builds the chain and records it in the undo group "Chain Dimensions";
// returns the number of dimensions recorded (0: nothing recorded).
std::uint64_t chain_dimensions_along_ray(Mesh& mesh, CommandHistory& history, Vec3 origin,
                                         Vec3 direction, float length,
                                         const DimensionChainOptions& options);

// Records each dimension as an add-dimension command, all in one undo group with the label
// (the console and the interactive program record auto dimensions under "Auto Dimension");
// returns how many were recorded. An empty list opens no group.
std::uint64_t record_dimensions(Mesh& mesh, CommandHistory& history,
                                const std::vector<Dimension>& dimensions,
                                const std::string& group_label);

// Re-derives one dimension from the geometry its anchors name; an anchor whose element is
// gone is cut loose (free, keeping its last point). True when anything changed.
bool reanchor_dimension(const Mesh& mesh, Dimension& dimension);
// A dimension is dangling when an anchor of it no longer resolves, and stale
// (not dangling) when an anchor's resolved position lies more than 0.0001 from
// its stored point. Two free anchors are neither.
bool dimension_is_dangling(const Mesh& mesh, const Dimension& dimension);
bool dimension_is_stale(const Mesh& mesh, const Dimension& dimension);

// Every dimension of the mesh in order; returns how many changed. Not undoable.
std::uint64_t reanchor_dimensions(Mesh& mesh);

}  // namespace zelkor
