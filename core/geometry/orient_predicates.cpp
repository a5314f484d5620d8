// Filtered orientation signs. The filter computes the determinant in doubles and accepts its
// sign when its magnitude exceeds the rounding bound of that evaluation (the bound grows with
// the sum of the magnitudes of the products, the "permanent"). Otherwise the determinant is
// evaluated again as a sum of non-overlapping doubles (an expansion): differences, products
// and sums are carried without rounding, so the sign of its largest component is exact.
#include "core/geometry/orient_predicates.h"

#include <cmath>
#include <cstddef>

namespace zelkor {
namespace {

constexpr double kEps = 1.1102230246251565e-16;  // 2^-53
constexpr double kSplitter = 134217729.0;        // 2^27 + 1
constexpr double kOrient2dBound = (3.0 + 16.0 * kEps) * kEps;
constexpr double kOrient3dBound = (7.0 + 56.0 * kEps) * kEps;

// An expansion of at most N non-overlapping components, smallest magnitude first, zeros
// left out. The largest magnitude is the last component, so its sign is the sum's sign.
template <std::size_t N>
struct Expansion {
    double c[N];
    std::size_t n = 0;
    int sign() const { return n == 0 ? 0 : (c[n - 1] > 0.0 ? 1 : -1); }
};

inline void two_sum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void two_diff(double a, double b, double& x, double& y) {
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

inline void split(double a, double& hi, double& lo) {
    const double c = kSplitter * a;
    const double big = c - a;
    hi = c - big;
    lo = a - hi;
}

inline void two_product(double a, double b, double& x, double& y) {
    x = a * b;
    double ahi, alo, bhi, blo;
    split(a, ahi, alo);
    split(b, bhi, blo);
    const double err1 = x - ahi * bhi;
    const double err2 = err1 - alo * bhi;
    const double err3 = err2 - ahi * blo;
    y = alo * blo - err3;
}

// h = e + f (both expansions), zeros eliminated.
// The length of a sum is at most the two lengths together; callers size h for the lengths
// their operands can reach.
template <std::size_t M, std::size_t A, std::size_t B>
void sum(const Expansion<A>& e, const Expansion<B>& f, Expansion<M>& h) {
    // Grow e by each component of f in turn.
    double tmp[A + B];
    std::size_t len = e.n;
    for (std::size_t i = 0; i < e.n; ++i) tmp[i] = e.c[i];
    for (std::size_t j = 0; j < f.n; ++j) {
        double q = f.c[j];
        std::size_t out = 0;
        for (std::size_t i = 0; i < len; ++i) {
            double s, err;
            two_sum(q, tmp[i], s, err);
            if (err != 0.0) tmp[out++] = err;
            q = s;
        }
        if (q != 0.0) tmp[out++] = q;
        len = out;
    }
    // Never shorter in practice; were it, the smallest components go (the sign stays).
    const std::size_t skip = len > M ? len - M : 0;
    h.n = len - skip;
    for (std::size_t i = 0; i < h.n; ++i) h.c[i] = tmp[i + skip];
}

// h = e * b, zeros eliminated.
template <std::size_t M, std::size_t A>
void scale(const Expansion<A>& e, double b, Expansion<M>& h) {
    static_assert(M >= 2 * A);
    h.n = 0;
    if (e.n == 0 || b == 0.0) return;
    double q, hh;
    two_product(e.c[0], b, q, hh);
    if (hh != 0.0) h.c[h.n++] = hh;
    for (std::size_t i = 1; i < e.n; ++i) {
        double p1, p0, sum1, sum0;
        two_product(e.c[i], b, p1, p0);
        two_sum(q, p0, sum1, sum0);
        if (sum0 != 0.0) h.c[h.n++] = sum0;
        two_sum(p1, sum1, q, hh);
        if (hh != 0.0) h.c[h.n++] = hh;
    }
    if (q != 0.0) h.c[h.n++] = q;
}

// h = e * f.
template <std::size_t M, std::size_t A, std::size_t B>
void product(const Expansion<A>& e, const Expansion<B>& f, Expansion<M>& h) {
    static_assert(M >= 2 * A * B);
    h.n = 0;
    for (std::size_t j = 0; j < f.n; ++j) {
        Expansion<2 * A> part;
        scale(e, f.c[j], part);
        Expansion<M> next;
        sum(h, part, next);
        h = next;
    }
}

template <std::size_t N>
Expansion<N> negated(Expansion<N> e) {
    for (std::size_t i = 0; i < e.n; ++i) e.c[i] = -e.c[i];
    return e;
}

Expansion<2> difference(double a, double b) {
    Expansion<2> e;
    double x, y;
    two_diff(a, b, x, y);
    if (y != 0.0) e.c[e.n++] = y;
    if (x != 0.0) e.c[e.n++] = x;
    return e;
}

}  // namespace

int orient2d_exact(double ax, double ay, double bx, double by, double cx, double cy) {
    const Expansion<2> acx = difference(ax, cx), acy = difference(ay, cy);
    const Expansion<2> bcx = difference(bx, cx), bcy = difference(by, cy);
    Expansion<8> left, right;
    product(acx, bcy, left);
    product(acy, bcx, right);
    Expansion<16> det;
    sum(left, negated(right), det);
    return det.sign();
}

int orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = kOrient2dBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return orient2d_exact(ax, ay, bx, by, cx, cy);
}

int orient3d_exact(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d) {
    const Expansion<2> adx = difference(a.x, d.x), ady = difference(a.y, d.y),
                       adz = difference(a.z, d.z);
    const Expansion<2> bdx = difference(b.x, d.x), bdy = difference(b.y, d.y),
                       bdz = difference(b.z, d.z);
    const Expansion<2> cdx = difference(c.x, d.x), cdy = difference(c.y, d.y),
                       cdz = difference(c.z, d.z);
    // One 2x2 minor times the third coordinate difference.
    auto term = [](const Expansion<2>& p, const Expansion<2>& q, const Expansion<2>& r,
                   const Expansion<2>& s, const Expansion<2>& t, Expansion<64>& out) {
        Expansion<8> pq, rs;
        product(p, q, pq);
        product(r, s, rs);
        Expansion<16> minor;
        sum(pq, negated(rs), minor);
        product(minor, t, out);
    };
    Expansion<64> ta, tb, tc;
    term(bdy, cdz, bdz, cdy, adx, ta);
    term(cdy, adz, cdz, ady, bdx, tb);
    term(ady, bdz, adz, bdy, cdx, tc);
    Expansion<128> ab;
    sum(ta, tb, ab);
    Expansion<192> det;
    sum(ab, tc, det);
    // The determinant above is positive when d lies below the plane seen with a, b, c
    // counter-clockwise, that is opposite to (b - a) x (c - a).
    return -det.sign();
}

int orient3d(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d) {
    const double adx = a.x - d.x, ady = a.y - d.y, adz = a.z - d.z;
    const double bdx = b.x - d.x, bdy = b.y - d.y, bdz = b.z - d.z;
    const double cdx = c.x - d.x, cdy = c.y - d.y, cdz = c.z - d.z;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double det = adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * std::fabs(adz) +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * std::fabs(bdz) +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * std::fabs(cdz);
    const double bound = kOrient3dBound * permanent;
    if (det > bound) return -1;
    if (-det > bound) return 1;
    return orient3d_exact(a, b, c, d);
}

}  // namespace zelkor
