// Pushing or pulling a shape drawn on a closed solid into or through it, one face or a patch
// of faces. This is a stand-in that only refuses (a zero distance, else a shape it cannot
// place on a closed solid), so the commands over it run; the solid operations replace it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor {

class Mesh;

struct ImprintResult {
    bool ok = false;
    std::int32_t kind = 0;  // 1 cut through the solid, 2 recess, other: pulled out of the face
    std::int32_t face = -1;
    float thickness = 0.0f;  // the solid's thickness where the shape cut through
    float volume = 0.0f;
    float further = 0.0f;
    std::string message;
};

ImprintResult imprint_push_pull_face(Mesh& mesh, std::uint32_t face, float distance);
ImprintResult imprint_push_pull_faces(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                                      float distance);

}  // namespace zelkor
