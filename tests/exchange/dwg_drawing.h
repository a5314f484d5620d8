// One drawing written both as DWG (any release, through the test encoder) and as DXF, for the
// cross-checks: layers, two blocks (one nested in the other), every converted entity type,
// references with extrusion (0, 0, -1) and a grid, 2-D and 3-D polylines whose vertices lie in
// the file out of handle order, entities in paper space and owned by model space, and three
// HATCH and two MTEXT for the summary.
#pragma once

#include <string>
#include <vector>

#include "exchange/dwg_fixtures.h"
#include "exchange/dxf_fixtures.h"

namespace zelkor::dwg_test {

// Builds one drawing twice: shared_drawing collects object records and hands them to make_parts
// for the DWG encoder, while shared_drawing_dxf spells out the matching group code and value pairs
// by hand. Neither is derived from the other, so a coordinate, flag or entity changed on one side
// has to be changed on the other. On the DWG side handles tie records together, such as 0x21 for
// the Door block and 0x60 for the 2-D polyline that owns three vertices. The DXF side refers by
// name and by position in the text.
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;

inline DrawingParts shared_drawing(int release) {
    const int r = release;
    std::vector<ObjectSpec> o;
    std::vector<ClassSpec> classes;
    // These numbers hold for R2000 and later. R13 and R14 list both entities as classes, so there
    // the types must equal the 500 and 501 of the class list, or the objects could not be matched
    // to their names.
    std::int32_t lw_type = 77;
    std::int32_t hatch_type = 78;
    if (r <= 14) {
        classes = {{500, "LWPOLYLINE"}, {501, "HATCH"}};
        lw_type = 500;
        hatch_type = 501;
    } else {
        // No object below has type 500, so here the list holds a class that the drawing never
        // uses.
        classes = {{500, "WIPEOUT"}};
    }
    o.push_back(layer(0x10, u"Walls"));
    o.push_back(block_header(r, 0x1F, u"*Model_Space"));
    o.push_back(block_header(r, 0x20, u"*Paper_Space"));
    o.push_back(block_header(r, 0x21, u"Door", {1, 0, 0}));
    o.push_back(block_header(r, 0x22, u"Frame"));
    o.push_back(owned(line(r, 0x40, {0, 0, 0}, {0, 2, 0}), 0x22));
    // Door's base point is (1, 0), so this rectangle from (1, 0) to (2, 2) covers 0 to 1 by 0 to 2
    // measured from an insertion point. Frame, placed at (1, 0), puts its line along the closing
    // side from (1, 2) to (1, 0).
    o.push_back(owned(lwpolyline(r, 0x41, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}, LwOptions{true, 0.0, {0, 0, 1}, {}, 0}, lw_type), 0x21));
    o.push_back(owned(insert(r, 0x42, 0x22, {1, 0, 0}), 0x21));
    o.push_back(owned(line(r, 0x43, {0, 0, 0}, {9, 9, 0}), 0x20));  // paper-space block: dropped
    o.push_back(line(r, 0x50, {0, 0, 0}, {10, 0, 1}, 0x10));
    // A true colour with a transparency, and a colour from a colour book with its two names
    // (R2004 and later; earlier releases write a plain index).
    o.push_back(arc(r, 0x51, {5, 5, 0}, 2.0, 0.0, kHalfPi));
    o.back().colour = 0xA000 | 30;
    o.push_back(circle(r, 0x52, {-5, 5, 0}, 1.5, {0, 0, -1}));
    o.back().colour = 0xE300 | 5;
    LwOptions lw;
    lw.closed = true;
    lw.elevation = 2.0;
    // One bulge per point, each for the segment that starts there: only the closing segment, from
    // (4, -7) back to (0, -10), is curved.
    lw.bulges = {0, 0, 1};
    o.push_back(lwpolyline(r, 0x53, {{0, -10, 0}, {4, -10, 0}, {4, -7, 0}}, lw, lw_type));
    o.push_back(ellipse(r, 0x54, {20, 0, 0}, {3, 0, 0}, {0, 0, 1}, 0.5, 0.0, kTwoPi));
    o.push_back(spline_control(r, 0x55, 3, {0, 0, 0, 0, 1, 1, 1, 1},
                               {{0, 30, 0}, {1, 32, 0}, {3, 32, 0}, {4, 30, 0}}));
    o.push_back(spline_fit(r, 0x56, {{10, 30, 0}, {12, 33, 0}, {15, 31, 0}}));
    InsertOptions mirrored;
    mirrored.normal = {0, 0, -1};
    // Radians here, degrees in the DXF: 0.5 * 180 / pi is the 28.64788975654116 written there
    // under code 50.
    mirrored.rotation = 0.5;
    o.push_back(insert(r, 0x57, 0x21, {10, 0, 0}, mirrored));
    InsertOptions grid;
    // Two columns by two rows give four copies, which the report counts one by one.
    grid.columns = 2;
    grid.rows = 2;
    grid.column_spacing = 5;
    grid.row_spacing = 6;
    grid.scale = {2, 2, 2};
    o.push_back(insert(r, 0x58, 0x21, {30, 0, 0}, grid));
    o.push_back(polyline2d(r, 0x60, true, 1.0));
    // By handle the path runs (0, 10), (5, 10), (5, 15), as the DXF lists it; taken in file order
    // it would start at (5, 15) and the vertex comparison would fail.
    o.push_back(vertex2d(r, 0x63, 0x60, {5, 15, 0}));
    o.push_back(vertex2d(r, 0x61, 0x60, {0, 10, 0}));
    // The negative start width makes vertex2d leave out the end width, so the bulge of 0.5 is
    // found only by a reader that knows the shorter form.
    o.push_back(vertex2d(r, 0x62, 0x60, {5, 10, 0}, 0.5, 0, -2.0));
    o.push_back(polyline3d(r, 0x70, false));
    o.push_back(vertex3d(r, 0x73, 0x70, {2, 20, 4}));
    o.push_back(vertex3d(r, 0x71, 0x70, {0, 20, 0}));
    o.push_back(vertex3d(r, 0x72, 0x70, {1, 21, 2}));
    ObjectSpec paper = line(r, 0x80, {0, 0, 0}, {50, 50, 0});
    paper.entity_mode = 1;
    o.push_back(paper);
    o.push_back(owned(line(r, 0x81, {0, -5, 0}, {3, -5, 0}), 0x1F));
    for (std::uint64_t h = 0x90; h < 0x93; ++h) o.push_back(other_entity(r, h, hatch_type));
    o.push_back(other_entity(r, 0x93, 44));
    o.push_back(other_entity(r, 0x94, 44));
    // The unit code 4 is passed for every release, but the import of R13 and R14 reports 0.
    return make_parts(r, o, 4, classes);
}

