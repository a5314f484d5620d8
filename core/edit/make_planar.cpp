// Make planar: least-squares plane fits by a 3x3 Jacobi eigen solve in doubles, and the
// order-independent projection of the listed faces onto their planes.
#include "core/edit/make_planar.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh.h"

namespace zelkor {

// Each rotation replaces a by JᵀaJ and v by vJ, so a drifts towards a diagonal matrix while v's
// columns gather the matching eigenvectors. The input must be symmetric, since only the upper
// off-diagonal entries are tested. The eigenvalues come out unsorted, so the caller has to rank
// them.
void jacobi_eigen_3x3(double a[3][3], double eigenvalues[3], double v[3][3]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
    }
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 32; ++sweep) {
        // The limit is absolute, not scaled to the matrix; one that is already diagonal leaves
        // here with v still the identity.
        if (std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]) < 1e-18) break;
        for (const auto& pq : kPairs) {
            const int p = pq[0];
            const int q = pq[1];
            // Skipping a vanished entry also keeps the division by a[p][q] below away from zero.
            if (std::fabs(a[p][q]) < 1e-20) continue;
            const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
            const double sign = theta < 0.0 ? -1.0 : 1.0;
            // This is the smaller root of t² + 2·theta·t - 1 = 0, so the turn never exceeds 45
            // degrees. With both diagonal entries 2 and a[p][q] = 1, theta is 0, t is 1, c and s
            // are about 0.707, and the diagonal becomes 1 and 3. Sign must be 1 at theta = 0, or
            // no rotation would happen.
            const double t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            double j[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            j[p][p] = c;
            j[q][q] = c;
            j[p][q] = s;
            j[q][p] = -s;
            double aj[3][3], next[3][3], vj[3][3];
            // The products go to temporaries because each new entry needs the whole old row.
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    aj[r][k] = a[r][0] * j[0][k] + a[r][1] * j[1][k] + a[r][2] * j[2][k];
                    vj[r][k] = v[r][0] * j[0][k] + v[r][1] * j[1][k] + v[r][2] * j[2][k];
                }
            }
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    next[r][k] = j[0][r] * aj[0][k] + j[1][r] * aj[1][k] + j[2][r] * aj[2][k];
                }
            }
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    a[r][k] = next[r][k];
                    v[r][k] = vj[r][k];
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) eigenvalues[i] = a[i][i];
}

FittedPlane fit_plane_least_squares(const Vec3* points, std::size_t count) {
    FittedPlane plane;
    if (points == nullptr || count < 3) return plane;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        sx += points[i].x;
        sy += points[i].y;
        sz += points[i].z;
    }
    const float inv = 1.0f / static_cast<float>(count);
    const Vec3 c{sx * inv, sy * inv, sz * inv};
    double m[3][3] = {};
    for (std::size_t i = 0; i < count; ++i) {
        // Centring before the products keeps a face far from the origin from swamping its own
        // shape.
        const Vec3 d = points[i] - c;
        const double x = d.x, y = d.y, z = d.z;
        m[0][0] += x * x;
        m[1][1] += y * y;
        m[2][2] += z * z;
        m[0][1] += x * y;
        m[0][2] += x * z;
        m[1][2] += y * z;
    }
    // The sums are not divided by count: that scales the eigenvalues but leaves the eigenvectors
    // and the ratio test below unchanged.
    m[1][0] = m[0][1];
    m[2][0] = m[0][2];
    m[2][1] = m[1][2];
    double e[3];
    double vectors[3][3];
    jacobi_eigen_3x3(m, e, vectors);
    int largest = e[0] >= e[1] ? 0 : 1;
    if (e[2] > e[largest]) largest = 2;
    int smallest = e[0] <= e[1] ? 0 : 1;
    if (e[smallest] > e[2]) smallest = 2;
    // The three indices add up to 3, so the remaining one is found by subtraction. When all
    // eigenvalues are equal, largest and smallest are both 0 and the subtraction would give 3,
    // outside the array.
    const int middle = largest == smallest ? smallest : 3 - largest - smallest;
    // Coincident points have no spread at all. The negated comparisons here and below also reject
    // NaN.
    if (!(e[largest] > 1e-20)) return plane;
    // Collinear points spread along one axis only: x = 0, 1, 2 gives eigenvalues 2, 0, 0, and 0 is
    // not above 2e-9.
    if (!(e[middle] > 1e-9 * e[largest])) return plane;
    const Vec3 n{static_cast<float>(vectors[0][smallest]), static_cast<float>(vectors[1][smallest]),
                 static_cast<float>(vectors[2][smallest])};
    if (!(length_squared(n) >= 1e-12f)) return plane;
    plane.point = c;
    plane.normal = normalize(n);
    plane.ok = true;
    return plane;
}

