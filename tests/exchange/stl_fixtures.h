// STL files made in code for the readers' tests: binary and ASCII STL of given triangles,
// fields of loose triangles with shared corners and faults twisted in, and the fingerprint of
// every record array an import leaves.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/mesh/mesh.h"
#include "exchange/import_report.h"
#include "exchange/stl.h"

namespace zelkor {
namespace {

std::uint32_t stl_u32_at(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

float f32_at(const std::string& b, std::size_t at) { return std::bit_cast<float>(stl_u32_at(b, at)); }

void put_u32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_f32(std::string& b, float f) { put_u32(b, std::bit_cast<std::uint32_t>(f)); }

// A binary STL of the given triangles (normals zero, attributes zero).
std::string binary_stl(const std::vector<std::array<Vec3, 3>>& triangles) {
    std::string b(80, 'x');
    put_u32(b, static_cast<std::uint32_t>(triangles.size()));
    for (const auto& t : triangles) {
        for (int i = 0; i < 3; ++i) put_f32(b, 0.0f);
        for (const Vec3& p : t) {
            put_f32(b, p.x);
            put_f32(b, p.y);
            put_f32(b, p.z);
        }
        b += std::string(2, '\0');
    }
    return b;
}

// An ASCII STL of the given triangles, named NAME, each number as TEXT writes it.
template <class Text>
std::string ascii_stl(const std::vector<std::array<Vec3, 3>>& triangles, const char* name,
                      Text&& text) {
    std::string s = std::string("solid ") + name + "\n";
    for (const auto& t : triangles) {
        s += "facet normal 0 0 0\nouter loop\n";
        for (const Vec3& p : t)
            s += "vertex " + text(p.x) + " " + text(p.y) + " " + text(p.z) + "\n";
        s += "endloop\nendfacet\n";
    }
    return s + "endsolid " + name + "\n";
}

// ---------------- pinned records ----------------
// Every record array an import leaves, its drop counts and its refusal, fingerprinted and
// compared with the fingerprints the import gave when they were taken, on one thread and on
// eight: files of loose triangles with shared corners, corners a hair apart, -0 for +0,
// non-finite, far and collapsed corners, a side met twice the same way, of one and of several
// reading chunks, binary and ASCII, truncated or miscounted.
using Triangle = std::array<Vec3, 3>;

// FNV-1a over the bytes of an array of records (records are padded with zeros).
template <class T>
std::uint64_t fingerprint(const StampedArray<T>& a) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(a.data());
    for (std::uint64_t i = 0; i < a.size() * sizeof(T); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

std::string hex(std::uint64_t v) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) s[i] = kHex[v & 15];
    return s;
}

// What an import left: success, drop counts, refusal, then each array's size and fingerprint.
std::string import_fingerprint(const std::string& path) {
    Mesh m;
    ImportReport report;
    const bool ok = import_stl(path, m, &report);
    std::string s = ok ? "ok" : "refused";
    s += " drops " + std::to_string(report.dropped_non_finite) + "/" +
         std::to_string(report.dropped_out_of_range) + "/" +
         std::to_string(report.dropped_collapsed);
    if (!report.refusal.empty()) s += " (" + report.refusal + ")";
    s += " v" + std::to_string(m.vertices().size()) + ":" + hex(fingerprint(m.vertices()));
    s += " h" + std::to_string(m.half_edges().size()) + ":" + hex(fingerprint(m.half_edges()));
    s += " e" + std::to_string(m.edges().size()) + ":" + hex(fingerprint(m.edges()));
    s += " f" + std::to_string(m.faces().size()) + ":" + hex(fingerprint(m.faces()));
    s += " u" + std::to_string(m.corner_uvs().size()) + ":" + hex(fingerprint(m.corner_uvs()));
    return s;
}

enum Twists : unsigned {
    kPlain = 0,
    kNearCopies = 1,        // some copies of a point a hair off it, within the weld's reach
    kNegativeZero = 2,      // some copies of a zero coordinate written as -0
    kFaults = 4,            // NaN, infinite, far and collapsed corners
    kRepeatedSide = 8,      // one triangle listed twice (its sides met twice the same way)
    kTinySide = 16,         // one side far shorter than the rest (the weld's reach shrinks)
    kEdgeValues = 32,       // a NaN, infinite, just too far or largest coordinate in each of the
                            // nine places; two corners apart only by the sign of a zero, or by a
                            // side too short to square; a least float
    kFarAndCollapsed = 64,  // the far and collapsed corners of kFaults alone (an ASCII STL
                            // holds no NaN or infinity)
};

// SIDE x SIDE quads of a height field as two loose triangles each, row by row.
std::vector<Triangle> grid_soup(std::uint32_t side, unsigned twists) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto point = [](std::uint32_t i, std::uint32_t j) {
        return Vec3{float(i) * 0.5f, float(j) * 0.5f, float((i * 7 + j * 13) % 11) * 0.125f};
    };
    std::vector<Triangle> out;
    std::uint32_t corner = 0;
    for (std::uint32_t j = 0; j < side; ++j) {
        for (std::uint32_t i = 0; i < side; ++i) {
            const Vec3 a = point(i, j), b = point(i + 1, j), d = point(i + 1, j + 1),
                       e = point(i, j + 1);
            for (Triangle t : {Triangle{a, b, d}, Triangle{a, d, e}}) {
                for (Vec3& p : t) {
                    ++corner;
                    if ((twists & kNearCopies) != 0 && corner % 9 == 4) p.x += 3e-5f;
                    if ((twists & kNegativeZero) != 0 && corner % 5 == 1 && p.z == 0.0f) {
                        p.z = -0.0f;
                    }
                }
                const std::size_t k = out.size();
                if ((twists & kFaults) != 0) {
                    if (k % 50 == 3) t[1].y = nan;
                    if (k % 77 == 5) t[2].x = -inf;
                }
                if ((twists & (kFaults | kFarAndCollapsed)) != 0) {
                    if (k % 91 == 7) t[0].z = 2e12f;
                    if (k % 63 == 9) t[2] = t[0];
                }
                if ((twists & kEdgeValues) != 0) {
                    const std::size_t place = (k / 40) % 9;
                    Vec3& at = t[place / 3];
                    float& coordinate = place % 3 == 0 ? at.x : place % 3 == 1 ? at.y : at.z;
                    // Two corners in turn, apart on one axis in turn.
                    Vec3& one = t[(k / 40) % 3];
                    Vec3& other = t[((k / 40) + 1) % 3];
                    const auto axis = [&](Vec3& p) -> float& {
                        const std::size_t a = (k / 120) % 3;
                        return a == 0 ? p.x : a == 1 ? p.y : p.z;
                    };
                    switch (k % 40) {
                        case 1:
                            coordinate = nan;
                            break;
                        case 2:
                            coordinate = -inf;
                            break;
                        case 3:
                            coordinate = std::nextafter(kMaxModelCoordinate, inf);
                            break;
                        case 4:
                            if (k % 400 == 4) coordinate = -kMaxModelCoordinate;
                            break;
                        case 5:
                            axis(one) = 0.0f;
                            other = one;
                            axis(other) = -0.0f;
                            break;
                        case 6:
                            axis(one) = 0.0f;
                            other = one;
                            axis(other) = 1e-30f;
                            break;
                        case 7:
                            coordinate = std::numeric_limits<float>::denorm_min();
                            break;
                        default:
                            break;
                    }
                }
                if ((twists & kTinySide) != 0 && k == 71)
                    t[1] = Vec3{t[0].x + 2e-5f, t[0].y, t[0].z};
                out.push_back(t);
                if ((twists & kRepeatedSide) != 0 && k == 40) out.push_back(t);
            }
        }
    }
    return out;
}

}  // namespace
}  // namespace zelkor
