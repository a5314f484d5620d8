// Cut-list nesting: the sheet checks and row refusals in their order, orientations and the
// grain, the copy limit, first-fit strips and their accounting, the cut order, and the
// grouping of a mixed list into boards.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "generators/nesting.h"

namespace zelkor {
namespace {

// The defaults match sheet(): 0.018 thick, "MDF", no grain, no finished faces. A row that names
// only size and quantity therefore passes the board and finish checks, and a case changes just the
// argument it is about.
CutListPart row(const char* name, float w, float h, std::int32_t quantity, NestGrain grain = kNestGrainNone,
                std::uint8_t faces = 0, float thickness = 0.018f, const char* material = "MDF") {
    CutListPart p;
    p.name = name;
    p.width = w;
    p.height = h;
    p.quantity = quantity;
    p.grain = grain;
    p.finished_faces = faces;
    p.thickness = thickness;
    p.material = material;
    return p;
}

// One finished face is enough for rows that need 0 or 1, while a row that needs 2 is refused. The
// sheet is grained by default, so a row with a grain is locked to one orientation unless the
// caller passes false.
NestSheet sheet(float trim = 0.0f, float kerf = 0.0032f, bool grained = true) {
    NestSheet s;
    s.width = 2.44f;
    s.height = 1.22f;
    s.thickness = 0.018f;
    s.material = "MDF";
    s.edge_trim = trim;
    s.saw_kerf = kerf;
    s.grained = grained;
    s.finished_faces = 1;
    return s;
}

// Part, kerf, headroom, tail, offcut and sliver areas add up to the usable area.
void expect_accounted(const NestResult& r) {
    // The sum is checked sheet by sheet, so an area booked to the wrong sheet fails even when the
    // totals agree. Each sheet of a result has the same usable area, hence the single value on the
    // right.
    for (const NestSheetLayout& s : r.sheets) {
        const float sum = s.part_area + s.kerf_area + s.headroom + s.tail + s.offcut + s.sliver;
        EXPECT_NEAR(sum, r.usable_area, 1e-4f);
    }
}

TEST(Nesting, TheWardrobeList) {
    const char* m = "MDF melamine";
    const std::vector<CutListPart> parts = {
        row("hong tu", 0.56f, 2.0f, 2, kNestGrainAlongHeight, 0, 0.018f, m),
        row("noc day", 0.56f, 1.164f, 2, kNestGrainAlongHeight, 0, 0.018f, m),
        row("vach giua", 0.56f, 1.964f, 1, kNestGrainAlongHeight, 0, 0.018f, m),
        row("dot", 0.55f, 0.578f, 4, kNestGrainAlongHeight, 0, 0.018f, m),
        row("canh", 0.582f, 1.98f, 2, kNestGrainAlongHeight, 0, 0.018f, m),
        row("vach hau", 1.164f, 1.964f, 1, kNestGrainAlongHeight, 1, 0.005f, m),
    };
    // The trim comes off both edges of each dimension: 2.44 - 2 * 0.005 = 2.43 and 1.22 - 0.01 =
    // 1.21. The material must be replaced as well, because sheet() says "MDF" and each row here
    // would be refused.
    NestSheet s = sheet(0.005f);
    s.material = m;
    const NestResult r = nest_parts(parts, s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.usable_width, 2.43f, 1e-6f);
    EXPECT_NEAR(r.usable_height, 1.21f, 1e-6f);
    EXPECT_EQ(r.sheets.size(), 4u);
    EXPECT_EQ(r.strip_count(), 7u);
    // Utilisation is measured against the usable area of the sheets opened. The placed parts cover
    // 8.21984, four sheets offer 4 * 2.43 * 1.21 = 11.7612, and the ratio 0.6989 is compared as a
    // whole number of ten-thousandths.
    EXPECT_EQ(std::lround(r.utilisation * 10000.0f), 6989);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].row, 5u);
    EXPECT_EQ(r.refused[0].name, "vach hau");
    EXPECT_EQ(r.refused[0].reason, "part is not on this board -- material and thickness must both match the sheet");
    // The copies of the five accepted rows: 2 + 2 + 1 + 4 + 2 = 11. The refused back panel is left
    // out.
    EXPECT_EQ(r.instances, 11u);
    EXPECT_EQ(r.placed, 11u);
    EXPECT_EQ(r.grain_locked, 11u);
    EXPECT_EQ(r.rotated, 11u);  // along_height on a grained sheet: every copy turned
    // This counter goes by rows, not copies: five accepted rows ask for no finished face, although
    // they make 11 copies.
    EXPECT_EQ(r.unfinished, 5u);
    expect_accounted(r);
}

