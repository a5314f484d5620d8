// Decoding of the SKP record tree: framing, primitive readers, entity containers with their
// drop rules, cameras, view flags and the section lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exchange/skp_records.h"
#include "support/skp_writer.h"

namespace zelkor {
namespace {

namespace skp = test::skp;
using skp::Bytes;
using skp::dbl;
using skp::rec;
using skp::ref;

// The span borrows the bytes and copies nothing, so the buffer must outlive its use. A temporary
// passed inside a single call lasts until that full expression ends; a cursor that is stepped over
// several statements needs a named buffer, as with the variable two below.
SkpSpan span(const Bytes& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()};
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A record is a 2-byte tag, a 4-byte payload length, both little-endian, and then the payload.
// That 6-byte header is what the later tests strip with substr(6) when a decoder wants only the
// payload.
TEST(SkpRecords, CursorFitsRecordsToTheirParent) {
    const Bytes two = rec(7, "abc") + rec(9, "");
    SkpRecordCursor c(span(two));
    std::uint16_t tag = 0;
    SkpSpan payload;
    ASSERT_TRUE(c.next(tag, payload));
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data), payload.size), "abc");
    ASSERT_TRUE(c.next(tag, payload));
    EXPECT_EQ(tag, 9);
    EXPECT_EQ(payload.size, 0u);
    // Running out exactly at a record boundary is the normal end: next returns false but truncated
    // stays unset, so callers can tell it from a cut record.
    EXPECT_FALSE(c.next(tag, payload));
    EXPECT_FALSE(c.truncated);

    // A record claiming one byte more than remains, or fewer than 6 bytes left.
    for (const Bytes& bad : {rec(1, "x") + skp::le(3, 2) + skp::le(2, 4) + "a",
                             rec(1, "x") + Bytes("\x01\x00\x00", 3)}) {
        // In the first case tag 3 claims 2 bytes while only "a" follows; in the second, 3 bytes
        // are left, too few for a header. Either way the good record before it is still delivered.
        SkpRecordCursor d(span(bad));
        ASSERT_TRUE(d.next(tag, payload));
        EXPECT_FALSE(d.next(tag, payload));
        EXPECT_TRUE(d.truncated);
        // The failure is lasting: another call must not resume in the middle of the broken record.
        EXPECT_FALSE(d.next(tag, payload));
    }
    // A span without data behaves like an empty list, not like a damaged one, so optional children
    // can be iterated without a check first.
    SkpRecordCursor absent(SkpSpan{});
    EXPECT_FALSE(absent.next(tag, payload));
    EXPECT_FALSE(absent.truncated);

    // find: the first child with the tag; nothing past a child that does not fit.
    const Bytes list = rec(1, "a") + rec(2, "b") + rec(2, "c");
    EXPECT_EQ(read_skp_string(find_skp_record(span(list), 2)), "b");
    EXPECT_FALSE(find_skp_record(span(list), 3).present());
    // Record 5 claims 99 bytes but only the 7 bytes of record 2 follow. The search stops there,
    // because without a valid length there is no way to know where the next record starts.
    const Bytes cut = rec(1, "a") + skp::le(5, 2) + skp::le(99, 4) + rec(2, "b");
    EXPECT_FALSE(find_skp_record(span(cut), 2).present());
}