// The same drawing as DXF, entities in the order the DWG importer places them.
inline std::string shared_drawing_dxf(int insunits) {
    using dxf_test::Pairs;
    const Pairs header{{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$INSUNITS"}, {"70", std::to_string(insunits)},
                       {"0", "ENDSEC"}};
    // Door refers to Frame before Frame is defined, so the name has to be resolved after all
    // blocks are read.
    const Pairs blocks{
        {"0", "SECTION"}, {"2", "BLOCKS"},
        {"0", "BLOCK"}, {"2", "Door"}, {"10", "1"}, {"20", "0"}, {"30", "0"},
        {"0", "LWPOLYLINE"}, {"90", "4"}, {"70", "1"}, {"10", "1"}, {"20", "0"}, {"10", "2"}, {"20", "0"},
        {"10", "2"}, {"20", "2"}, {"10", "1"}, {"20", "2"},
        {"0", "INSERT"}, {"2", "Frame"}, {"10", "1"}, {"20", "0"}, {"30", "0"},
        {"0", "ENDBLK"},
        {"0", "BLOCK"}, {"2", "Frame"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
        {"0", "LINE"}, {"10", "0"}, {"20", "0"}, {"30", "0"}, {"11", "0"}, {"21", "2"}, {"31", "0"},
        {"0", "ENDBLK"},
        {"0", "ENDSEC"}};
    // The order matters because vertices are compared by index: the line with handle 0x81 comes
    // before both polylines, although its handle is higher than theirs.
    const Pairs entities{
        {"0", "SECTION"}, {"2", "ENTITIES"},
        {"0", "LINE"}, {"8", "Walls"}, {"10", "0"}, {"20", "0"}, {"30", "0"}, {"11", "10"}, {"21", "0"}, {"31", "1"},
        {"0", "ARC"}, {"10", "5"}, {"20", "5"}, {"30", "0"}, {"40", "2"}, {"50", "0"}, {"51", "90"},
        {"0", "CIRCLE"}, {"10", "-5"}, {"20", "5"}, {"30", "0"}, {"40", "1.5"}, {"210", "0"}, {"220", "0"}, {"230", "-1"},
        {"0", "LWPOLYLINE"}, {"90", "3"}, {"70", "1"}, {"38", "2"}, {"10", "0"}, {"20", "-10"},
        {"10", "4"}, {"20", "-10"}, {"10", "4"}, {"20", "-7"}, {"42", "1"},
        {"0", "ELLIPSE"}, {"10", "20"}, {"20", "0"}, {"30", "0"}, {"11", "3"}, {"21", "0"}, {"31", "0"},
        {"40", "0.5"}, {"41", "0"}, {"42", "6.283185307179586"},
        {"0", "SPLINE"}, {"70", "8"}, {"71", "3"}, {"72", "8"}, {"73", "4"},
        {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "0"}, {"40", "1"}, {"40", "1"}, {"40", "1"}, {"40", "1"},
        {"10", "0"}, {"20", "30"}, {"30", "0"}, {"10", "1"}, {"20", "32"}, {"30", "0"},
        {"10", "3"}, {"20", "32"}, {"30", "0"}, {"10", "4"}, {"20", "30"}, {"30", "0"},
        {"0", "SPLINE"}, {"70", "8"}, {"71", "3"}, {"74", "3"},
        {"11", "10"}, {"21", "30"}, {"31", "0"}, {"11", "12"}, {"21", "33"}, {"31", "0"}, {"11", "15"}, {"21", "31"}, {"31", "0"},
        {"0", "INSERT"}, {"2", "Door"}, {"10", "10"}, {"20", "0"}, {"30", "0"}, {"50", "28.64788975654116"},
        {"210", "0"}, {"220", "0"}, {"230", "-1"},
        {"0", "INSERT"}, {"2", "Door"}, {"10", "30"}, {"20", "0"}, {"30", "0"}, {"41", "2"}, {"42", "2"}, {"43", "2"},
        {"70", "2"}, {"71", "2"}, {"44", "5"}, {"45", "6"},
        {"0", "LINE"}, {"10", "0"}, {"20", "-5"}, {"30", "0"}, {"11", "3"}, {"21", "-5"}, {"31", "0"},
        {"0", "POLYLINE"}, {"66", "1"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"30", "1"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "10"}, {"30", "0"},
        {"0", "VERTEX"}, {"10", "5"}, {"20", "10"}, {"30", "0"}, {"42", "0.5"},
        {"0", "VERTEX"}, {"10", "5"}, {"20", "15"}, {"30", "0"},
        {"0", "SEQEND"},
        {"0", "POLYLINE"}, {"66", "1"}, {"70", "8"},
        {"0", "VERTEX"}, {"10", "0"}, {"20", "20"}, {"30", "0"}, {"70", "32"},
        {"0", "VERTEX"}, {"10", "1"}, {"20", "21"}, {"30", "2"}, {"70", "32"},
        {"0", "VERTEX"}, {"10", "2"}, {"20", "20"}, {"30", "4"}, {"70", "32"},
        {"0", "SEQEND"},
        {"0", "ENDSEC"}, {"0", "EOF"}};
    return dxf_test::lines(dxf_test::join({header, blocks, entities}));
}

}  // namespace zelkor::dwg_test
