// Crop to a plan boundary: everything outside the vertical prism through a boundary ring is
// cut away. A convex boundary cuts once per edge (optionally capping the sections); a concave
// one, on request, is triangulated and the mesh is cropped to each triangle separately and
// merged back, its curves, guides, notes, dimensions and layer visibility carried over.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

struct CropOptions {
    bool cap = false;
    bool decompose_concave = false;
    float weld_tolerance = 1e-4f;
    float epsilon = 1e-6f;
};

struct CropResult {
    bool ok = false;
    const char* message = "";
    bool convex = false;
    std::uint64_t pieces = 0;
    std::uint64_t planes_applied = 0;
    std::uint64_t faces_before = 0;
    std::uint64_t faces_after = 0;
    std::uint64_t split = 0;
    std::uint64_t removed = 0;
    std::uint64_t cap_faces = 0;
    std::uint64_t welded_vertices = 0;
    std::uint64_t linked_pairs = 0;
    std::uint64_t duplicate_faces = 0;
    bool emptied = false;
};

// The most mesh copies the decomposed path may make (one per boundary triangle) times the
// faces of the mesh; beyond it the crop is refused before anything changes.
constexpr std::uint64_t kCropCopyBudget = 50000000;

CropResult crop_to_boundary(Mesh& mesh, const std::vector<Vec2>& boundary,
                            const CropOptions& options);
// Turns all one way (either way passes), judged with a tolerance relative to the extent.
bool boundary_is_convex(const std::vector<Vec2>& ring, float relative_tolerance);

}  // namespace zelkor
