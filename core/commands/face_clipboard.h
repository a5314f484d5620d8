// Copied faces shared between the copy action and the paste command: the
// distinct vertex positions in order of first use, each face as indices into
// them with its material, layer and visibility, and the centroid. Immutable
// once built. Cost: linear in the copied rings.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

struct ClipboardFace {
    std::vector<std::uint32_t> indices;  // the face's vertex loop, into `points`
    std::int32_t material = 0;
    std::int32_t layer = 0;
    std::uint8_t visible = 1;
};

struct FaceClipboard {
    std::vector<Vec3> points;
    std::vector<ClipboardFace> faces;
    Vec3 centroid;
};

// Copies the listed alive faces with three or more vertices; ids that are not
// alive faces are skipped. An empty result (no face copied) has no points and
// a zero centroid.
FaceClipboard build_face_clipboard(const Mesh& mesh, const std::vector<std::uint32_t>& faces);

}  // namespace zelkor
