// FBX node tree: binary records of both header widths with every property type, raw and zlib
// arrays, the damaged files that clear `ok` (lying lengths, offsets, encodings, bombs, depth),
// the ASCII grammar (continued lists, blank-separated values, rounding, arrays, words,
// comments) and its errors, and the Properties70 lookup.
#include "exchange/fbx_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "fbx_fixtures.h"

#include "picture_encoder.h"  // its zlib compressor makes the zlib arrays

namespace zelkor {
namespace {

using test::BinNode;
using test::binary_fbx;
using test::prop_array;

// The outcome of one parse, kept after the reader or parser that made it is gone. The input is
// often a temporary too, so the tree must own its strings and arrays. Pointers that the tests take
// from find_child borrow from nodes and last only as long as this object.
struct Read {
    bool ok = false;
    FbxNodeList nodes;
};

// Takes the version from the file's own bytes, so a test picks the header width just by the
// version it gives binary_fbx. The signature is 20 characters plus three bytes, which puts the
// version at offset 23 and the first record at 27. The input must hold at least those 27 bytes,
// even in the damaged cases, because the copy has no length check.
Read read_binary(const std::string& file) {
    std::uint32_t version = 0;
    std::memcpy(&version, file.data() + 23, 4);
    FbxBinaryReader reader(file, version);
    Read r;
    reader.read_top_level(r.nodes);
    // Read after the walk, since damage found in any record clears the reader's flag during
    // read_top_level.
    r.ok = reader.ok;
    return r;
}

// The ASCII counterpart of read_binary; ok is copied only once parse_document has seen the whole
// text.
Read read_ascii(const std::string& text) {
    FbxAsciiParser parser(text);
    Read r;
    r.nodes = parser.parse_document();
    r.ok = parser.ok;
    return r;
}

// ---------------- binary ----------------

TEST(FbxBinary, BothHeaderWidthsReadEveryPropertyType) {
    // The explicit length 3 matters: the first byte is zero, so a plain C string would come out
    // empty. The bytes 0x7f and 0xff tell an unsigned reading (127, 255) from a signed one (127,
    // -1).
    std::string raw_f, raw_l, raw_b("\x00\x7f\xff", 3);
    for (float f : {1.5f, -2.0f}) test::put_raw(raw_f, f);
    for (std::int64_t l : {std::int64_t(-5), std::int64_t(1) << 40}) test::put_raw(raw_l, l);
    std::string zipped_i;
    // Runs from -3 to 499, which is 503 values and 2012 bytes before compression; the count given
    // to prop_array below must match.
    for (std::int32_t i = -3; i < 500; ++i) test::put_raw(zipped_i, i);
    std::string scalars = "C";
    // Byte 0xc8 has its high bit set and must read as 200, not -56.
    scalars.push_back('\xc8');
    std::string y = "Y";
    test::put_raw(y, std::int16_t(-300));
    std::string f32 = "F";
    test::put_raw(f32, 0.25f);
    // Scalars and Arrays are siblings, and Leaf follows the array properties, so a reader that
    // consumes one byte too many or too few in any payload also loses its place for what comes
    // next.
    const BinNode tree{"Objects",
                       {},
                       {{"Scalars",
                         {scalars, y, test::prop_i32(-7), test::prop_i64(std::int64_t(1) << 50), f32,
                          test::prop_f64(-1e300), test::prop_str(std::string("a\0b", 3)),
                          test::prop_str("raw", 'R')},
                         {}},
                        {"Arrays",
                         {prop_array('f', 2, 0, raw_f), test::prop_doubles({0.1, 2}),
                          test::prop_ints({-1, 7}), prop_array('l', 2, 0, raw_l),
                          prop_array('b', 3, 0, raw_b), prop_array('i', 503, 1, test::zlib_bytes(zipped_i)),
                          prop_array('c', 3, 1, test::zlib_bytes(raw_b))},
                         {{"Leaf", {}, {}}}}}};
    // 7499 and 7500 sit on either side of the switch from 32-bit to 64-bit header fields, where a
    // null record grows from 13 to 25 bytes. The record named Second shows that reading resumes at
    // the right offset after a nested tree.
    for (const std::uint32_t version : {7100u, 7400u, 7499u, 7500u, 7700u}) {
        const Read r = read_binary(binary_fbx(version, {tree, {"Second", {test::prop_i32(1)}, {}}}));
        ASSERT_TRUE(r.ok) << version;
        ASSERT_EQ(r.nodes.size(), 2u) << version;
        EXPECT_EQ(r.nodes[1]->name, "Second");
        const FbxNode* s = r.nodes[0]->find_child("Scalars");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->properties.size(), 8u);
        EXPECT_EQ(s->properties[0].int_value, 200);
        EXPECT_EQ(s->properties[1].int_value, -300);
        EXPECT_EQ(s->properties[2].int_value, -7);
        EXPECT_EQ(s->properties[3].int_value, std::int64_t(1) << 50);
        EXPECT_EQ(s->properties[4].double_value, 0.25);
        EXPECT_EQ(s->properties[4].number(), 0.25);
        EXPECT_EQ(s->properties[5].double_value, -1e300);
        EXPECT_EQ(s->properties[6].string_value, std::string("a\0b", 3));
        // A string has no numeric value, so number() gives 0 instead of parsing the text.
        EXPECT_EQ(s->properties[6].number(), 0);
        EXPECT_EQ(s->properties[7].type, 'R');
        const FbxNode* a = r.nodes[0]->find_child("Arrays");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->properties[0].doubles, (std::vector<double>{1.5, -2.0}));
        EXPECT_EQ(a->properties[1].doubles, (std::vector<double>{0.1, 2}));
        EXPECT_EQ(a->properties[2].ints, (std::vector<std::int64_t>{-1, 7}));
        EXPECT_EQ(a->properties[3].ints, (std::vector<std::int64_t>{-5, std::int64_t(1) << 40}));
        EXPECT_EQ(a->properties[4].ints, (std::vector<std::int64_t>{0, 127, 255}));
        ASSERT_EQ(a->properties[5].ints.size(), 503u);
        EXPECT_EQ(a->properties[5].ints.front(), -3);
        EXPECT_EQ(a->properties[5].ints.back(), 499);
        // A zlib array of one-byte 'c' elements reads as the 'b' one.
        EXPECT_EQ(a->properties[6].ints, (std::vector<std::int64_t>{0, 127, 255}));
        ASSERT_EQ(a->children.size(), 1u);
        EXPECT_EQ(a->children[0]->name, "Leaf");
        EXPECT_EQ(r.nodes[0]->find_child("Missing"), nullptr);
    }
}

