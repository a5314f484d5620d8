// The Newell normal of a ring, in two steps: the sums over its sides in double precision,
// then the unit vector as floats. Every face normal of the mesh is worked out by these, so
// that the bulk builders, which turn the sums of two rings into unit vectors at once (in the
// two lanes of an SSE2 register: the square root and the divisions are most of a normal's
// cost, and a lane rounds as the scalar instruction does) and sum a triangle's three axes in
// the lanes of one AVX register, give the same bits.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/foundation/machine.h"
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

#if defined(ZELKOR_MACHINE_AVX)
#define ZELKOR_UNIT_NEWELLS_AVX 1

// unit_newell of each of the COUNT sums S into OUT, four at a time in the lanes of AVX
// registers (one square root and three divisions for four normals, which is what the
// divider waits on), the rest two at a time. A lane rounds as the scalar instruction does
// and the operations are those of unit_newell in its order, so the bits are the same. Only
// on a machine where machine_has_avx().
__attribute__((target("avx"))) inline void unit_newells_avx(const NewellSum* s, Vec3* out,
                                                            std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d x = _mm256_setr_pd(s[i].x, s[i + 1].x, s[i + 2].x, s[i + 3].x);
        const __m256d y = _mm256_setr_pd(s[i].y, s[i + 1].y, s[i + 2].y, s[i + 3].y);
        const __m256d z = _mm256_setr_pd(s[i].z, s[i + 1].z, s[i + 2].z, s[i + 3].z);
        const __m256d len = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)),
                          _mm256_mul_pd(z, z)));
        alignas(32) double lens[4];
        alignas(16) float ux[4], uy[4], uz[4];
        _mm256_store_pd(lens, len);
        _mm_store_ps(ux, _mm256_cvtpd_ps(_mm256_div_pd(x, len)));
        _mm_store_ps(uy, _mm256_cvtpd_ps(_mm256_div_pd(y, len)));
        _mm_store_ps(uz, _mm256_cvtpd_ps(_mm256_div_pd(z, len)));
        for (int k = 0; k < 4; ++k) {
            out[i + k] = lens[k] > 0.0 ? Vec3{ux[k], uy[k], uz[k]} : Vec3{};
        }
    }
    for (; i + 1 < count; i += 2) unit_newell_pair(s[i], s[i + 1], out[i], out[i + 1]);
    if (i < count) out[i] = unit_newell(s[i]);
}

// newell_sum of each of COUNT triangles into OUT, their ids packed three a triangle in IDS;
// NewellSum{} for a triangle naming an id not below VCOUNT. The three sums of a side go in
// three lanes of one AVX register: a lane holds (y_i - y_j) (z_i + z_j) for x, and so on,
// each operation rounding as the scalar one does and the sides added in the same order from
// zero, so the bits are those of newell_sum. Only on a machine where machine_has_avx().
__attribute__((target("avx"))) inline void triangle_newell_sums_avx(const Vertex* vs,
                                                                    std::uint64_t vcount,
                                                                    const std::uint32_t* ids,
                                                                    std::size_t count,
                                                                    NewellSum* out) {
    static_assert(sizeof(Vertex) == 16 && offsetof(Vertex, x) == 0 && offsetof(Vertex, y) == 4 &&
                  offsetof(Vertex, z) == 8);
    // The record's fourth word (its flags) is cleared before it meets any arithmetic.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint32_t* r = ids + 3 * t;
        if (!(r[0] < vcount && r[1] < vcount && r[2] < vcount)) {
            out[t] = NewellSum{};
            continue;
        }
        // Per corner: (y, z, x) and (z, x, y) as doubles, a fourth lane of zero.
        __m256d a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            const __m128 v = _mm_and_ps(_mm_loadu_ps(&vs[r[k]].x), xyz);
            a[k] = _mm256_cvtps_pd(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)));
            b[k] = _mm256_cvtps_pd(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)));
        }
        __m256d sum = _mm256_setzero_pd();
        for (int k = 0; k < 3; ++k) {
            const int j = k == 2 ? 0 : k + 1;
            sum = _mm256_add_pd(
                sum, _mm256_mul_pd(_mm256_sub_pd(a[k], a[j]), _mm256_add_pd(b[k], b[j])));
        }
        const __m128d xy = _mm256_castpd256_pd128(sum);
        _mm_storeu_pd(&out[t].x, xy);
        _mm_store_sd(&out[t].z, _mm256_extractf128_pd(sum, 1));
    }
}
#endif

}  // namespace zelkor