TEST(Nesting, SheetChecksInTheirOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width, height, thickness, trim, kerf;
        std::uint8_t faces;
        bool rows;
        const char* error;
    };
    // Several cases carry more than one fault, and the expected message shows which check runs
    // first. The first case is wrong in size, thickness, trim, kerf and faces, yet reports the
    // size. For a height of 1, trim 0.5 leaves exactly 0, 0.6 leaves -0.2 and 0.4998 leaves
    // 0.0004, which is positive but under the fit tolerance. A kerf equal to the usable height of
    // 1 is already too wide.
    const Case cases[] = {
        {0, 0, 0, -1, -1, 9, true, "sheet width and height must be positive finite lengths"},
        {2, nan, 0.018f, 0, 0, 1, true, "sheet width and height must be positive finite lengths"},
        {2, 1, 0, -1, 0, 1, true, "sheet thickness must be a positive finite length"},
        {2, 1, 0.018f, -1, -1, 1, true, "sheet edge trim must be a non-negative finite length"},
        {2, 1, 0.018f, nan, 0, 1, true, "sheet edge trim must be a non-negative finite length"},
        {2, 1, 0.018f, 0, -0.1f, 9, true, "saw kerf must be a non-negative finite length"},
        {2, 1, 0.018f, 0, 0, 3, true, "sheet finished_faces must be 0, 1 or 2"},
        {2, 1, 0.018f, 0.5f, 0, 1, true, "edge trim leaves no usable sheet"},
        {2, 1, 0.018f, 0.6f, 0, 1, true, "edge trim leaves no usable sheet"},
        {2, 1, 0.018f, 0.4998f, 0, 1, true, "usable sheet is smaller than the fit tolerance -- check the units"},
        {2, 1, 0.018f, 0, 1.0f, 1, true, "saw kerf is wider than the usable sheet"},
        {2, 1, 0.018f, 0, 0, 1, false, "no parts"},
    };
    for (const Case& c : cases) {
        NestSheet s = sheet();
        s.width = c.width;
        s.height = c.height;
        s.thickness = c.thickness;
        s.edge_trim = c.trim;
        s.saw_kerf = c.kerf;
        s.finished_faces = c.faces;
        // A valid row goes with each sheet fault so that an empty list cannot be the cause of the
        // error. Only the last case drops it.
        const std::vector<CutListPart> parts =
            c.rows ? std::vector<CutListPart>{row("a", 0.1f, 0.1f, 1)} : std::vector<CutListPart>{};
        const NestResult r = nest_parts(parts, s);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.sheets.empty() && r.refused.empty());
    }
}

TEST(Nesting, RowRefusalsKeepTheOtherRows) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each of the first seven rows has a single fault, and its position is also the index of its
    // message in reasons. The good row must stay last, since pop_back removes it later to leave
    // only refused rows.
    std::vector<CutListPart> parts = {
        row("nan", nan, 0.1f, 1),
        row("negative", 0.1f, 0.1f, -1),
        row("faces", 0.1f, 0.1f, 1, kNestGrainNone, 3),
        row("grain", 0.1f, 0.1f, 1, 7),
        row("thin", 0.1f, 0.1f, 1, kNestGrainNone, 0, 0.005f),
        row("two faces", 0.1f, 0.1f, 1, kNestGrainNone, 2),
        row("long", 3.0f, 0.1f, 1, kNestGrainAlongWidth),
        row("kept", 0.5f, 0.4f, 2),
    };
    const char* reasons[] = {
        "part width and height must be positive finite lengths",
        "part quantity is negative",
        "part finished_faces must be 0, 1 or 2",
        "part grain must be none, along_width or along_height",
        "part is not on this board -- material and thickness must both match the sheet",
        "the sheet has fewer finished faces than the part needs",
        "part is larger than the usable sheet in every orientation its grain allows",
    };
    const NestResult r = nest_parts(parts, sheet());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.refused.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(r.refused[i].row, i);
        EXPECT_EQ(r.refused[i].name, parts[i].name);
        EXPECT_EQ(r.refused[i].reason, reasons[i]);
    }
    EXPECT_EQ(r.placed, 2u);
    // Every row refused: still ok, with no sheets and no utilisation.
    parts.pop_back();
    const NestResult none = nest_parts(parts, sheet());
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.sheets.empty());
    // The comparison is exact on purpose: with no sheets there is no area to divide by, and a NaN
    // from 0 / 0 would fail here.
    EXPECT_EQ(none.utilisation, 0.0f);
}

