// Joined Push Pull's modes, texts, typed grammar and tool state: the mode table, the repeat
// arm, the click on empty space, the typed texts (also under a comma locale) and the
// measurement box's texts.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/foundation/units.h"
#include "generators/jpp_modes.h"

namespace zelkor {
namespace {

// Drives the push-pull tool's state and its texts without a mesh. begin sets the mode and the
// picked faces; a click on empty space or a typed text then yields parameters, and remember stores
// a run's offset and segments in a JppLastParams and arms the repeat. Those remembered values are
// handed in by the caller, so they survive a change of mode and go before the mode's defaults. The
// parsing tests read lengths into metres and require the same result in a comma locale.
TEST(JppToolState, AClickOnEmptySpaceRunsOnlyModesWithAnOffsetAndThickenEndsThePrompt) {
    struct Case {
        std::uint32_t mode;
        bool run;
        double offset;
        bool exit;
    };
    // With nothing remembered the mode's default offset decides: -0.1 for mode 0 and 0.1 for mode
    // 1 run, while a default of 0 in modes 2 to 6 does not.
    const Case cases[] = {{0, true, -0.1, true}, {1, true, 0.1, false}, {2, false, 0, false}, {3, false, 0, false},
                          {4, false, 0, false},  {5, false, 0, false},  {6, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        JppToolState s;
        JppLastParams last;
        s.begin(c.mode, {4, 7});
        const JppEmptyClick click = s.click_empty_space(last);
        EXPECT_EQ(click.run, c.run);
        EXPECT_EQ(click.exit, c.exit);
        if (c.run) {
            EXPECT_EQ(click.params.mode, static_cast<std::int32_t>(c.mode));
            EXPECT_DOUBLE_EQ(click.params.offset, c.offset);
            EXPECT_EQ(click.params.segments, 6);
        }
    }
    // No faces, or an armed repeat: nothing runs, and the click disarms.
    JppToolState s;
    JppLastParams last;
    s.begin(1, {});
    EXPECT_FALSE(s.click_empty_space(last).run);
    s.begin(1, {3});
    JppParams p;
    p.offset = 0.25;
    p.segments = 9;
    // remember also sets the armed flag, so the next click is spent on disarming although a face
    // is picked.
    s.remember(p, last);
    EXPECT_FALSE(s.click_empty_space(last).run);
    EXPECT_FALSE(s.armed);
    // The remembered offset and segments serve the next click, whatever the mode's default.
    s.mode = 3;
    // Mode 3 did not run in the table above with its default of 0, so this run can only come from
    // the remembered 0.25. The face from the last begin is still picked.
    const JppEmptyClick again = s.click_empty_space(last);
    EXPECT_TRUE(again.run);
    EXPECT_DOUBLE_EQ(again.params.offset, 0.25);
    EXPECT_EQ(again.params.segments, 9);
}

TEST(JppToolState, TheRepeatArmIsTakenOnceAndThePromptFollowsIt) {
    JppToolState s;
    JppLastParams last;
    s.begin(1, {1});
    EXPECT_FALSE(s.take_repeat_armed());
    EXPECT_EQ(s.prompt(last), jpp_status_text(1, format_length_approx(0.1f, kUnitMillimetres)));
    JppParams p;
    s.remember(p, last);
    EXPECT_EQ(s.prompt(last),
              "JOINT: Modify parameters applicable to generated geometry or Select faces or click in empty space to exit");
    // Taking the flag clears it, so the second call finds nothing armed.
    EXPECT_TRUE(s.take_repeat_armed());
    EXPECT_FALSE(s.take_repeat_armed());
    // Only Vector mode tells about Shift; an unknown mode reads as Joint.
    for (std::int32_t mode = 0; mode < 7; ++mode)
        EXPECT_EQ(jpp_status_text(mode, "x").find("Shift to lock") != std::string::npos, mode == 3) << mode;
    EXPECT_EQ(jpp_status_text(1, "100mm"),
              "JOINT: Hover faces and ClickDown-Drag-Release or Click-Release-Drag-Click to push-pull them - TAB to "
              "cycle through selection modes [Surface] - Double-click to repeat push pull [100mm]");
    EXPECT_STREQ(jpp_mode(7).code, "JOINT");
    EXPECT_STREQ(jpp_mode(-1).code, "JOINT");
    EXPECT_STREQ(jpp_vcb_label(2), "Offset ; seg");
    EXPECT_STREQ(jpp_vcb_label(0), "Offset");
}

TEST(JppToolState, TypedTexts) {
    struct Case {
        const char* text;
        std::uint32_t mode;
        LengthUnit unit;
        std::int32_t kind;
        double offset;
        std::int32_t segments;
    };
    const LengthUnit mm = jpp_default_unit(kUnitMetres);
    // Kind 2 carries parameters, 1 is a zero offset and 0 is a text that can't be used. A bare
    // number takes the given unit, so 100 in millimetres is 0.1, and a suffix overrides it. Of two
    // lengths the later one counts: 5 ; 7 gives 0.007. A segment count ending in s is accepted in
    // mode 2 but not in mode 1, and 0s and 12345s are out of range. Spaces may surround the
    // semicolon but not split a number from its unit.
    const Case cases[] = {
        {"100", 1, mm, 2, 0.1, 6},
        {"10cm", 1, mm, 2, 0.1, 6},
        {"3\"", 1, mm, 2, 0.0762, 6},
        {"2ft", 1, mm, 2, 2 / 3.280839895013123, 6},
        {"-20", 0, mm, 2, -0.02, 6},
        {"1,5", 1, kUnitMetres, 2, 1.5, 6},
        {"5 ; 7", 1, mm, 2, 0.007, 6},
        {"100;3", 1, mm, 2, 0.003, 6},
        {"100;4s", 2, mm, 2, 0.1, 4},
        {"4s", 2, mm, 2, 0.0, 4},  // the remembered offset: Round's default 0
        {"0s", 2, mm, 0, 0, 0},
        {"12345s", 2, mm, 0, 0, 0},
        {"4s", 1, mm, 0, 0, 0},
        {"0", 1, mm, 1, 0, 0},
        {"0mm", 1, mm, 1, 0, 0},
        {"-0.0000000001", 1, kUnitMetres, 1, 0, 0},
        {"abc", 1, mm, 0, 0, 0},
        {"1 m", 1, mm, 0, 0, 0},
        {"", 1, mm, 0, 0, 0},
        {"  ", 1, mm, 0, 0, 0},
        {"-", 1, mm, 0, 0, 0},
        {"1e3", 1, mm, 0, 0, 0},
        {"1.2.3", 1, mm, 0, 0, 0},
        {"20", 1, jpp_default_unit(kUnitCentimetres), 2, 0.2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JppToolState s;
        s.begin(c.mode, {});
        const JppTypedResult r = s.parse_typed(c.text, c.unit, JppLastParams{});
        EXPECT_EQ(r.kind, c.kind);
        // The parameters are compared just for kind 2; the zeros in the other rows are fillers.
        if (c.kind == 2) {
            EXPECT_NEAR(r.params.offset, c.offset, 1e-12);
            EXPECT_EQ(r.params.segments, c.segments);
            EXPECT_EQ(r.params.mode, static_cast<std::int32_t>(c.mode));
        }
    }
    EXPECT_EQ(jpp_default_unit(kUnitMetres), kUnitMillimetres);
    EXPECT_EQ(jpp_default_unit(kUnitInches), kUnitInches);
}

TEST(JppModes, TheRowsInMenuOrder) {
    struct Row {
        const char* suffix;
        const char* menu_label;
        const char* code;
        const char* icon;
        char hotkey;
    };
    const Row rows[7] = {
        {":thicken", "Thickener", "THICKEN", "JPP_icon_T.svg", 'T'},
        {":joint", "Joined Push Pull", "JOINT", "JPP_icon_J.svg", 'J'},
        {":round", "Round Push Pull", "ROUND", "JPP_icon_R.svg", 'R'},
        {":vector", "Vector Push Pull", "VECTOR", "JPP_icon_V.svg", 'V'},
        {":normal", "Normal Push Pull", "NORMAL", "JPP_icon_N.svg", 'N'},
        {":extrude", "Extrude Push Pull", "EXTRUDE", "JPP_icon_X.svg", 'X'},
        {":follow", "Follow Push Pull", "FOLLOW", "JPP_icon_F.svg", 'F'},
    };
    const std::vector<std::int32_t> order = jpp_menu_modes();
    // A hard stop, because the loop below uses each entry as an index into rows.
    ASSERT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    for (std::int32_t m : order) {
        const JppMode& mode = jpp_mode(m);
        EXPECT_EQ(mode.number, m);
        EXPECT_STREQ(mode.suffix, rows[m].suffix);
        EXPECT_STREQ(mode.menu_label, rows[m].menu_label);
        EXPECT_STREQ(mode.name, rows[m].menu_label);  // the undo label is the menu's name
        EXPECT_STREQ(mode.code, rows[m].code);
        EXPECT_STREQ(mode.icon, rows[m].icon);
        EXPECT_EQ(mode.hotkey, rows[m].hotkey);
    }
    // The title is separate from the name: mode 0 is named Thickener but titled Joined Push Pull.
    EXPECT_STREQ(jpp_mode(0).title, "Joined Push Pull");
    EXPECT_STREQ(jpp_mode(2).title, "Round Push Pull");
    EXPECT_STREQ(jpp_mode(1).tooltip, "Push-pull or thicken a surface");
    EXPECT_STREQ(jpp_mode(6).tooltip,
                 "Push pull following the directions at borders (kind of multi-face 'Smart Push Pull')");
    // Comparing addresses shows that the fallback is the table's own Joint row and not an equal
    // copy.
    for (std::int32_t outside : {7, -1, 1000})
        EXPECT_EQ(&jpp_mode(outside), &jpp_mode(1)) << outside;
}

TEST(JppModes, MeasurementTextsAndPreviewParameters) {
    EXPECT_EQ(jpp_measurement_text(1, 0.1, 6), format_length_approx(0.1f, kUnitMillimetres));
    EXPECT_EQ(jpp_measurement_text(2, -0.25, 4), format_length_approx(-0.25f, kUnitMillimetres) + " ; 4s");
    // A negative count is written as it is, without clamping.
    EXPECT_EQ(jpp_measurement_text(2, 0.1, -3), format_length_approx(0.1f, kUnitMillimetres) + " ; -3s");

    JppToolState s;
    JppLastParams last;
    s.begin(0, {1, 2});
    EXPECT_EQ(s.measurement_text(last), jpp_measurement_text(0, -0.1, 6));
    JppParams p = s.preview_params(last);
    EXPECT_EQ(p.mode, 0);
    EXPECT_DOUBLE_EQ(p.offset, -0.1);
    EXPECT_EQ(p.segments, 6);
    // Remembered values win over the mode's default; the vector is always X.
    JppParams run;
    run.offset = 0.3;
    run.segments = 3;
    run.vector = Vec3{0, 0, 1};
    s.mode = 2;
    s.remember(run, last);
    p = s.preview_params(last);  // armed or not: the preview's parameters carry no test
    EXPECT_DOUBLE_EQ(p.offset, 0.3);
    EXPECT_EQ(p.segments, 3);
    // The run was remembered with a vector along z, yet the preview gets x: offset and segments
    // are carried over, the vector is not.
    EXPECT_EQ(p.vector.x, 1.0f);
    EXPECT_EQ(p.vector.z, 0.0f);
    EXPECT_EQ(s.measurement_text(last), jpp_measurement_text(2, 0.3, 3));
}

TEST(JppModes, TypedNumbersReadTheSameUnderACommaLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the text the pointer refers to.
    const std::string saved = old ? old : "C";
    // Null means the locale is not installed and the current one stays in force; the parsing
    // checks run either way.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    double metres = 0.0;
    EXPECT_TRUE(parse_jpp_length("2.5", kUnitMetres, metres));
    EXPECT_DOUBLE_EQ(metres, 2.5);
    EXPECT_TRUE(parse_jpp_length("+12.5cm", kUnitMetres, metres));
    EXPECT_DOUBLE_EQ(metres, 0.125);
    JppToolState s;
    s.begin(1, {});
    const JppTypedResult r = s.parse_typed("1,5", kUnitMillimetres, JppLastParams{});
    // The locale belongs to the whole process, so it is put back before the last checks and the
    // skip; otherwise it would carry over into other tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(r.kind, 2);
    EXPECT_DOUBLE_EQ(r.params.offset, 0.0015);
    if (!switched) GTEST_SKIP() << "no comma locale installed";
}

TEST(JppModes, OffsetsThatCannotBeNumbers) {
    double metres = 0.0;
    // Four hundred digits exceed the largest double, about 1.8e308, so the text has to be refused
    // instead of becoming infinity.
    const std::string huge(400, '9');
    for (const std::string& text : {huge, std::string("nan"), std::string("inf"), std::string("+"),
                                    std::string("."), std::string("1 m"), std::string("--1")})
        EXPECT_FALSE(parse_jpp_length(text, kUnitMillimetres, metres)) << text;
    JppToolState s;
    s.begin(1, {});
    EXPECT_EQ(s.parse_typed(huge, kUnitMillimetres, JppLastParams{}).kind, 0);
    EXPECT_EQ(s.parse_typed("nan", kUnitMillimetres, JppLastParams{}).kind, 0);
    // Trailing point and a lone leading point belong to the number.
    EXPECT_TRUE(parse_jpp_length("5.", kUnitMetres, metres));
    EXPECT_DOUBLE_EQ(metres, 5.0);
    // The suffix m beats the millimetre default: half a metre, not half a millimetre.
    EXPECT_TRUE(parse_jpp_length("-.5m", kUnitMillimetres, metres));
    EXPECT_DOUBLE_EQ(metres, -0.5);
}

}  // namespace
}  // namespace zelkor