// Each file has a single defect, and the only demand is that ok ends up false.
TEST(FbxBinary, DamagedRecordsClearOk) {
    const auto one = [](const std::string& prop) {
        return binary_fbx(7400, {{"N", {prop}, {}}});
    };
    // Forty bytes, exactly ten 32-bit integers. Compressing one byte less gives 39, so a count of
    // 10 no longer fits although the stream itself is valid.
    std::string zipped(4 * 10, '\x01');
    const std::string short_zip = test::zlib_bytes(zipped.substr(1));
    // 100000 zeros pack into very little. The case using its first 10 bytes claims 100000
    // elements, while 10 bytes at 1032 to 1 can yield at most 10320.
    const std::string bomb = test::zlib_bytes(std::string(100000, '\0'));
    std::string eight(8, '\0');
    std::string lying_list = binary_fbx(7400, {});
    // Cuts the empty file back to its 27-byte header, dropping the null record and footer, so that
    // a hand-encoded node can follow at offset 27.
    lying_list.resize(27);
    const BinNode n{"N", {test::prop_i32(1)}, {}};
    // The property really takes 5 bytes (type byte plus four), but the header declares 4 here and
    // 6 in the next file. The end offset stays correct, so the list length is the only lie.
    std::string before = lying_list + test::encode_node(n, 27, false, -1) + std::string(13, '\0');
    std::string after = lying_list + test::encode_node(n, 27, false, +1) + std::string(13, '\0');
    std::string past = binary_fbx(7400, {n});
    // The true end offset is 27 + 13 + 1 + 5 = 46; changing its low byte makes it 127 in a file of
    // 75 bytes.
    past[27] = '\x7f';  // end offset far beyond the file
    std::string backwards = binary_fbx(7400, {n});
    backwards[27] = 10;  // end offset before the record's own properties
    // Together with the byte above, these set the whole 32-bit little-endian field to 10.
    backwards[28] = backwards[29] = backwards[30] = 0;
    // The two oversized counts test separate limits: 268435457 is 2^28 + 1, while 268435456 passes
    // that limit but needs 2^31 bytes as doubles, one more than INT_MAX.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"properties end before the list length", before},
        {"properties end after the list length", after},
        {"end offset beyond the file", past},
        {"end offset before the properties", backwards},
        {"array encoding 2", one(prop_array('d', 1, 2, eight))},
        {"raw array of the wrong length", one(prop_array('d', 2, 0, eight))},
        {"zlib array one byte short", one(prop_array('i', 10, 1, short_zip))},
        {"zlib array that is no stream", one(prop_array('i', 2, 1, eight))},
        {"zlib bomb beyond 1032 to 1", one(prop_array('b', 100000, 1, bomb.substr(0, 10)))},
        {"array count above 2^28", one(prop_array('b', 268435457, 1, bomb))},
        {"array beyond INT_MAX bytes", one(prop_array('d', 268435456, 1, bomb))},
        {"array data past the file", one(prop_array('b', 100, 0, "") + std::string(5, 'x'))},
        {"string past the file", one(std::string("S\xff\xff\x00\x00", 5))},
        {"type code X", one("X")},
        {"cut inside a header", binary_fbx(7400, {n}).substr(0, 33)},
    };
    for (const auto& c : cases) EXPECT_FALSE(read_binary(c.file).ok) << c.name;
    // The control case: the same kind of array with all 40 bytes present reads, so the short one
    // fails for its length and not for being compressed.
    EXPECT_TRUE(read_binary(one(prop_array('i', 10, 1, test::zlib_bytes(zipped)))).ok);
}

