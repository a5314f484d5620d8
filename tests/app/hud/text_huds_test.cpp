// The text HUDs: the model counter row and when its lines fit, the two-point watermark, text
// notes with and without leaders and arrowheads, screen notes at their fractions, and the
// Text tool's edit box with the caret or the suggested text.
#include <gtest/gtest.h>

#include "app/actions/material_layers.h"
#include "app/actions/tag_actions.h"
#include "app/hud/hud_stage_fixture.h"
#include "core/foundation/utf8.h"
#include "tools/annotation_tools.h"
#include "tools/tool.h"

namespace zelkor {
namespace {

using testing::HudStageTest;
using testing::kStageH;
using testing::kStageW;
using Shot = HudStageTest::Shot;

// Drives the text HUD painters over staged state and checks what they emit. Most tests set state_,
// draw through on_canvas and read strings, origins, colours or strokes from the recorded batches;
// the edit box test also uses on_surface, because its highlight and white box are checked as
// pixels.
class TextHuds : public HudStageTest {
  protected:
    // Draws in left-to-right order, so index 0 is the layer line, 1 the tag line and 2 the
    // definition counts. The counter tests index texts and colours by that order.
    static void counters(GdiOverlay& p) {
        p.draw_layer_hud();
        p.draw_tag_hud();
        p.draw_defs_inst_hud();
    }
    // Keeps draw order and skips batches of other kinds, so index 0 is the first text batch, not
    // the first batch.
    static std::vector<Vec2> text_origins(const OverlayCanvas& c) {
        std::vector<Vec2> out;
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) out.push_back({b.x, b.y});
        return out;
    }
    static std::vector<PackedColour> text_colours(const OverlayCanvas& c) {
        std::vector<PackedColour> out;
        for (const OverlayBatch& b : c.batches)
            if (b.kind == kBatchText) out.push_back(b.colour);
        return out;
    }
};

TEST_F(TextHuds, TheCounterRowShowsOnlyWhereItFitsAndDropsLinesThatReachItsLimit) {
    state_.document.tags.clear();
    TextSize layer, tag;
    // This canvas is used only to measure. Taking the extents from the painter keeps the
    // thresholds below tied to the font in use instead of to fixed pixel widths.
    on_canvas([&](GdiOverlay& p) {
        const std::u16string l = utf8_to_utf16(current_layer_text()), g = utf8_to_utf16(current_tag_text());
        p.text_extent(l, static_cast<int>(l.size()), layer);
        p.text_extent(g, static_cast<int>(g.size()), tag);
    });
    ASSERT_GT(layer.cx, 0);
    struct Case {
        const char* name;
        std::int32_t width;
        std::size_t lines;
    };
    const std::int32_t tag_left = 12 + layer.cx + 16, defs_left = tag_left + tag.cx + 16;
    // The limit is the view width minus 240, and a line is drawn only if its left edge is strictly
    // below it. With tag_left at 128, a width of 368 puts the limit at 128 and drops the tag line,
    // while 369 keeps it. At 600 the expected count is worked out from the measured edges, since
    // it depends on the font.
    const Case cases[] = {
        {"wide: all three lines", 1400, 3},
        {"the tag line's left edge at the limit: dropped with the counts", 240 + tag_left, 1},
        {"one pixel more: the tag line", 240 + tag_left + 1, 2},
        {"the counts' left edge at the limit", 240 + defs_left, 2},
        {"12 + 40 < 360: the row is drawn", 600, 600 - 240 > defs_left ? 3u : 600 - 240 > tag_left ? 2u : 1u},
        {"52 >= 50: no row", 290, 0},
    };
    for (const Case& k : cases) {
        state_.view_width = k.width;
        const std::vector<std::u16string> t = texts(on_canvas(counters));
        // Must stop the test on a mismatch, as the checks below index t by the expected count.
        ASSERT_EQ(t.size(), k.lines) << k.name;
        if (k.lines > 0) {
            EXPECT_EQ(t[0], utf8_to_utf16(current_layer_text())) << k.name;
        }
        if (k.lines > 1) {
            EXPECT_EQ(t[1], u"Tag [\u2014] (none)") << k.name;
        }
        if (k.lines > 2) {
            EXPECT_EQ(t[2], u"Defs 0 \u00B7 Inst 0 \u00B7 unused=0") << k.name;
        }
    }
}

TEST_F(TextHuds, CountersAreGreyWithoutTagsOrDefinitionsAndColouredWithThem) {
    state_.view_width = 1400;
    state_.document.tags.clear();
    std::vector<PackedColour> c = text_colours(on_canvas(counters));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], packed_colour(180, 220, 255));
    EXPECT_EQ(c[1], packed_colour(120, 120, 120));
    EXPECT_EQ(c[2], packed_colour(120, 120, 120));
    state_.document.ensure_tag("Walls");
    c = text_colours(on_canvas(counters));
    // Two entries are enough here: only the tag line is read after the tag is added.
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[1], packed_colour(220, 200, 150));
    // The first ten characters cover the bracketed count and the space after it; the rest of the
    // line is left open.
    EXPECT_EQ(texts(on_canvas(counters))[1].substr(0, 10), u"Tag [1/1] ");
}