TEST(SkpRecords, PrimitiveReaders) {
    // References have variable width and are little-endian: 01 02 03 reads as 0x030201.
    EXPECT_EQ(read_skp_ref(span(Bytes("\x01\x02\x03", 3))), 0x030201u);
    EXPECT_EQ(read_skp_ref(span(ref(0x1122334455667788ull))), 0x1122334455667788ull);
    // Nine bytes do not fit in 64 bits. The result is 0, the same as for an empty or absent
    // reference, rather than a value cut to eight bytes.
    EXPECT_EQ(read_skp_ref(span(Bytes(9, '\x01'))), 0u);
    EXPECT_EQ(read_skp_ref(span(Bytes())), 0u);
    EXPECT_EQ(read_skp_ref(SkpSpan{}), 0u);
    EXPECT_EQ(read_skp_int32(span(skp::i32(-5))), -5);
    EXPECT_EQ(read_skp_int32(span(Bytes(3, '\x01'))), 0);
    EXPECT_TRUE(read_skp_flag(span(Bytes("\x02", 1))));
    EXPECT_FALSE(read_skp_flag(span(Bytes("\x00\x01", 2))));
    EXPECT_FALSE(read_skp_flag(span(Bytes())));
    // The first three groups (4, 2 and 2 bytes) are stored little-endian and come out reversed, so
    // 00 11 22 33 prints as 33221100. The last eight bytes print in stored order.
    EXPECT_EQ(skp_guid_text(span(Bytes("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF",
                                       16))),
              "33221100-5544-7766-8899-aabbccddeeff");
    EXPECT_EQ(skp_guid_text(span(Bytes(15, 'a'))), "");
    // Lengths 1, 2, then a zero length ends the list.
    EXPECT_EQ(read_skp_ref_list(span(Bytes("\x01\x05\x02\x01\x01\x00\x01\x07", 8))),
              (std::vector<std::uint64_t>{5, 0x101}));
    // All nine bytes of the second entry are there, but the entry is wider than a 64-bit id. The
    // list ends at that point and keeps the 5 read before it.
    EXPECT_EQ(read_skp_ref_list(span(Bytes("\x01\x05\x09", 3) + Bytes(9, 'a'))),
              (std::vector<std::uint64_t>{5}));
    // The second entry announces 4 bytes and has one, so it is dropped instead of being read as a
    // short id.
    EXPECT_EQ(read_skp_ref_list(span(Bytes("\x01\x05\x04\x01", 4))), (std::vector<std::uint64_t>{5}));
    // The nines are markers. Both failing reads begin with a valid 1, so v[0] still being 9 shows
    // that nothing is written unless the whole array is accepted.
    double v[3] = {9, 9, 9};
    EXPECT_FALSE(read_skp_doubles(span(dbl({1, kNaN, 2})), v, 3));
    EXPECT_FALSE(read_skp_doubles(span(dbl({1, 2})), v, 3));
    EXPECT_EQ(v[0], 9);
    EXPECT_TRUE(read_skp_doubles(span(dbl({1, 2, 3})), v, 3));
    EXPECT_EQ(v[2], 3);
}

TEST(SkpRecords, EntityHeader) {
    SkpEntityHeader h;
    decode_skp_entity_header(span(rec(1500, rec(1502, ref(7)) + rec(1502, ref(8))) +
                                  rec(2001, ref(3)) + rec(2002, ref(4)) + rec(2003, "")),
                             h);
    EXPECT_EQ(h.id, 8u);  // a repeated child overwrites
    EXPECT_EQ(h.material_id, 3u);
    EXPECT_EQ(h.layer_id, 4u);
    EXPECT_EQ(h.flags, 6);  // an empty 2003 gives the default
    SkpEntityHeader g;
    decode_skp_entity_header(span(rec(2003, "\x09")), g);
    EXPECT_EQ(g.flags, 9);

    // Material sides: front mapped by bit 1, back not mapped; a singular-free matrix is taken,
    // a 9-double matrix with a NaN keeps the identity.
    SkpEntityHeader m;
    // Flags 2 is binary 10, so bit 1 is set; flags 4 is binary 100, so bit 1 is clear.
    const Bytes sides = skp::mapping(10001, 2, dbl({2, 0, 0, 0, 2, 0, 0, 0, 1}), dbl({1, 0, 0})) +
                        skp::mapping(10002, 4, dbl({kNaN, 0, 0, 0, 2, 0, 0, 0, 1}));
    decode_skp_entity_header(span(rec(1500, rec(1502, ref(1)) + skp::material_sides(sides))), m);
    EXPECT_TRUE(m.front_mapped);
    EXPECT_EQ(m.front.flags, 2u);
    EXPECT_EQ(m.front.matrix[0], 2);
    EXPECT_EQ(m.front.direction[0], 1);
    EXPECT_FALSE(m.back_mapped);
    // The raw flags are kept even for a side that counts as not mapped.
    EXPECT_EQ(m.back.flags, 4u);
    EXPECT_EQ(m.back.matrix[0], 1);
}