// Records nested so that the innermost one sits at DEPTH.
BinNode chain(int depth) {
    BinNode n{"D", {}, {}};
    // Wraps from the inside out. The old n is copied into the new node's children before the
    // assignment replaces it, so chain(64) holds 65 records, with the top one at depth 0.
    for (int i = 0; i < depth; ++i) n = BinNode{"D", {test::prop_i32(i)}, {n}};
    return n;
}

// Nodes nested so that the innermost one sits at DEPTH.
std::string ascii_chain(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "D: " + std::to_string(i) + " {\n";
    s += "Leaf: 1\n";
    for (int i = 0; i < depth; ++i) s += "}\n";
    return s;
}

// Pins the depth limit from both sides, in both header widths and in ASCII, so moving it by one
// level in any reader fails here.
TEST(FbxDepth, SixtyFourLevelsBelowTheTopReadAndSixtyFiveDoNot) {
    for (const std::uint32_t version : {7400u, 7500u}) {
        EXPECT_TRUE(read_binary(binary_fbx(version, {chain(64)})).ok) << version;
        EXPECT_FALSE(read_binary(binary_fbx(version, {chain(65)})).ok) << version;
    }
    EXPECT_TRUE(read_ascii(ascii_chain(64)).ok);
    EXPECT_FALSE(read_ascii(ascii_chain(65)).ok);
}

// ---------------- ASCII ----------------

