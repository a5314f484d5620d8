// DWG objects for the tests, one maker per record kind, on top of the test encoder; and the
// drawing that the DWG and DXF cross-checks share.
#pragma once

#include <string>
#include <vector>

// Same folder: the benchmarks include this file too, without the tests folder on their path.
#include "dwg_writer.h"

namespace zelkor::dwg_test {

// Makes the object records that the test encoder turns into a DWG file. A maker fills in type,
// handle and, where needed, layer or owner, and stores the field data as a function that writes
// bits when the encoder calls it. These functions outlive the maker's call, so they capture their
// values by copy. Field order and width are the format itself: a field moved, added or dropped
// shifts everything after it in that object. Links between objects are handles, so the caller must
// keep handles unique and use the same number on both sides.
struct P3 {
    double x = 0, y = 0, z = 0;
};

// Binds the release into the body, since the encoder calls it with a writer alone while many
// layouts depend on the release.
inline ObjectSpec entity(std::int32_t type, std::uint64_t handle, std::uint64_t layer,
                         std::function<void(BitWriter&, int)> body, int release) {
    ObjectSpec o;
    o.type = type;
    o.handle = handle;
    o.layer = layer;
    o.body = [body, release](BitWriter& w) { body(w, release); };
    return o;
}

// Mode 0 goes together with an explicit owner handle; the owner may be a block header or, for
// vertices, a polyline. It works on a copy, so the record passed in keeps its own mode.
inline ObjectSpec owned(ObjectSpec o, std::uint64_t owner) {
    o.entity_mode = 0;
    o.owner = owner;
    return o;
}

inline ObjectSpec line(int release, std::uint64_t h, P3 a, P3 b, std::uint64_t layer = 0) {
    return entity(19, h, layer, [a, b](BitWriter& w, int r) {
        if (r >= 2000) {
            // Both heights must be zero for the short form. The line from (0, 0, 0) to (10, 0, 1)
            // is not flat, so it gets bit 0 and a z pair after x and y.
            const bool flat = a.z == 0.0 && b.z == 0.0;
            w.bit(flat ? 1 : 0);
            w.rd(a.x);
            // The end coordinate is coded against the start coordinate as its default, so each
            // start value has to be written before its end value.
            w.dd(b.x, a.x);
            w.rd(a.y);
            w.dd(b.y, a.y);
            if (!flat) {
                w.rd(a.z);
                w.dd(b.z, a.z);
            }
        } else {
            w.bd3(a.x, a.y, a.z);
            w.bd3(b.x, b.y, b.z);
        }
        w.bt(r, 0.0);
        w.be(r, 0, 0, 1);
    }, release);
}

inline ObjectSpec arc(int release, std::uint64_t h, P3 c, double radius, double start, double end,
                      P3 normal = {0, 0, 1}, bool circle = false, std::uint64_t layer = 0) {
    // A circle has the same fields as an arc without the two angles, so both come from this body
    // and differ in type, 18 or 17, and in the tail.
    return entity(circle ? 18 : 17, h, layer, [=](BitWriter& w, int r) {
        w.bd3(c.x, c.y, c.z);
        w.bd(radius);
        w.bt(r, 0.0);
        w.be(r, normal.x, normal.y, normal.z);
        if (!circle) {
            w.bd(start);
            w.bd(end);
        }
    }, release);
}

inline ObjectSpec circle(int release, std::uint64_t h, P3 c, double radius, P3 normal = {0, 0, 1}) {
    // The two zero angles are placeholders that are not written for a circle.
    return arc(release, h, c, radius, 0, 0, normal, true);
}

// The defaults describe an open polyline at height 0 with normal (0, 0, 1) and straight segments;
// lwpolyline then writes no optional field.
struct LwOptions {
    bool closed = false;
    double elevation = 0.0;
    P3 normal{0, 0, 1};
    std::vector<double> bulges;
    std::uint32_t announced = 0;  // point count to announce instead of the real one
};

inline ObjectSpec lwpolyline(int release, std::uint64_t h, std::vector<P3> points, LwOptions o = {},
                             std::int32_t type = 77) {
    ObjectSpec spec = entity(type, h, 0, [points, o](BitWriter& w, int r) {
        // The flags announce which optional fields follow, so each test here must agree with its
        // write below. Closed, elevation 2 and bulges, as in the shared drawing, give 0x200 + 8 +
        // 16 = 0x218.
        std::uint16_t flags = 0;
        if (o.closed) flags |= 0x200;
        if (o.elevation != 0.0) flags |= 8;
        const bool has_normal = !(o.normal.x == 0 && o.normal.y == 0 && o.normal.z == 1);
        if (has_normal) flags |= 1;
        if (!o.bulges.empty()) flags |= 16;
        w.bs(flags);
        if (flags & 8) w.bd(o.elevation);
        if (flags & 1) w.bd3(o.normal.x, o.normal.y, o.normal.z);
        // Only the count changes when announced is set; the real points still follow, which lets a
        // test claim 1000001 points and supply two.
        w.bl(o.announced != 0 ? o.announced : static_cast<std::uint32_t>(points.size()));
        if (flags & 16) w.bl(static_cast<std::uint32_t>(o.bulges.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // From R2000 a point is coded against the one before it, so the first has no default
            // and is written in full. The z of the points is not written; height comes from the
            // elevation.
            if (r >= 2000 && i > 0) {
                w.dd(points[i].x, points[i - 1].x);
                w.dd(points[i].y, points[i - 1].y);
            } else {
                w.rd(points[i].x);
                w.rd(points[i].y);
            }
        }
        for (double b : o.bulges) w.bd(b);
    }, release);
    return spec;
}

inline ObjectSpec ellipse(int release, std::uint64_t h, P3 c, P3 major, P3 normal, double ratio,
                          double start, double end) {
    // The layout is the same in every release, and the normal is written as three plain values
    // instead of through be.
    return entity(35, h, 0, [=](BitWriter& w, int) {
        w.bd3(c.x, c.y, c.z);
        w.bd3(major.x, major.y, major.z);
        w.bd3(normal.x, normal.y, normal.z);
        w.bd(ratio);
        w.bd(start);
        w.bd(end);
    }, release);
}

// When weights are given there must be one per control point, as they are read by the same index.
// For a clamped curve like the shared one, 4 points of degree 3 need 4 + 3 + 1 = 8 knots.
inline ObjectSpec spline_control(int release, std::uint64_t h, int degree, std::vector<double> knots,
                                 std::vector<P3> control, std::vector<double> weights = {}) {
    return entity(36, h, 0, [=](BitWriter& w, int r) {
        if (r >= 2013) {
            w.bl(1);
            w.bl(8);  // spline flags: not by fit points
            w.bl(15);
            w.bl(static_cast<std::uint32_t>(degree));
        } else {
            w.bl(1);
            w.bl(static_cast<std::uint32_t>(degree));
        }
        w.bit(weights.empty() ? 0 : 1);
        w.bit(0);
        w.bit(0);
        w.bd(1e-10);
        w.bd(1e-10);
        w.bl(static_cast<std::uint32_t>(knots.size()));
        w.bl(static_cast<std::uint32_t>(control.size()));
        // Repeats the answer given by the first of the three bits above; the two must agree,
        // because this one precedes control points that may carry weights.
        w.bit(weights.empty() ? 0 : 1);
        for (double k : knots) w.bd(k);
        for (std::size_t i = 0; i < control.size(); ++i) {
            w.bd3(control[i].x, control[i].y, control[i].z);
            if (!weights.empty()) w.bd(weights[i]);
        }
    }, release);
}

// Writes no knots or control points, and the leading 2 instead of 1 tells the two forms apart. The
// degree is fixed at 3.
inline ObjectSpec spline_fit(int release, std::uint64_t h, std::vector<P3> fit) {
    return entity(36, h, 0, [=](BitWriter& w, int r) {
        if (r >= 2013) {
            w.bl(2);
            w.bl(1);  // by fit points
            w.bl(0);
        } else {
            w.bl(2);
        }
        w.bl(3);
        w.bd(1e-10);
        w.bd3(0, 0, 0);
        w.bd3(0, 0, 0);
        w.bl(static_cast<std::uint32_t>(fit.size()));
        for (const P3& p : fit) w.bd3(p.x, p.y, p.z);
    }, release);
}

// Rows and spacings are written only when columns is above 0; otherwise they are ignored and the
// object is a plain INSERT.
struct InsertOptions {
    P3 scale{1, 1, 1};
    double rotation = 0.0;
    P3 normal{0, 0, 1};
    std::int32_t columns = 0;  // > 0 makes a MINSERT
    std::int32_t rows = 1;
    double column_spacing = 0.0;
    double row_spacing = 0.0;
};

inline ObjectSpec insert(int release, std::uint64_t h, std::uint64_t block, P3 at, InsertOptions o = {}) {
    ObjectSpec spec = entity(o.columns > 0 ? 8 : 7, h, 0, [=](BitWriter& w, int r) {
        w.bd3(at.x, at.y, at.z);
        if (r >= 2000) {
            // The code says how much of the scale follows. The test for all ones must come first,
            // since equal factors would match it too: (1, 1, 1) gives 3 and no values, (2, 2, 2)
            // gives 2 and one value, (1, 2, 3) gives 1 and two values.
            if (o.scale.x == 1 && o.scale.y == 1 && o.scale.z == 1) {
                w.bb(3);
            } else if (o.scale.x == o.scale.y && o.scale.y == o.scale.z) {
                w.bb(2);
                w.rd(o.scale.x);
            } else if (o.scale.x == 1) {
                w.bb(1);
                w.dd(o.scale.y, 1.0);
                w.dd(o.scale.z, 1.0);
            } else {
                w.bb(0);
                w.rd(o.scale.x);
                w.dd(o.scale.y, o.scale.x);
                w.dd(o.scale.z, o.scale.x);
            }
        } else {
            w.bd3(o.scale.x, o.scale.y, o.scale.z);
        }
        w.bd(o.rotation);
        w.bd3(o.normal.x, o.normal.y, o.normal.z);
        w.bit(0);
        if (o.columns > 0) {
            // Both counts are written as 16 bits, so they must not exceed 65535.
            w.bs(static_cast<std::uint16_t>(o.columns));
            w.bs(static_cast<std::uint16_t>(o.rows));
            w.bd(o.column_spacing);
            w.bd(o.row_spacing);
        }
    }, release);
    // The block goes out as a handle through its own function, apart from the body's data fields.
    spec.extra_handles = [block](BitWriter& w) { w.handle(5, block); };
    return spec;
}

// Holds no points and no vertex count: vertices are separate objects that name this handle as
// their owner.
inline ObjectSpec polyline2d(int release, std::uint64_t h, bool closed, double elevation = 0.0,
                             P3 normal = {0, 0, 1}) {
    return entity(15, h, 0, [=](BitWriter& w, int r) {
        w.bs(closed ? 1 : 0);
        w.bs(0);
        w.bd(0.0);
        w.bd(0.0);
        w.bt(r, 0.0);
        w.bd(elevation);
        w.be(r, normal.x, normal.y, normal.z);
    }, release);
}

inline ObjectSpec polyline3d(int release, std::uint64_t h, bool closed) {
    return entity(16, h, 0, [=](BitWriter& w, int) {
        w.rc(0);
        w.rc(closed ? 1 : 0);
    }, release);
}

inline ObjectSpec vertex2d(int release, std::uint64_t h, std::uint64_t polyline, P3 p, double bulge = 0.0,
                           std::uint8_t flags = 0, double start_width = 0.0) {
    return owned(entity(10, h, 0, [=](BitWriter& w, int) {
        w.rc(flags);
        w.bd3(p.x, p.y, p.z);
        w.bd(start_width);
        // A negative start width stands for both widths, so the end width is left out; otherwise
        // an end width of 0 follows.
        if (!(start_width < 0)) w.bd(0.0);
        w.bd(bulge);
    }, release), polyline);
}

inline ObjectSpec vertex3d(int release, std::uint64_t h, std::uint64_t polyline, P3 p, std::uint8_t flags = 32) {
    return owned(entity(11, h, 0, [=](BitWriter& w, int) {
        w.rc(flags);
        w.bd3(p.x, p.y, p.z);
    }, release), polyline);
}

// An entity of another type with an empty body (HATCH, MTEXT, ... for the summary).
inline ObjectSpec other_entity(int release, std::uint64_t h, std::int32_t type) {
    return entity(type, h, 0, [](BitWriter&, int) {}, release);
}

// Block headers depend on the release for their fields.
inline ObjectSpec block_header(int release, std::uint64_t h, const std::u16string& name, P3 base = {}) {
    ObjectSpec o;
    o.type = 49;
    o.handle = h;
    o.entity = false;
    o.has_name = true;
    o.name = name;
    o.body = [release, base](BitWriter& w) {
        w.bit(0);
        // The release changes three fields: R14 writes this one alone, 2004 writes it together
        // with the bit and the long below, and 2007 keeps only those two.
        if (release < 2007) w.bs(0);
        w.bit(0);
        w.bit(0);
        w.bit(0);
        w.bit(0);
        w.bit(0);
        if (release >= 2000) w.bit(1);
        if (release >= 2004) w.bl(0);
        // The base point is the part of the block that lands on the insertion point of a
        // reference.
        w.bd3(base.x, base.y, base.z);
    };
    return o;
}

// Not an entity, so it has no owner or mode here; entities refer to it by its handle.
inline ObjectSpec layer(std::uint64_t h, const std::u16string& name) {
    ObjectSpec o;
    o.type = 51;
    o.handle = h;
    o.entity = false;
    o.has_name = true;
    o.name = name;
    o.body = [](BitWriter& w) {
        w.bit(0);
        w.bs(0);
        w.bit(0);
    };
    return o;
}

}  // namespace zelkor::dwg_test
