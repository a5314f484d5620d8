// A small non-validating XML reader for the COLLADA importer: one linear scan turns a whole
// text held by the caller into a flat array of element records and one array of attributes.
// Names, values and texts are views into the caller's buffer (no copies, no decoding while
// parsing); the buffer must outlive the document. Nesting is capped at 511 elements, parsing
// uses explicit stacks, and the only failure signal is `malformed`. Cost: linear in the text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

struct XmlNode {
    std::string_view name;  // after the first ':' of the tag name
    std::uint32_t first_attribute = 0;
    std::uint32_t end_attribute = 0;
    std::string_view text;  // first non-blank run of character data or CDATA, raw
    std::int32_t first_child = -1;
    std::int32_t next_sibling = -1;
};

struct XmlAttribute {
    std::string_view name;   // as written, prefix kept
    std::string_view value;  // raw bytes between the quotes; empty when unquoted
};

class XmlDocument {
  public:
    // Open elements allowed at once, the root record included.
    static constexpr std::size_t kMaxOpenElements = 512;

    std::vector<XmlNode> nodes;
    std::vector<XmlAttribute> attributes;
    bool malformed = false;

    XmlDocument() = default;

    // Parses TEXT into records (index 0 is the root "#document").
    void parse(std::string_view text);

    const XmlNode& node(std::int32_t index) const { return nodes[static_cast<std::size_t>(index)]; }
    // First direct child of INDEX named NAME, or -1.
    std::int32_t child(std::int32_t index, std::string_view name) const;
    // Value of the first attribute of INDEX named NAME; an empty view when none.
    std::string_view attribute(std::int32_t index, std::string_view name) const;
    // Depth-first search in document order from START (itself first) down DEPTH levels.
    std::int32_t find_element(std::int32_t start, std::string_view name, int depth) const;
};

// Trimmed of the four whitespace bytes, with the five named entities and numeric character
// references decoded (code point 0 and surrogates become U+FFFD).
std::string xml_decode_text(std::string_view text);

// Every number of TEXT (whitespace separated) in order; unreadable tokens are skipped. When
// FIRST_BAD is given it receives the first token that is not wholly one number ("1,5": a
// decimal comma), or an empty view.
void parse_double_list(std::string_view text, std::vector<double>& out,
                       std::string_view* first_bad = nullptr);

// Every integer token of TEXT in order; anything unreadable or outside 0..4294967294 becomes
// kXmlBadIndex (all bits set).
inline constexpr std::uint32_t kXmlBadIndex = 0xFFFFFFFFu;
void parse_index_list(std::string_view text, std::vector<std::uint32_t>& out);

// True for space, tab, line feed and carriage return.
inline bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace zelkor