TEST(FbxAscii, PropertiesContinueAfterCommasAndSplitAtBlanks) {
    const Read r = read_ascii(
        "; FBX 7.4.0 project file\n; a comment line\nKey: 1,2,\n   3\nPair: 1 2 ; trailing\n"
        "Round: 2.5, -2.5, 1e3, .5, -0.49\nWords: \"quoted, \"\"\", Y, nan , inf,-\n"
        "Marker: *3 {\n\ta: 1,2,\n3\n} ; after\n  Empty:\nBig: 1e999, -1e999, 1e-999\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.nodes.size(), 7u);
    const FbxNode& key = *r.nodes[0];
    EXPECT_EQ(key.name, "Key");
    ASSERT_EQ(key.properties.size(), 3u);
    // The comma that ends the first line keeps the list open, so the 3 on the next line belongs to
    // Key.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(key.properties[i].type, 'D');
        EXPECT_EQ(key.properties[i].double_value, i + 1);
    }
    EXPECT_EQ(r.nodes[1]->properties.size(), 2u);
    const FbxNode& round = *r.nodes[2];
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and .5 gives 1, while -0.49 gives 0.
    // The double keeps the unrounded value.
    const std::int64_t ints[] = {3, -3, 1000, 1, 0};
    const double doubles[] = {2.5, -2.5, 1000, 0.5, -0.49};
    ASSERT_EQ(round.properties.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(round.properties[i].int_value, ints[i]) << i;
        EXPECT_EQ(round.properties[i].double_value, doubles[i]) << i;
    }
    const FbxNode& words = *r.nodes[3];
    // A comma inside quotes does not split, and two quoted strings may touch without a separator.
    // Unquoted nan and inf stay words, so they never become non-finite numbers.
    const char* texts[] = {"quoted, ", "", "Y", "nan", "inf", "-"};
    ASSERT_EQ(words.properties.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(words.properties[i].type, 'S') << i;
        EXPECT_EQ(words.properties[i].string_value, texts[i]) << i;
    }
    const FbxNode& marker = *r.nodes[4];
    ASSERT_EQ(marker.properties.size(), 1u);
    EXPECT_EQ(marker.properties[0].type, 'd');
    EXPECT_EQ(marker.properties[0].doubles, (std::vector<double>{1, 2, 3}));
    // The text states no element type, so the folded array offers its values both as doubles and
    // as integers.
    EXPECT_EQ(marker.properties[0].ints, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(marker.children.empty());
    EXPECT_EQ(r.nodes[5]->name, "Empty");
    EXPECT_TRUE(r.nodes[5]->properties.empty());
    const FbxNode& big = *r.nodes[6];
    ASSERT_EQ(big.properties.size(), 3u);
    EXPECT_EQ(big.properties[0].double_value, std::numeric_limits<double>::infinity());
    // Converting infinity to an integer would be undefined in C++, so the integer is expected to
    // stop at the largest 64-bit value.
    EXPECT_EQ(big.properties[0].int_value, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(big.properties[1].double_value, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(big.properties[2].double_value, 0.0);
}

TEST(FbxAscii, NestedNodesAndArraysFold) {
    const Read r = read_ascii(
        "Objects:  {\r\n\tGeometry: 12, \"Geometry::\", \"Mesh\" {\r\n"
        "\t\tVertices: *6 {\r\n\t\t\ta: 0,0,0,1.5,2,-3\r\n\t\t}\r\n"
        "\t\tPolygonVertexIndex: *2 {\r\n\t\t\ta: 0,-2\r\n\t\t}\r\n\t}\r\n}\r\n"
        "NoValues: *4 {\n}\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.nodes.size(), 2u);
    const FbxNode* g = r.nodes[0]->find_child("Geometry");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->properties[0].int_value, 12);
    EXPECT_EQ(g->properties[2].string_value, "Mesh");
    EXPECT_EQ(g->find_child("Vertices")->properties[0].doubles,
              (std::vector<double>{0, 0, 0, 1.5, 2, -3}));
    EXPECT_EQ(g->find_child("PolygonVertexIndex")->properties[0].ints,
              (std::vector<std::int64_t>{0, -2}));
    // A marker without values folds into an empty array.
    ASSERT_EQ(r.nodes[1]->properties.size(), 1u);
    EXPECT_EQ(r.nodes[1]->properties[0].type, 'd');
    EXPECT_TRUE(r.nodes[1]->properties[0].doubles.empty());
}

TEST(FbxAscii, BrokenTextClearsOk) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"unclosed quote", "Key: \"open\n"},
        {"stray closing brace", "Key: 1\n}\n"},
        {"line without a colon", "Key 1\n"},
        {"brace before the colon", "Key { : 1\n"},
        {"ends inside braces", "Key: {\n Child: 1\n"},
    };
    for (const auto& c : cases) EXPECT_FALSE(read_ascii(c.text).ok) << c.name;
    // Text with no nodes is a valid, empty document, not an error.
    EXPECT_TRUE(read_ascii("").ok);
    EXPECT_TRUE(read_ascii("; only a comment").ok);
}

// ---------------- Properties70 ----------------

TEST(FbxProperty70, EntriesNeedTheirValues) {
    const Read r = read_ascii(
        "Model: 1 {\n Properties70: {\n"
        "  P: \"Short\", \"Vector3D\", \"Vector\", \"\"\n"
        "  P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1.5,-2,3\n"
        "  P: \"Lcl Translation\", \"\", \"\", \"A\",9,9,9\n"
        "  P: \"UpAxis\", \"int\", \"Integer\", \"\",2\n }\n}\n");
    ASSERT_TRUE(r.ok);
    const FbxNode* model = r.nodes[0].get();
    // Distinct starting values show whether a failed lookup wrote to the output.
    double v[3] = {7, 8, 9};
    EXPECT_FALSE(fbx_property70(model, "Short", v, 3));
    EXPECT_EQ(v[0], 7);
    EXPECT_FALSE(fbx_property70(model, "Missing", v, 3));
    EXPECT_FALSE(fbx_property70(nullptr, "Lcl Translation", v, 3));
    // UpAxis is in this block, yet the lookup fails: it expects the node that has Properties70 as
    // a child, not the block itself.
    EXPECT_FALSE(fbx_property70(r.nodes[0]->find_child("Properties70"), "UpAxis", v, 1));
    EXPECT_EQ(v[2], 9);
    // The name occurs twice, and the first entry wins over the later 9,9,9. Values start after the
    // four leading strings, which is why Short, with nothing beyond them, fails.
    ASSERT_TRUE(fbx_property70(model, "Lcl Translation", v, 3));
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 3);
    double up = 1;
    ASSERT_TRUE(fbx_property70(model, "UpAxis", &up, 1));
    EXPECT_EQ(up, 2);
}

}  // namespace
}  // namespace zelkor
