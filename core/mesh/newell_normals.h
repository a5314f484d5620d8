// The Newell normal of a ring, in two steps: the sums over its sides in double precision,
// then the unit vector as floats. Every face normal of the mesh is worked out by these, so
// that the bulk builders, which turn the sums of two rings into unit vectors at once (in the
// two lanes of an SSE2 register: the square root and the divisions are most of a normal's
// cost, and a lane rounds as the scalar instruction does), give the same bits.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mesh/records.h"

namespace zelkor {

struct NewellSum {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The sums over the N sides of the ring IDS (every id below the count of VS).
inline NewellSum newell_sum(const Vertex* vs, const std::uint32_t* ids, std::size_t n) {
    NewellSum s;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = vs[ids[i]];
        const Vertex& b = vs[ids[i + 1 == n ? 0 : i + 1]];
        const double xi = a.x, yi = a.y, zi = a.z;
        const double xj = b.x, yj = b.y, zj = b.z;
        s.x += (yi - yj) * (zi + zj);
        s.y += (zi - zj) * (xi + xj);
        s.z += (xi - xj) * (yi + yj);
    }
    return s;
}

// The unit vector of S; zero when S has no length.
inline Vec3 unit_newell(const NewellSum& s) {
    const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (!(len > 0.0)) return {};
    return {static_cast<float>(s.x / len), static_cast<float>(s.y / len),
            static_cast<float>(s.z / len)};
}

// unit_newell of A and of B.
inline void unit_newell_pair(const NewellSum& a, const NewellSum& b, Vec3& unit_a, Vec3& unit_b) {
#if defined(__SSE2__)
    const __m128d x = _mm_set_pd(b.x, a.x);
    const __m128d y = _mm_set_pd(b.y, a.y);
    const __m128d z = _mm_set_pd(b.z, a.z);
    const __m128d len =
        _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
    double lens[2], ux[2], uy[2], uz[2];
    _mm_storeu_pd(lens, len);
    _mm_storeu_pd(ux, _mm_div_pd(x, len));
    _mm_storeu_pd(uy, _mm_div_pd(y, len));
    _mm_storeu_pd(uz, _mm_div_pd(z, len));
    const auto unit = [&](int k) -> Vec3 {
        if (!(lens[k] > 0.0)) return {};
        return {static_cast<float>(ux[k]), static_cast<float>(uy[k]), static_cast<float>(uz[k])};
    };
    unit_a = unit(0);
    unit_b = unit(1);
#else
    unit_a = unit_newell(a);
    unit_b = unit_newell(b);
#endif
}

}  // namespace zelkor
