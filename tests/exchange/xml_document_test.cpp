// The XML reader: element and attribute records, texts (first non-blank run, CDATA, raw
// entities), the 512-entry open stack, malformed input, the search helpers, entity decoding
// and the two number-list readers.
#include "exchange/xml_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zelkor {
namespace {

TEST(XmlDocument, RecordsElementsAttributesAndChildrenInDocumentOrder) {
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE x><r:root a='1'><e x=\"1\" y='two'/>"
        "<!-- c --><f xlink:href=\"u\">t</f></r:root>";
    XmlDocument doc;
    doc.parse(text);
    EXPECT_FALSE(doc.malformed);
    // The declaration, the DOCTYPE and the comment add no node. Opening tags number the rest:
    // #document 0, root 1, e 2, f 3, and the literal indices below rely on that order.
    ASSERT_EQ(doc.nodes.size(), 4u);
    EXPECT_EQ(doc.node(0).name, "#document");
    // An element name loses its prefix, so r:root is stored as root, while the attribute
    // xlink:href further down is found under its full name.
    EXPECT_EQ(doc.node(1).name, "root");
    EXPECT_EQ(doc.node(0).first_child, 1);
    const std::int32_t e = doc.child(1, "e");
    ASSERT_EQ(e, 2);
    EXPECT_EQ(doc.node(e).end_attribute - doc.node(e).first_attribute, 2u);
    EXPECT_EQ(doc.attribute(e, "x"), "1");
    EXPECT_EQ(doc.attribute(e, "y"), "two");
    EXPECT_EQ(doc.node(e).first_child, -1);
    EXPECT_EQ(doc.node(e).next_sibling, 3);
    EXPECT_EQ(doc.attribute(3, "xlink:href"), "u");
    EXPECT_EQ(doc.node(3).text, "t");
    EXPECT_TRUE(doc.attribute(3, "missing").empty());
    // A present attribute can have an empty value too, so the null data pointer is checked as well
    // as emptiness.
    EXPECT_EQ(doc.attribute(3, "missing").data(), nullptr);
}

TEST(XmlDocument, TextIsTheFirstNonBlankRunKeptRaw) {
    struct Case {
        const char* xml;
        const char* text;
    };
    // In the first case the blank run before b is passed over, hello is taken, and world after c
    // is not appended. In the fourth, a CDATA section holding one space counts as blank, so the
    // search goes on to later.
    const Case cases[] = {
        {"<a> \n <b/>hello<c/>world</a>", "hello"},
        {"<a>&lt;b&gt;</a>", "&lt;b&gt;"},
        {"<a><![CDATA[<b>x</b>]]></a>", "<b>x</b>"},
        {"<a>  <![CDATA[ ]]>later</a>", "later"},
        {"<a>\v</a>", "\v"},  // a vertical tab is no whitespace here
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        doc.parse(c.xml);
        EXPECT_FALSE(doc.malformed) << c.xml;
        EXPECT_EQ(doc.node(1).text, c.text) << c.xml;
    }
    XmlDocument cdata;
    cdata.parse("<a><![CDATA[<b>x</b>]]></a>");
    EXPECT_EQ(cdata.nodes.size(), 2u);  // no element for the tag inside CDATA
}

TEST(XmlDocument, QuirksOfTagsAndValues) {
    XmlDocument doc;
    doc.parse("<a x=1/>");
    ASSERT_EQ(doc.nodes.size(), 2u);
    // An unquoted value is not read as a value: x=1 leaves x empty and turns 1 into a second
    // attribute name.
    EXPECT_EQ(doc.node(1).end_attribute - doc.node(1).first_attribute, 2u);
    EXPECT_EQ(doc.attributes[0].name, "x");
    EXPECT_TRUE(doc.attributes[0].value.empty());
    EXPECT_EQ(doc.attributes[1].name, "1");

    // A mismatched closing tag closes the open element; one at the top level pops nothing.
    XmlDocument closing;
    closing.parse("</z><a><b></x><c/></a>");
    EXPECT_FALSE(closing.malformed);
    // The c element sits beside b because the mismatched tag has already closed b. If that tag
    // were ignored, the final one would close b instead and a would stay open, making the input
    // malformed.
    ASSERT_EQ(closing.nodes.size(), 4u);
    EXPECT_EQ(closing.node(1).first_child, 2);
    EXPECT_EQ(closing.node(2).next_sibling, 3);

    // A comment opener followed by '>' already ends the comment.
    XmlDocument comment;
    comment.parse("<a><!-->x<b/></a>");
    EXPECT_EQ(comment.node(1).text, "x");
    EXPECT_EQ(comment.nodes.size(), 3u);

    XmlDocument empty;
    empty.parse("");
    EXPECT_FALSE(empty.malformed);
    // Even empty input leaves the #document node, so index 0 exists after the parse.
    EXPECT_EQ(empty.nodes.size(), 1u);
}

TEST(XmlDocument, MalformedInputKeepsWhatWasRead) {
    struct Case {
        std::string xml;
        std::size_t nodes;
    };
    // Each count includes #document. In the third case the unclosed comment swallows the b tag,
    // leaving only #document and a.
    const Case cases[] = {
        {"<a><b/><c>", 4},     // left open
        {"<a><b x=\"1\"", 3},  // tag cut off: its node is recorded
        {"<a><!-- never closed <b/></a>", 2},
        {"<a><![CDATA[ no end", 2},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        doc.parse(c.xml);
        EXPECT_TRUE(doc.malformed) << c.xml;
        EXPECT_EQ(doc.nodes.size(), c.nodes) << c.xml;
    }
}

TEST(XmlDocument, NestingStopsAt512OpenEntries) {
    // Builds depth nested elements: depth - 1 wrappers around one innermost element, which is
    // either self-closing or opened and closed.
    auto nested = [](int depth, bool last_self_closing) {
        std::string s;
        for (int i = 0; i < depth - 1; ++i) s += "<n>";
        s += last_self_closing ? "<n/>" : "<n></n>";
        for (int i = 0; i < depth - 1; ++i) s += "</n>";
        return s;
    };
    XmlDocument ok;
    ok.parse(nested(511, false));
    // The document itself takes one of the 512 entries, so 511 open elements just fit. A
    // self-closing element at level 512 needs no entry and passes, but an opened one there is
    // refused.
    EXPECT_FALSE(ok.malformed);
    EXPECT_EQ(ok.nodes.size(), 512u);
    XmlDocument leaf;
    leaf.parse(nested(512, true));
    EXPECT_FALSE(leaf.malformed);
    XmlDocument deep;
    deep.parse(nested(512, false));
    EXPECT_TRUE(deep.malformed);
    EXPECT_EQ(deep.nodes.size(), 513u);  // the offending element is recorded
    XmlDocument huge;
    huge.parse(std::string(200000, '<'));
    EXPECT_TRUE(huge.malformed);
}

TEST(XmlDocument, FindElementSearchesDepthFirstWithinItsBudget) {
    XmlDocument doc;
    // Nodes are a 1, b 2, c 3, the deep d 4 and the shallow d 5. The last argument of find_element
    // is how many levels below the start may be searched: 0 tests the start alone, and the deep d
    // needs 3.
    doc.parse("<a><b><c><d/></c></b><d/></a>");
    EXPECT_EQ(doc.find_element(1, "a", 0), 1);
    EXPECT_EQ(doc.find_element(1, "b", 0), -1);
    EXPECT_EQ(doc.find_element(1, "d", 1), 5);  // the shallow d, one level down
    EXPECT_EQ(doc.find_element(1, "d", 3), 4);  // document order: the deep one comes first
    EXPECT_EQ(doc.find_element(1, "zz", 9), -1);
    EXPECT_EQ(doc.child(1, "d"), 5);
    EXPECT_EQ(doc.child(1, "c"), -1);
}

TEST(XmlDecode, TrimsAndDecodesEntities) {
    struct Case {
        const char* in;
        std::string out;
    };
    // Numeric references have three outcomes besides a normal character: a value above 0x10FFFF
    // vanishes, zero and surrogates become U+FFFD, and one with bad or no digits, or with
    // 99999999999, stays as written.
    const Case cases[] = {
        {"  a &amp; b \t\r\n", "a & b"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&unknown; & alone", "&unknown; & alone"},
        {"&#x110000;x", "x"},
        {"&#xE9;&#x20AC;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"&#0;&#xD800;&#xDFFF;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#12a;&#;&#x;&#99999999999;", "&#12a;&#;&#x;&#99999999999;"},
        {"&verylongname;", "&verylongname;"},
    };
    for (const Case& c : cases) EXPECT_EQ(xml_decode_text(c.in), c.out) << c.in;
}

TEST(NumberLists, DoublesSkipUnreadableTokens) {
    // The old 99 must be gone afterwards: the reader replaces the list and does not append to it.
    std::vector<double> v{99};
    parse_double_list("1 2.5e1 abc 3", v);
    EXPECT_EQ(v, (std::vector<double>{1, 25, 3}));
    // A comma does not separate numbers: 1 is read and the remaining ,5 yields nothing.
    parse_double_list("1,5", v);
    EXPECT_EQ(v, (std::vector<double>{1}));
    // A leading plus makes a token unreadable, and 1e999 is beyond the range of a double, so both
    // are dropped and later values move up.
    parse_double_list("+1 -2 1e999 4", v);
    EXPECT_EQ(v, (std::vector<double>{-2, 4}));
    // Infinity and NaN are accepted as numbers, so a caller that needs finite values has to check
    // for them.
    parse_double_list("inf nan", v);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::isinf(v[0]));
    EXPECT_TRUE(std::isnan(v[1]));
    parse_double_list("", v);
    EXPECT_TRUE(v.empty());
}

TEST(NumberLists, IndicesMarkUnreadableTokens) {
    std::vector<std::uint32_t> v;
    // Unreadable tokens keep a place here, unlike in the double reader. Eight tokens give nine
    // entries, because 7x yields 7 and then a bad mark for the leftover x. The value 4294967295
    // comes out as the bad mark, so 4294967294 is the largest usable index.
    parse_index_list("0 -1 7x 4294967295 4294967294 -0 99999999999999999999 \t 5", v);
    EXPECT_EQ(v, (std::vector<std::uint32_t>{0, kXmlBadIndex, 7, kXmlBadIndex, kXmlBadIndex,
                                             4294967294u, 0, kXmlBadIndex, 5}));
}

}  // namespace
}  // namespace zelkor