TEST(SkpRecords, EntityContainerDropRules) {
    skp::Entities e;
    // Of these seven vertices only 1 and 5 survive. Vertices 4 and 5 are mirror images: a good
    // position followed by a short one loses the vertex, a short one followed by a good one keeps
    // it. The 1e41 of vertex 6 is finite as a double but exceeds the largest float, about 3.4e38.
    const Bytes vertices =
        rec(2500, skp::id_record(1) + rec(2501, dbl({1, 2, 3}))) +
        rec(2500, rec(1500, rec(1502, Bytes(9, '\x01'))) + rec(2501, dbl({1, 2, 3}))) +  // id 0
        rec(2500, skp::id_record(2) + rec(2501, dbl({1, kNaN, 3}))) +                    // NaN
        rec(2500, skp::id_record(3) + rec(2501, dbl({1, 2}))) +                          // 16 bytes
        rec(2500, skp::id_record(4) + rec(2501, dbl({1, 2, 3})) + rec(2501, dbl({1, 2}))) +
        rec(2500, skp::id_record(5) + rec(2501, dbl({1, 2}))  + rec(2501, dbl({4, 5, 6}))) +
        rec(2500, skp::id_record(6) + rec(2501, dbl({1e41, 0, 0})));  // beyond a float of metres
    // The first three edges end at vertex 2, which is dropped above for its NaN. One of them is
    // still expected in the result, so decoding does not check that an edge's vertices exist;
    // users of the list must handle an id that resolves to nothing.
    const Bytes edges = rec(3000, skp::entity_header(10) + rec(3001, ref(1)) + rec(3002, ref(2))) +
                        rec(3000, skp::entity_header(11) + rec(3001, ref(0)) + rec(3002, ref(2))) +
                        rec(3000, skp::entity_header(0) + rec(3001, ref(1)) + rec(3002, ref(2))) +
                        rec(3000, skp::entity_header(12, {0, 0, 9, {}}) + rec(3001, ref(1, 3)) +
                                      rec(3002, ref(5, 1)));
    const Bytes use = rec(4000, rec(4001, ref(10)) + rec(4002, "\x01")) + rec(4000, rec(4001, ref(0)));
    // Face 20 has one loop with two edge uses and one loop holding only an unrelated record. Face
    // 21 has no loops and a plane that is not finite.
    const Bytes faces =
        rec(3500, skp::entity_header(20) + rec(3501, dbl({0, 0, -1, 2})) + rec(3503, ref(44)) +
                      rec(3502, rec(4500, rec(4501, use)) + rec(4500, rec(9, "")))) +
        rec(3500, skp::entity_header(21) + rec(3501, dbl({0, 0, kInf, 2})));
    // A transform needs 13 doubles, 104 bytes. With 12 the placement is kept but gets the
    // identity, while a placement whose definition id is 0 is left out altogether.
    const Bytes instances =
        skp::placement({7, "p", std::vector<double>(13, 2.0), {5, 6, 1, {}}, 30}) +
        skp::placement({8, "", std::vector<double>(12, 2.0), {}, 31}) +  // 96 bytes: identity
        skp::placement({0, "no definition", {}, {}, 32});
    // The leading record with tag 1 is no placement and must be skipped without ending the group
    // list.
    const Bytes groups = rec(7500, rec(1, "") + skp::placement({9, "g", {}, {}, 33}));
    const Bytes payload = skp::entity_header(99) + rec(5001, vertices) + rec(5002, edges) +
                          rec(5003, faces) + rec(5004, instances) + rec(5005, groups) +
                          rec(5008, rec(1, "") + rec(2, "")) +
                          rec(5009, rec(1, "") + rec(2, "") + rec(3, "")) + rec(5017, rec(4, "")) +
                          rec(5006, rec(1, "")) + rec(5001, rec(2500, skp::id_record(40) +
                                                                          rec(2501, dbl({7, 8, 9}))));
    SkpEntityList list;
    decode_skp_entities(span(payload), list);
    EXPECT_EQ(list.header.id, 99u);
    ASSERT_EQ(list.vertices.size(), 3u);
    EXPECT_EQ(list.vertices[0].id, 1u);
    EXPECT_EQ(list.vertices[1].id, 5u);  // a repeated position decides anew
    EXPECT_EQ(list.vertices[1].z, 6);
    EXPECT_EQ(list.vertices[2].id, 40u);  // lists may repeat
    ASSERT_EQ(list.edges.size(), 2u);
    EXPECT_EQ(list.edges[1].id, 12u);
    EXPECT_EQ(list.edges[1].start_vertex_id, 1u);
    EXPECT_EQ(list.edges[1].end_vertex_id, 5u);
    EXPECT_EQ(list.edges[1].flags, 9);
    ASSERT_EQ(list.faces.size(), 2u);
    EXPECT_EQ(list.faces[0].plane[2], -1);
    EXPECT_EQ(list.faces[0].back_material_id, 44u);
    // Loops of all faces share one array, and each face holds a start index and a count. Face 20
    // owns loops 0 and 1, so face 21 starts at 2 with a count of 0. An empty face still gets a
    // valid running offset.
    EXPECT_EQ(list.faces[0].first_loop, 0u);
    EXPECT_EQ(list.faces[0].loop_count, 2u);
    EXPECT_EQ(list.faces[1].plane[2], 1);  // an infinite plane keeps the default
    EXPECT_EQ(list.faces[1].loop_count, 0u);
    EXPECT_EQ(list.faces[1].first_loop, 2u);
    ASSERT_EQ(list.loops.size(), 2u);
    EXPECT_EQ(list.loops[0].use_count, 2u);
    // A loop without edge uses stays in the list, so loop_count matches the loop records of the
    // face.
    EXPECT_EQ(list.loops[1].use_count, 0u);
    ASSERT_EQ(list.edge_uses.size(), 2u);
    EXPECT_TRUE(list.edge_uses[0].reversed);
    EXPECT_EQ(list.edge_uses[1].edge_id, 0u);  // listed even with edge id 0
    ASSERT_EQ(list.placements.size(), 3u);
    EXPECT_EQ(list.placements[0].definition_id, 7u);
    EXPECT_EQ(list.placements[0].transform[5], 2);
    EXPECT_EQ(list.placements[0].header.material_id, 5u);
    EXPECT_EQ(list.placements[0].header.layer_id, 6u);
    EXPECT_EQ(list.placements[0].header.flags, 1);
    EXPECT_FALSE(list.placements[0].is_group);
    EXPECT_EQ(list.placements[1].transform[0], 1);
    EXPECT_EQ(list.placements[1].transform[1], 0);
    // Groups land in the same array as instances, after them here, and differ only by this flag.
    EXPECT_TRUE(list.placements[2].is_group);
    EXPECT_EQ(list.placements[2].name, "g");
    EXPECT_EQ(list.image_count, 2u);
    EXPECT_EQ(list.unsupported_count, 4u);
    EXPECT_FALSE(list.truncated);
}

