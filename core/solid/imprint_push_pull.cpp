// Stand-in of the imprint push-pull: refuses without touching the mesh.
#include "core/solid/imprint_push_pull.h"

#include <cmath>

namespace zelkor {

namespace {

ImprintResult refuse(float distance, const char* otherwise) {
    ImprintResult r;
    r.message = !(std::fabs(distance) > 1e-5f) ? "zero distance" : otherwise;
    return r;
}

}  // namespace

ImprintResult imprint_push_pull_face(Mesh&, std::uint32_t, float distance) {
    return refuse(distance, "the shape is not drawn on a closed solid");
}

ImprintResult imprint_push_pull_faces(Mesh&, const std::vector<std::uint32_t>&, float distance) {
    return refuse(distance, "not a patch of a closed solid pushed through its whole thickness");
}

}  // namespace zelkor
