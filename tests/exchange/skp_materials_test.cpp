// The material-description scanner, entity decoding, colours, safe file names and the
// recolouring of colorized textures.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "exchange/skp_materials.h"

namespace zelkor {
namespace {

TEST(SkpMaterialXml, ElementAttributes) {
    const std::string xml =
        "<mat:materialX colorRed=\"1\"/><mat:material name = 'Brick' colorRed=\"255\"\n"
        "  colorGreen=\"0\" bad colorBlue=\"128\"/><mat:material colorRed=\"7\"/>";
    const XmlAttributes a = xml_element_attributes(xml, "mat:material");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], (std::pair<std::string, std::string>{"name", "Brick"}));
    EXPECT_EQ(*find_attribute(a, "colorRed"), "255");
    // "bad colorBlue" is the text before the next '=': a name nobody looks up.
    EXPECT_EQ(find_attribute(a, "colorBlue"), nullptr);
    EXPECT_TRUE(xml_element_attributes(xml, "mat:texture").empty());
    EXPECT_TRUE(xml_element_attributes("<mat:material", "mat:material").empty());

    // Faults keep what was read before them.
    struct Case {
        const char* xml;
        std::size_t count;
    };
    for (const Case& c : {Case{"<e a=\"1\" b=2 c=\"3\">", 1}, Case{"<e a=\"1\" b=\"2", 1},
                          Case{"<e a=\"1\" b", 1}, Case{"<e>a=\"1\"", 0}, Case{"<e/ a=\"1\"", 0},
                          Case{"<e\ta='x' b=\"y\"", 2}}) {
        EXPECT_EQ(xml_element_attributes(c.xml, "e").size(), c.count) << c.xml;
    }
}

TEST(SkpMaterialXml, Entities) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case{"&lt;Brick&gt;", "<Brick>"},
             Case{"a&amp;b&quot;&apos;", "a&b\"'"},
             Case{"&#65;&#x42;&#X63;", "ABc"},
             Case{"&#233;&#x20AC;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
             Case{"&#0;&#xD800;&#x110000;&#99999999999999999999;",
                  "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
             Case{"&nbsp; & &#; &#x; &#12a; &lt", "&nbsp; & &#; &#x; &#12a; &lt"},
             Case{"&&amp;", "&&"},
         }) {
        EXPECT_EQ(decode_xml_entities(c.in), c.out) << c.in;
    }
    // Many '&' without a ';' stay linear (the next ';' is looked up once).
    const std::string many(1 << 20, '&');
    EXPECT_EQ(decode_xml_entities(many), many);
}

TEST(SkpMaterialXml, NumbersAndColours) {
    const XmlAttributes a = {{"colorRed", "255"}, {"colorGreen", "0"}, {"colorBlue", "128"},
                             {"x", " 2.5e1"}, {"nan", "nan"}, {"inf", "1e999"}, {"text", "abc"},
                             {"empty", ""}};
    EXPECT_EQ(skp_colour_channel(a, "colorRed"), 1.0f);
    EXPECT_EQ(skp_colour_channel(a, "colorGreen"), 0.0f);
    EXPECT_NEAR(skp_colour_channel(a, "colorBlue"), 0.252, 0.001);
    EXPECT_NEAR(skp_colour_channel(a, "missing"), 0.615, 0.001);
    EXPECT_EQ(attribute_number(a, "x", 0), 25);
    for (const char* fallback : {"nan", "inf", "text", "empty", "missing"}) {
        EXPECT_EQ(attribute_number(a, fallback, 7), 7) << fallback;
    }
    // Numbers read the same under a locale whose decimal mark is a comma.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(attribute_number({{"v", "0.5"}}, "v", 0), 0.5);
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(SkpMaterialXml, SafeFileNames) {
    EXPECT_EQ(safe_file_name("a/b:c."), "a_b_c");
    EXPECT_EQ(safe_file_name("<>:\"/\\|?*\x01x"), "__________x");
    EXPECT_EQ(safe_file_name(" .. . "), "texture");
    EXPECT_EQ(safe_file_name(".."), "texture");
    EXPECT_EQ(safe_file_name(""), "texture");
    EXPECT_EQ(safe_file_name("Wood"), "Wood");
}

TEST(SkpColorize, HslRoundTripsAndShifts) {
    const Hsl red = rgb_to_hsl(1, 0, 0);
    EXPECT_EQ(red.h, 0);
    EXPECT_EQ(red.s, 1);
    EXPECT_EQ(red.l, 0.5);
    EXPECT_NEAR(rgb_to_hsl(0, 0, 1).h, 2.0 / 3, 1e-12);
    EXPECT_EQ(rgb_to_hsl(0.3, 0.3, 0.3).s, 0);
    EXPECT_NEAR(hue_to_rgb(0, 1, 1.0 / 3 + 1), 1, 1e-12);

    // Replace hue: every pixel takes the target's hue.
    std::uint8_t px[8] = {200, 40, 40, 9, 40, 200, 40, 7};
    colorize_texture(px, 2, {0, 0, 1}, {0.5, 0.5, 0.5}, true);
    EXPECT_EQ(px[3], 9);
    EXPECT_EQ(px[7], 7);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(rgb_to_hsl(px[4 * i] / 255.0, px[4 * i + 1] / 255.0, px[4 * i + 2] / 255.0).h,
                    2.0 / 3, 0.01);
    }
    // Shift: the difference of target and average hue is added (red -> green moves by 1/3).
    std::uint8_t shifted[4] = {255, 0, 0, 255};
    colorize_texture(shifted, 1, {0, 1, 0}, {1, 0, 0}, false);
    EXPECT_EQ(shifted[0], 0);
    EXPECT_EQ(shifted[1], 255);
    EXPECT_EQ(shifted[2], 0);
    // A grey target takes the saturation away.
    std::uint8_t grey[4] = {255, 0, 0, 1};
    colorize_texture(grey, 1, {0.5, 0.5, 0.5}, {1, 0, 0}, false);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
}

}  // namespace
}  // namespace zelkor