TEST_F(TextHuds, TheWatermarkShowsOnlyInTwoPointPerspective) {
    EXPECT_TRUE(texts(on_canvas([](GdiOverlay& p) { p.draw_two_point_watermark(); })).empty());
    input_state().two_point_perspective = true;
    const std::vector<std::u16string> t = texts(on_canvas([](GdiOverlay& p) { p.draw_two_point_watermark(); }));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], u"Two Point");
    EXPECT_EQ(t[1], u"Perspective");
}

TEST_F(TextHuds, ScreenNotesSitAtTheirFractionsOfTheView) {
    state_.view_width = 1000;
    state_.view_height = 800;
    TextNote note;
    note.text = "Entrance";
    note.screen_text = 1;
    note.screen_x = 0.5f;
    note.screen_y = 0.5f;
    state_.root_mesh->notes().push_back(note);
    // Notes that are dead or empty are skipped.
    TextNote dead = note;
    dead.alive = 0;
    state_.root_mesh->notes().push_back(dead);
    TextNote empty = note;
    empty.text.clear();
    state_.root_mesh->notes().push_back(empty);
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_text_notes(); });
    // One text proves that both the dead and the empty note were skipped, and makes index 0 the
    // live note.
    ASSERT_EQ(texts(c).size(), 1u);
    const Vec2 at = text_origins(c)[0];
    // Half of 1000 is 500 and half of 800 is 400, so the text starts 4 pixels right of the note's
    // point and 8 above it.
    EXPECT_FLOAT_EQ(at.x, 504.0f);
    EXPECT_GE(at.y, 392.0f);  // the run's top at the point, or its baseline below it
    EXPECT_LE(at.y, 392.0f + 20.0f);
}

TEST_F(TextHuds, ALeaderGetsAnArrowheadOnlyWhenLongerThanTenPixels) {
    struct Case {
        const char* name;
        Vec3 anchor;
        int grey_strokes;  // the leader, and the arrowhead's three sides
    };
    // 10 pixels per metre.
    const Case cases[] = {
        {"anchor at the text point: no leader", {0, 0, 0}, 0},
        {"10 pixels: a leader without a head", {1.0f, 0, 0}, 1},
        {"11 pixels: a leader and a head", {1.15f, 0, 0}, 1 + 3},
    };
    for (const Case& k : cases) {
        // Notes from the previous case must go, or their strokes and text would be counted again.
        state_.root_mesh->notes().clear();
        TextNote note;
        note.text = "Beam";
        note.position = {0, 0, 0};
        note.anchor = k.anchor;
        state_.root_mesh->notes().push_back(note);
        int grey = 0;
        const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_text_notes(); });
        // Only strokes in the leader's grey count, so strokes of another colour don't disturb the
        // total. A leader of 11.5 pixels gives 1 + 3 = 4.
        for (PackedColour colour : stroke_colours(c)) grey += colour == packed_colour(70, 70, 70);
        EXPECT_EQ(grey, k.grey_strokes) << k.name;
        ASSERT_EQ(texts(c).size(), 1u) << k.name;
        EXPECT_EQ(texts(c)[0], u"Beam");
    }
    // A broken or very long note still draws.
    state_.root_mesh->notes()[0].text = std::string("\xE2\x82", 2) + std::string(10000, 'a');
    // The note left by the last case now starts with two bytes of a three-byte UTF-8 sequence,
    // followed by 10,000 letters. Only the presence of one text is checked, not how the broken
    // bytes are shown.
    EXPECT_EQ(texts(on_canvas([](GdiOverlay& p) { p.draw_text_notes(); })).size(), 1u);
}

TEST_F(TextHuds, TheTextToolBoxShowsTheCaretOrTheSuggestedTextWhiteOnBlue) {
    state_.active_tool_kind = kToolText;
    auto tool = std::make_unique<TextTool>();
    tool->started = true;
    tool->anchor = {0, 0, 0};
    // Ownership moves to state_ on the next line; this pointer stays valid only while
    // state_.active_tool holds the tool.
    TextTool* raw = tool.get();
    state_.active_tool = std::move(tool);
    state_.typing.text.clear();
    state_.typing.text_suggested = false;
    std::vector<std::u16string> t = texts(on_canvas([](GdiOverlay& p) { p.draw_text_notes(); }));
    ASSERT_EQ(t.size(), 1u);
    // With nothing typed, the caret is the whole text.
    EXPECT_EQ(t[0], u"_");
    // A suggestion: no caret, white text on the selection blue, inside a white box.
    state_.typing.text = "2.50m";
    state_.typing.text_suggested = true;
    const OverlayCanvas c = on_canvas([](GdiOverlay& p) { p.draw_text_notes(); });
    t = texts(c);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], u"2.50m");
    EXPECT_EQ(text_colours(c)[0], packed_colour(255, 255, 255));
    const Shot s = on_surface([](GdiOverlay& p) { p.draw_text_notes(); });
    const gui::Point q = screen_of({0, 0, 0});
    // A lower bound, because the white glyphs cover part of the blue and their shape depends on
    // the font.
    EXPECT_GT(count_pixels(s, 0xFF3399FFu), 20);
    EXPECT_EQ(s.pixel(q.x + 3, q.y + 6), 0xFFFFFFFFu);
    // Not started: no box.
    raw->started = false;
    // The suggested text is still set, so the tool's started flag alone decides that nothing is
    // painted.
    EXPECT_EQ(painted_pixels(on_surface([](GdiOverlay& p) { p.draw_text_notes(); })), 0);
}

}  // namespace
}  // namespace zelkor
