// Make planar: each listed face's ring is projected onto its own least-squares plane (fitted
// to the positions before the call), a vertex shared by k listed faces landing on the mean of
// its k targets, so the order of the list does not matter. Linear in the listed rings.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace zelkor {

class Mesh;

struct FittedPlane {
    Vec3 point{0.0f, 0.0f, 0.0f};   // the centroid
    Vec3 normal{0.0f, 0.0f, 0.0f};  // unit
    bool ok = false;
};

struct MakePlanarResult {
    bool ok = false;               // at least one face was projected
    std::uint64_t considered = 0;  // distinct alive listed faces
    std::uint64_t projected = 0;
    std::uint64_t degenerate = 0;  // fewer than three corners, or no plane to fit
    std::uint64_t moved = 0;       // vertices written
    std::uint64_t shared = 0;      // vertices claimed by more than one projected face
    float deviation_before = 0.0f;
    float deviation_after = 0.0f;
};

MakePlanarResult make_planar(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             float move_threshold);
// Centroid and the eigenvector of the covariance's smallest eigenvalue; fails for fewer than
// three points, coincident or collinear points.
FittedPlane fit_plane_least_squares(const Vec3* points, std::size_t count);
// Cyclic Jacobi rotations in doubles (at most 32 sweeps); the matrix is overwritten, the
// eigenvalues are its diagonal and the eigenvectors the columns of vectors.
void jacobi_eigen_3x3(double matrix[3][3], double eigenvalues[3], double vectors[3][3]);
// Largest distance of the face's corners from the plane; 0 for a bad face or plane.
float face_plane_deviation(const Mesh& mesh, std::uint32_t face, const FittedPlane& plane);

}  // namespace zelkor