TEST(Nesting, TheCopyLimitIsSummedWithoutWrapping) {
    struct Case {
        std::vector<std::int32_t> quantities;
        bool ok;
    };
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    // The limit is 5000 copies over the whole list: 4000 + 1001 is refused though neither row
    // exceeds it alone. Two rows of 2147483647 would wrap to -2 in 32 bits and slip under the
    // limit, so the sum has to be wider or stop early.
    const Case cases[] = {
        {{5000}, true},
        {{5001}, false},
        {{4000, 1001}, false},
        {{big, big}, false},
        {{0, 5000}, true},
    };
    for (const Case& c : cases) {
        std::vector<CutListPart> parts;
        for (std::int32_t q : c.quantities) parts.push_back(row("p", 0.01f, 0.01f, q));
        // The parts are tiny and the kerf is zero, so 5000 copies cover only 0.5 of the sheet's
        // 2.9768 and size plays no part in the outcome.
        const NestResult r = nest_parts(parts, sheet(0.0f, 0.0f));
        EXPECT_EQ(r.ok, c.ok) << c.quantities.size() << " " << c.quantities[0];
        if (!c.ok) {
            EXPECT_EQ(r.error, "too many copies -- check the quantity column for a units mistake");
            // A list refused as a whole must not leave half-filled counters behind, even though
            // its rows were valid one by one.
            EXPECT_EQ(r.instances, 0u);
            EXPECT_EQ(r.unfinished, 0u);
        } else {
            EXPECT_EQ(r.placed, 5000u);
        }
    }
}

TEST(Nesting, OrientationsAndTheGrain) {
    // A grained row on an ungrained sheet: two orientations, counted as grain ignored.
    NestResult r = nest_parts({row("g", 0.3f, 1.0f, 2, kNestGrainAlongHeight)}, sheet(0, 0.0032f, false));
    ASSERT_TRUE(r.ok);
    // Ignored grain is counted once per row, while grain_locked and rotated count copies: the same
    // row of quantity 2 gives 1 here and 2 for rotated.
    EXPECT_EQ(r.grain_ignored, 1u);
    EXPECT_EQ(r.grain_locked, 0u);
    EXPECT_EQ(r.rotated, 2u);  // the longer side goes along the sheet's width first
    // along_width on a grained sheet keeps the part upright, even where turning would fit better.
    r = nest_parts({row("w", 0.3f, 1.0f, 2, kNestGrainAlongWidth)}, sheet());
    // Upright, the part's height of 1.0 still fits under 1.22, so the locked orientation is
    // placeable and nothing is refused.
    EXPECT_EQ(r.rotated, 0u);
    EXPECT_EQ(r.grain_locked, 2u);
    // Quantity 0: counted by its finishing, not placed.
    r = nest_parts({row("z", 0.3f, 0.3f, 0, kNestGrainNone, 1)}, sheet());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.zero_quantity, 1u);
    EXPECT_EQ(r.single, 1u);
    EXPECT_EQ(r.instances, 0u);
    EXPECT_TRUE(r.sheets.empty());
}