float face_plane_deviation(const Mesh& mesh, std::uint32_t face, const FittedPlane& plane) {
    // A failed fit keeps its zero normal, which the length test catches.
    if (!mesh.face_alive(face) || !(length_squared(plane.normal) > 0.5f)) return 0.0f;
    float worst = 0.0f;
    const auto& verts = mesh.vertices();
    for (const std::uint32_t v : mesh.face_vertices(face)) {
        if (v >= verts.size()) continue;
        worst = std::max(worst, std::fabs(dot(plane.normal, verts[v].position() - plane.point)));
    }
    return worst;
}

MakePlanarResult make_planar(Mesh& mesh, const std::vector<std::uint32_t>& faces,
                             float move_threshold) {
    MakePlanarResult r;
    std::vector<std::uint32_t> list;
    for (const std::uint32_t f : faces) {
        if (mesh.face_alive(f)) list.push_back(f);
    }
    // Sorting fixes the order of the float sums whatever the caller's order, and dropping repeats
    // stops a face from counting twice in its vertices' means.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    r.considered = list.size();
    if (list.empty()) return r;

    auto& verts = mesh.vertices();
    const std::uint64_t nv = verts.size();
    // Running sums of the targets per vertex; touched lists the vertices in first-seen order.
    std::vector<Vec3> sums(nv, Vec3{0, 0, 0});
    std::vector<std::uint32_t> counts(nv, 0);
    std::vector<std::uint32_t> touched;
    std::vector<std::pair<std::uint32_t, FittedPlane>> done;
    std::vector<std::uint32_t> ring;
    std::vector<Vec3> points;
    for (const std::uint32_t f : list) {
        mesh.face_vertices_into(f, ring);
        points.clear();
        for (const std::uint32_t v : ring) {
            if (v < nv) points.push_back(verts[v].position());
        }
        // One id out of range rejects the whole face, which is what lets the loop over ring below
        // index verts, sums and counts unchecked.
        if (ring.size() < 3 || points.size() != ring.size()) {
            ++r.degenerate;
            continue;
        }
        FittedPlane plane = fit_plane_least_squares(points.data(), points.size());
        if (!plane.ok) {
            ++r.degenerate;
            continue;
        }
        // An eigenvector's sign is arbitrary, so the normal is turned to the side of the face's
        // stored one.
        if (dot(plane.normal, mesh.faces()[f].normal) < 0.0f) {
            plane.normal = normalize(Vec3{0, 0, 0} - plane.normal);
        }
        r.deviation_before = std::max(r.deviation_before, face_plane_deviation(mesh, f, plane));
        // Targets are only summed here; writing a position now would change the fit of later faces
        // that share the vertex.
        for (const std::uint32_t v : ring) {
            const Vec3 p = verts[v].position();
            const Vec3 target = p - plane.normal * dot(plane.normal, p - plane.point);
            if (counts[v] == 0) touched.push_back(v);
            sums[v] = sums[v] + target;
            ++counts[v];
        }
        done.emplace_back(f, plane);
        ++r.projected;
    }
    if (r.projected == 0) return r;

    mesh.touch(kDirtyVertices);
    for (const std::uint32_t v : touched) {
        const std::uint32_t e = counts[v];
        if (e > 1) ++r.shared;
        const Vec3 target = sums[v] * (1.0f / static_cast<float>(e));
        // The comparison is strict, so with a threshold of 0 a vertex already on its target is not
        // written.
        if (!(distance(verts[v].position(), target) > move_threshold)) continue;
        verts.write(v).set_position(target);
        ++r.moved;
    }
    // Deviation is measured against the plane fitted before the move, so it need not reach zero: a
    // vertex with targets at z = 0 and z = 0.2 lands at 0.1, off both planes.
    for (const auto& [f, plane] : done) {
        mesh.update_face_normal(f);
        r.deviation_after = std::max(r.deviation_after, face_plane_deviation(mesh, f, plane));
    }
    r.ok = true;
    return r;
}

}  // namespace zelkor
