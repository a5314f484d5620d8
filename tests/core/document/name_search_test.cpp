// Name-term search: splitting the query, folding capitals (ASCII, Latin-1,
// Latin Extended-A, the Vietnamese letters), name and identifier modes, and
// pre-order over nested matches.
#include <gtest/gtest.h>

#include "core/document/name_search.h"

namespace zelkor {
namespace {

TEST(NameSearch, SplitQueryTerms) {
    EXPECT_EQ(split_query_terms("door; window ;\t;  "),
              (std::vector<std::string>{"door", "window"}));
    EXPECT_EQ(split_query_terms("a b"), (std::vector<std::string>{"a b"}));
    EXPECT_TRUE(split_query_terms("").empty());
    EXPECT_TRUE(split_query_terms(";;; \t").empty());
    EXPECT_EQ(split_query_terms(";x;"), (std::vector<std::string>{"x"}));
}

TEST(NameSearch, FoldCase) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"TUONG Wall", "tuong wall"},
        {"\xC4\x90\xC6\xA0\xC6\xAF", "\xC4\x91\xC6\xA1\xC6\xB0"},      // Đ Ơ Ư
        {"\xE1\xBA\xA0\xE1\xBB\xB8", "\xE1\xBA\xA1\xE1\xBB\xB9"},      // Ạ Ỹ
        {"\xC3\x80\xC3\x9E", "\xC3\xA0\xC3\xBE"},                      // À Þ
        {"\xC3\x97\xC4\xB0", "\xC3\x97\xC4\xB0"},                      // × İ unchanged
        {"\xE1\xBA\xA1", "\xE1\xBA\xA1"},                              // ạ stays
        {"\xE1\xBA", "z"},  // cut short: the bytes there are give U+007A
        {"\x80x", "\xC2\x80x"},    // a stray continuation byte stands for itself
        {"AB\xC3\x80" "CD \xC4\x90" "Z", "ab\xC3\xA0" "cd \xC4\x91" "z"},  // ASCII runs round letters
        {"Q\xC3", "q\x03"},          // a lead byte alone at the end gives its own bits
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fold_case_utf8(c.in), c.out) << c.in;
}

TEST(NameSearch, NameAndIdentifierModes) {
    Document doc;
    SceneNode* a = doc.create_group(doc.root(), "Cửa chính");
    doc.create_group(a, "CỬA sổ");
    doc.create_group(doc.root(), "Wall__12.left");
    doc.create_group(doc.root(), "Panel [12]");
    doc.create_group(doc.root(), "Part 12");
    doc.root()->name = "cửa";
    const auto names = [](const std::vector<SceneNode*>& nodes) {
        std::vector<std::string> out;
        for (const SceneNode* n : nodes) out.push_back(n->name);
        return out;
    };
    EXPECT_EQ(names(find_nodes_by_query(*doc.root(), "cửa ; wall", false)),
              (std::vector<std::string>{"Cửa chính", "CỬA sổ", "Wall__12.left"}));
    EXPECT_EQ(names(find_nodes_by_query(*doc.root(), "12", true)),
              (std::vector<std::string>{"Wall__12.left", "Panel [12]"}));
    EXPECT_EQ(names(find_nodes_by_query(*doc.root(), "12", false)),
              (std::vector<std::string>{"Wall__12.left", "Panel [12]", "Part 12"}));
    EXPECT_TRUE(find_nodes_by_query(*doc.root(), " ; ", false).empty());
    // By identifier every term counts, in either embedding, on the folded name.
    doc.create_group(doc.root(), "DOOR__AB.front");
    EXPECT_EQ(names(find_nodes_by_query(*doc.root(), "zz; ab ;12", true)),
              (std::vector<std::string>{"Wall__12.left", "Panel [12]", "DOOR__AB.front"}));
    EXPECT_TRUE(find_nodes_by_query(*doc.root(), "left", true).empty());
}

}  // namespace
}  // namespace zelkor