TEST(SkpRecords, TruncationIsReportedWhereItMatters) {
    // A header that claims 1000 bytes with nothing behind it. Appended at different depths, it
    // shows which levels report the cut.
    const Bytes bad_tail = skp::le(5001, 2) + skp::le(1000, 4);
    struct Case {
        const char* what;
        Bytes payload;
        bool truncated;
        std::size_t vertices, faces, placements;
    };
    const Bytes vertex = rec(5001, rec(2500, skp::id_record(1) + rec(2501, dbl({0, 0, 0}))));
    // Whatever was read before the cut is kept, including the face or placement that contains it.
    // The last case also shows that a face is listed without an entity header or a plane, whereas
    // a vertex needs an id and a position.
    const std::vector<Case> cases = {
        {"container", vertex + bad_tail, true, 1, 0, 0},
        {"face", rec(5003, rec(3500, skp::entity_header(3) + bad_tail)), true, 0, 1, 0},
        {"placement", rec(5004, rec(6500, rec(6503, ref(4)) + bad_tail)), true, 0, 0, 1},
        {"inside a vertex list", rec(5001, rec(2500, skp::id_record(1) + rec(2501, dbl({0, 0, 0}))) +
                                               bad_tail),
         false, 1, 0, 0},
        {"inside a loop", rec(5003, rec(3500, rec(3502, rec(4500, rec(4501, bad_tail))))), false, 0, 1,
         0},
    };
    for (const Case& c : cases) {
        SkpEntityList list;
        decode_skp_entities(span(c.payload), list);
        EXPECT_EQ(list.truncated, c.truncated) << c.what;
        EXPECT_EQ(list.vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(list.faces.size(), c.faces) << c.what;
        EXPECT_EQ(list.placements.size(), c.placements) << c.what;
    }
}

TEST(SkpRecords, Cameras) {
    // The payload of a 13500 record, or a payload as given.
    const auto cam = [](const Bytes& b) {
        // The test writer returns a camera as a framed record, while the hand-built inputs are
        // bare payloads. The first two bytes tell them apart, which works because no bare input
        // here starts with tag 13500.
        return decode_skp_camera(span(b.compare(0, 2, skp::le(13500, 2)) == 0 ? b.substr(6) : b));
    };
    SkpCamera c = cam(skp::camera({10, 20, 30}, {0, 0, 0}, {0, 0, 1}, false, 50, 100));
    EXPECT_TRUE(c.eye_valid);
    EXPECT_FALSE(c.perspective);
    EXPECT_EQ(c.field_of_view, 50);
    EXPECT_EQ(c.ortho_height, 100);
    EXPECT_EQ(c.eye[1], 20);

    c = cam(rec(13501, dbl({1, 2, 3})));
    EXPECT_TRUE(c.eye_valid);
    // The default target is a fixed point, not an offset from the eye: the eye is at z 3, yet the
    // target stays at z -1.
    EXPECT_EQ(c.target[2], -1);
    EXPECT_EQ(c.up[2], 1);
    EXPECT_TRUE(c.perspective);
    EXPECT_EQ(c.field_of_view, 35);
    // A field of view record of the wrong size gives 0, not the default of 35, which applies only
    // when the record is absent. A malformed target behaves differently and keeps its default, as
    // the next check shows.
    EXPECT_EQ(cam(rec(13501, dbl({1, 2, 3})) + rec(13508, skp::i32(5))).field_of_view, 0);
    EXPECT_EQ(cam(rec(13501, dbl({1, 2, 3})) + rec(13502, dbl({4, 5}))).target[2], -1);

    // A camera that cannot be looked through counts as having no valid eye.
    const std::vector<std::pair<const char*, Bytes>> invalid = {
        {"no eye", rec(13502, dbl({0, 0, 0}))},
        {"infinite eye", skp::camera({kInf, 0, 0}, {0, 0, 0}, {0, 0, 1})},
        {"short eye", rec(13501, dbl({1, 2}))},
        {"NaN target", skp::camera({1, 1, 1}, {kNaN, 0, 0}, {0, 0, 1})},
        {"infinite up", skp::camera({1, 1, 1}, {0, 0, 0}, {0, kInf, 1})},
        {"zero up", skp::camera({1, 1, 1}, {0, 0, 0}, {0, 0, 0})},
        {"target on the eye", skp::camera({1, 1, 1}, {1, 1, 1}, {0, 0, 1})},
        {"eye beyond a float", skp::camera({1e300, 1, 1}, {0, 0, 0}, {0, 0, 1})},
    };
    // The 1e300 eye is a finite double, so a plain test for finite values would let it through;
    // the range of a float has to be checked too.
    for (const auto& [what, bytes] : invalid) EXPECT_FALSE(cam(bytes).eye_valid) << what;

    // The two flags are independent: edges switched off leave profiles at their default of on.
    SkpViewFlags f = decode_skp_view_flags(span(rec(29505, skp::i32(0))));
    EXPECT_FALSE(f.show_edges);
    EXPECT_TRUE(f.show_profiles);
    // The literal "\x00" converts as a C string and so yields an empty payload. A present but
    // empty 29519 reads as false, unlike an absent one, which leaves profiles on.
    f = decode_skp_view_flags(span(rec(29519, "\x00") + rec(29505, skp::i32(2))));
    EXPECT_TRUE(f.show_edges);
    EXPECT_FALSE(f.show_profiles);
}

TEST(SkpRecords, SectionLists) {
    const auto materials = decode_skp_materials(span(skp::materials_section(
        skp::material_record(3, "Brick") + skp::material_record(0, "NoId") +
        skp::material_record(4, "Hidden", true) + skp::material_record(5, "Wood"))
        .substr(6)));
    // Materials with id 0 and those written with the hidden mark are both left out, so four
    // records give two entries.
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].name, "Brick");
    EXPECT_EQ(materials[1].id, 5u);

    const auto layers = decode_skp_layers(span(skp::layers_section(
        skp::layer_record(1, "Layer0") + skp::layer_record(0, "x") + skp::layer_record(2, "A", true))
        .substr(6)));
    ASSERT_EQ(layers.size(), 2u);
    // Unlike a hidden material, a hidden layer stays in the list and carries its state; only the
    // layer with id 0 is dropped.
    EXPECT_TRUE(layers[1].hidden);

    bool truncated = false;
    // The last record claims 99 bytes and has none. The two definitions before it must survive,
    // including the one without an entity container.
    const Bytes defs = skp::definition({skp::Entities().record(50), "D", Bytes(16, 'a'), 1}) +
                       skp::definition({"", "no container", {}, 0}) + skp::le(5500, 2) +
                       skp::le(99, 4);
    const auto list = decode_skp_definitions(span(skp::definitions_section(defs).substr(6)), truncated);
    EXPECT_TRUE(truncated);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].entities.present());
    EXPECT_EQ(list[0].name, "D");
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[0].guid, "61616161-6161-6161-6161-616161616161");
    EXPECT_FALSE(list[1].entities.present());

    SkpUnitsOptions units = decode_skp_units(span(skp::units_section(0, 1).substr(6)));
    // A length unit of 0 is a legitimate value, so found is what separates a file that stores 0
    // from one that has no units section.
    EXPECT_TRUE(units.found);
    EXPECT_EQ(units.length_unit, 0);
    EXPECT_EQ(units.length_format, 1);
    // The section name must match exactly: one letter short, one letter extra and a different case
    // all fail.
    for (const char* other : {"UnitsOption", "UnitsOptionsX", "unitsOptions"}) {
        EXPECT_FALSE(decode_skp_units(span(skp::units_section(3, 0, other).substr(6))).found) << other;
    }

    const auto scenes = decode_skp_scenes(span(
        skp::scenes_section(skp::scene_record("S1", skp::camera({1, 2, 3}, {0, 0, 0}, {0, 0, 1}),
                                              {7, 8}, skp::view_flags(false, true)) +
                            skp::scene_record("S2", {}))
            .substr(6)));
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].name, "S1");
    EXPECT_TRUE(scenes[0].camera.eye_valid);
    EXPECT_EQ(scenes[0].layer_ids, (std::vector<std::uint64_t>{7, 8}));
    EXPECT_FALSE(scenes[0].flags.show_edges);
    // A scene with an empty camera is still listed, so callers must check eye_valid before using
    // its view.
    EXPECT_FALSE(scenes[1].camera.eye_valid);
}

}  // namespace
}  // namespace zelkor