TEST(Nesting, StripsTailsAndTheCutOrder) {
    // A part exactly as wide as the usable sheet fits; its strip has no tail (a sliver).
    NestResult r = nest_parts({row("full", 2.43f, 0.5f, 1)}, sheet(0.005f));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.sheets.size(), 1u);
    // The tail has to be exactly zero. The usable width comes from a float subtraction, and a tiny
    // remainder of it must not appear as a tail or cause a crosscut.
    EXPECT_EQ(r.sheets[0].strips[0].tail_width, 0.0f);
    EXPECT_EQ(r.sheets[0].crosscuts, 0u);
    expect_accounted(r);

    // Tall parts first: strips bottom to top, parts left to right, one cut order.
    r = nest_parts({row("small", 0.5f, 0.3f, 3), row("tall", 0.6f, 0.5f, 2)}, sheet(0.0f, 0.01f));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.sheets.size(), 1u);
    const NestSheetLayout& s = r.sheets[0];
    ASSERT_EQ(s.strips.size(), 2u);
    EXPECT_EQ(s.strips[0].height, 0.5f);
    // The strip fills as 0.6 + 0.6 + 0.5 + 0.5 = 2.2 plus a 0.01 kerf after each part, which
    // leaves 0.2. The third small part needs 0.5 and opens a second strip at 0.5 + 0.01 = 0.51.
    EXPECT_EQ(s.strips[0].parts, 4u);  // both tall ones, then two small ones beside them
    EXPECT_NEAR(s.strips[1].y, 0.51f, 1e-6f);
    EXPECT_EQ(s.strips[1].parts, 1u);
    EXPECT_EQ(s.rips, 2u);  // between the strips, and the offcut above
    // The second strip ends at 0.51 + 0.3 = 0.81, and the rip that frees the offcut takes another
    // 0.01, leaving 0.4.
    EXPECT_NEAR(s.offcut_height, 1.22f - 0.81f - 0.01f, 1e-5f);
    for (std::size_t i = 0; i < r.cut_order.size(); ++i) {
        const NestPlacement& p = r.cut_order[i];
        EXPECT_EQ(p.order, i);
        if (i > 0) {
            const NestPlacement& q = r.cut_order[i - 1];
            // Within a strip x must grow strictly, so two parts at the same place fail too. The
            // sheet needs no comparison because the test has asserted that there is only one.
            EXPECT_TRUE(q.strip < p.strip || (q.strip == p.strip && q.x < p.x));
        }
    }
    EXPECT_EQ(r.cut_order[0].part, 1u);
    EXPECT_EQ(r.cut_order[0].copy, 0u);
    // Four kerfs are taken for four parts: three between them and one that cuts off the tail.
    EXPECT_NEAR(s.strips[0].tail_width, 2.44f - 2.2f - 0.04f, 1e-5f);
    expect_accounted(r);
    EXPECT_NEAR(r.gross_utilisation, r.part_area / (2.44f * 1.22f), 1e-6f);
}

TEST(Nesting, BoardKeysAndPiles) {
    EXPECT_EQ(board_key("MDF", 0.018f), "MDF 18.0 mm");
    EXPECT_EQ(board_key("", 0.005f), "5.0 mm");
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(board_key("MDF", bad), "MDF ? mm");
    // The point whatever the locale.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer that the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const std::string key = board_key("Ply", 0.0125f);
    // The locale belongs to the whole process, so it is put back before any check and later tests
    // do not inherit the comma.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(key, "Ply 12.5 mm");

    EXPECT_EQ(group_parts_by_board({}).error, "no parts");
    // Rows 0 and 2 share a key and form one pile, although row 2 has a negative quantity. Row 3
    // has no valid thickness but is still kept, in a pile of its own, and counted in
    // bad_thickness.
    const BoardGrouping g = group_parts_by_board({row("a", 1, 1, 2), row("b", 1, 1, 3, 0, 0, 0.005f),
                                                  row("c", 1, 1, -4), row("d", 1, 1, 1, 0, 0, 0.0f)});
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.row_count, 4u);
    EXPECT_EQ(g.bad_thickness, 1u);
    ASSERT_EQ(g.piles.size(), 3u);
    EXPECT_EQ(g.piles[0].key, "MDF 18.0 mm");
    EXPECT_EQ(g.piles[0].rows, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(g.piles[0].instances, 2u);  // the negative quantity adds nothing
    EXPECT_EQ(g.piles[1].key, "MDF 5.0 mm");
    EXPECT_EQ(g.piles[2].key, "MDF ? mm");
    EXPECT_TRUE(is_non_negative_finite(0.0f));
    EXPECT_FALSE(is_non_negative_finite(-0.001f));
    EXPECT_FALSE(is_non_negative_finite(std::numeric_limits<float>::infinity()));
    // GTEST_SKIP returns from the test, so it has to stay last: by then each check above has run,
    // and only the locale part is reported as not exercised.
    if (!switched) GTEST_SKIP() << "no comma locale installed";
}

}  // namespace
}  // namespace zelkor
