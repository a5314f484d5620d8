// The XML reader: one pass with an open-element stack and a last-child stack, byte searches
// for every terminator, and the number-list and entity helpers the importer reads texts with.
#include "exchange/xml_document.h"

#include <charconv>
#include <cstring>

#include "core/foundation/utf8.h"

namespace zelkor {

namespace {

// Position of NEEDLE in TEXT at or after FROM, or TEXT's size.
std::size_t find_from(std::string_view text, std::size_t from, std::string_view needle) {
    const std::size_t at = text.find(needle, from);
    // A terminator that is missing thus reads as the end of the text; callers compare the result
    // with n so that they stop there and do not step past it.
    return at == std::string_view::npos ? text.size() : at;
}

bool has_non_space(std::string_view run) {
    for (const char c : run) {
        if (!is_xml_space(c)) return true;
    }
    return false;
}

}  // namespace

// Refills the node and attribute arrays from TEXT. MALFORMED can be set with a partly built tree
// left in place, so a caller has to test it before relying on the nodes. An empty TEXT gives the
// #document node alone and is not malformed.
void XmlDocument::parse(std::string_view text) {
    nodes.clear();
    attributes.clear();
    malformed = false;
    // A rough guess of one element per 256 bytes: a text of 1,048,576 bytes reserves 4112 nodes.
    // clear() keeps the capacity, so parsing again with the same object can reuse it.
    const std::size_t want = text.size() / 256 + 16;
    if (nodes.capacity() < want) nodes.reserve(want);

    XmlNode root;
    // Node 0 is the parent of the top-level elements and is never popped, so open.back() is valid
    // throughout the loop.
    root.name = "#document";
    nodes.push_back(root);
    std::vector<std::int32_t> open{0};
    // Runs parallel to OPEN: each entry is the newest child of the open element at the same depth,
    // or -1 while it has none. Both stacks must be pushed and popped together.
    std::vector<std::int32_t> last_child{-1};

    auto offer_text = [&](std::string_view run) {
        XmlNode& top = nodes[static_cast<std::size_t>(open.back())];
        // The first run that is not all white space wins, and it is kept untrimmed: in "<a> x <b/>
        // y</a>" the text of a is " x ", and " y" is ignored.
        if (top.text.empty() && has_non_space(run)) top.text = run;
    };

    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '<') {
            const std::size_t lt = find_from(text, i, "<");
            offer_text(text.substr(i, lt - i));
            i = lt;
            continue;
        }
        const std::string_view rest = text.substr(i);
        // Comments and CDATA have to be tested before the general "<!" branch below, which ends at
        // the first ">" and would cut them short when their content holds one.
        if (rest.starts_with("<!--")) {
            const std::size_t end = find_from(text, i, "-->");
            i = end == n ? n : end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t start = i + 9;
            const std::size_t end = find_from(text, start, "]]>");
            // CDATA content is offered as it stands, so markup characters inside it never start an
            // element.
            offer_text(text.substr(start, end - start));
            i = end == n ? n : end + 3;
            continue;
        }
        if (rest.starts_with("<?")) {
            const std::size_t end = find_from(text, i, "?>");
            i = end == n ? n : end + 2;
            continue;
        }
        if (rest.starts_with("<!") || rest.starts_with("</")) {
            const bool closing = rest[1] == '/';
            const std::size_t end = find_from(text, i, ">");
            i = end == n ? n : end + 1;
            // A closing tag ends the innermost open element; its name is not compared. The size
            // test keeps #document on the stack when there are more closing tags than open
            // elements.
            if (closing && open.size() > 1) {
                open.pop_back();
                last_child.pop_back();
            }
            continue;
        }

        // A start tag.
        std::size_t p = i + 1;
        const std::size_t name_start = p;
        while (p < n && !is_xml_space(text[p]) && text[p] != '/' && text[p] != '>') ++p;
        std::string_view name = text.substr(name_start, p - name_start);
        // Element names lose their namespace prefix, so "x:mesh" is stored and looked up as
        // "mesh". Attribute names keep theirs.
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos) name.remove_prefix(colon + 1);

        XmlNode node;
        node.name = name;
        // All attributes of a tag are appended before the next tag is read, so an element's
        // attributes are the contiguous range from first_attribute up to, but not including,
        // end_attribute.
        node.first_attribute = static_cast<std::uint32_t>(attributes.size());
        bool self_closing = false;
        bool ended = false;
        while (p < n) {
            const char c = text[p];
            if (is_xml_space(c)) {
                ++p;
            } else if (c == '/') {
                // Only a slash outside quotes gets here, since quoted values are consumed whole
                // below: <a p="x/y"> stays open.
                self_closing = true;
                ++p;
            } else if (c == '>') {
                ended = true;
                ++p;
                break;
            } else {
                const std::size_t a0 = p;
                while (p < n && text[p] != '=' && !is_xml_space(text[p]) && text[p] != '/' &&
                       text[p] != '>') {
                    ++p;
                }
                XmlAttribute attr;
                attr.name = text.substr(a0, p - a0);
                while (p < n && (is_xml_space(text[p]) || text[p] == '=')) ++p;
                if (p < n && (text[p] == '"' || text[p] == '\'')) {
                    const char quote = text[p];
                    const std::size_t v0 = p + 1;
                    // The value ends only at the same kind of quote, so it may hold the other
                    // kind, ">" or "/". With no closing quote it runs to the end of the text, the
                    // tag never ends, and the parse is malformed.
                    const std::size_t close = text.find(quote, v0);
                    const std::size_t v1 = close == std::string_view::npos ? n : close;
                    attr.value = text.substr(v0, v1 - v0);
                    p = v1 == n ? n : v1 + 1;
                }
                // A stray "=" with no name before it is consumed but not stored; consuming it is
                // what keeps the loop moving.
                if (!attr.name.empty()) attributes.push_back(attr);
            }
        }
        node.end_attribute = static_cast<std::uint32_t>(attributes.size());
        const auto id = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(node);
        const std::int32_t parent = open.back();
        // Links the node in constant time, without walking its siblings. Indices follow document
        // order, so a parent's index is always below its children's.
        if (last_child.back() < 0) {
            nodes[static_cast<std::size_t>(parent)].first_child = id;
        } else {
            nodes[static_cast<std::size_t>(last_child.back())].next_sibling = id;
        }
        last_child.back() = id;
        // The text ran out inside the tag. The node is already linked, so the partial element
        // stays in the tree.
        if (!ended) {
            malformed = true;
            return;
        }
        if (!self_closing) {
            // Bounds the nesting depth. #document takes one of the places, and self-closing
            // elements take none.
            if (open.size() >= kMaxOpenElements) {
                malformed = true;
                return;
            }
            open.push_back(id);
            last_child.push_back(-1);
        }
        i = p;
    }
    // Anything above #document still on the stack is an element that was never closed.
    if (open.size() > 1) malformed = true;
}

// Looks at direct children only and returns the first match. An index out of range gives -1, so
// lookups can be chained without testing each step: the -1 of a failed child() passes straight
// through the next one.
std::int32_t XmlDocument::child(std::int32_t index, std::string_view name) const {
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) return -1;
    for (std::int32_t c = node(index).first_child; c >= 0; c = node(c).next_sibling) {
        if (node(c).name == name) return c;
    }
    return -1;
}

// An absent attribute and one with an empty value look the same to the caller. Of duplicates, the
// first in the tag is returned.
std::string_view XmlDocument::attribute(std::int32_t index, std::string_view name) const {
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) return {};
    const XmlNode& nd = node(index);
    for (std::uint32_t a = nd.first_attribute; a < nd.end_attribute; ++a) {
        if (attributes[a].name == name) return attributes[a].value;
    }
    return {};
}

// START itself is tested first, and depth 0 tests nothing else; depth 1 adds its children. The
// first match in document order is returned, even when a later one lies nearer to START.
std::int32_t XmlDocument::find_element(std::int32_t start, std::string_view name, int depth) const {
    if (start < 0 || static_cast<std::size_t>(start) >= nodes.size()) return -1;
    // An explicit stack of (element, remaining depth); children pushed in reverse so the
    // search runs in document order.
    std::vector<std::pair<std::int32_t, int>> stack{{start, depth}};
    // Declared outside the loop so that its storage is reused for each element visited.
    std::vector<std::int32_t> kids;
    while (!stack.empty()) {
        const auto [e, d] = stack.back();
        stack.pop_back();
        if (node(e).name == name) return e;
        if (d <= 0) continue;
        kids.clear();
        for (std::int32_t c = node(e).first_child; c >= 0; c = node(c).next_sibling) {
            kids.push_back(c);
        }
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, d - 1});
    }
    return -1;
}

// White space is trimmed before decoding, so a space written as "&#32;" at either end survives.
// Decoded output is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
std::string xml_decode_text(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_xml_space(text[b])) ++b;
    while (e > b && is_xml_space(text[e - 1])) --e;
    text = text.substr(b, e - b);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        // An "&" with no ";" within ten characters is plain text, and the scan goes on right after
        // it. The longest reference without leading zeros, "&#x10FFFF;", has its ";" nine
        // characters on and fits.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            ++i;
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        const std::string_view whole = text.substr(i, semi - i + 1);
        i = semi + 1;
        if (entity == "amp") {
            out.push_back('&');
        } else if (entity == "lt") {
            out.push_back('<');
        } else if (entity == "gt") {
            out.push_back('>');
        } else if (entity == "quot") {
            out.push_back('"');
        } else if (entity == "apos") {
            out.push_back('\'');
        } else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t value = 0;
            const auto r =
                std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
            const bool whole_number = !digits.empty() && r.ec == std::errc() &&
                                      r.ptr == digits.data() + digits.size() && digits[0] != '-' &&
                                      digits[0] != '+';
            if (!whole_number) {
                // Digits that do not parse to the very end, as in "&#12a;", leave the reference in
                // the output unchanged, like an unknown entity name.
                out.append(whole);
            } else if (value <= 0x10FFFF) {
                // Code point 0 and lone surrogates have no UTF-8 form: the replacement mark.
                const bool bad = value == 0 || (value >= 0xD800 && value <= 0xDFFF);
                append_utf8(bad ? char32_t(0xFFFD) : char32_t(value), out);
            }
        } else {
            out.append(whole);
        }
    }
    return out;
}

// Unreadable tokens leave no entry in OUT: "2 x 3" gives 2 and 3, with FIRST_BAD set to "x".
// FIRST_BAD points into TEXT and is empty when every token was clean.
void parse_double_list(std::string_view text, std::vector<double>& out,
                       std::string_view* first_bad) {
    out.clear();
    if (first_bad != nullptr) *first_bad = {};
    const char* p = text.data();
    const char* end = p + text.size();
    const auto note_bad = [&](const char* token) {
        if (first_bad == nullptr || !first_bad->empty()) return;
        const char* stop = token;
        while (stop < end && !is_xml_space(*stop)) ++stop;
        *first_bad = std::string_view(token, static_cast<std::size_t>(stop - token));
    };
    while (p < end) {
        if (is_xml_space(*p)) {
            ++p;
            continue;
        }
        double value = 0;
        const auto r = std::from_chars(p, end, value, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr != p) {
            // A number that runs into other characters is kept but its token noted, and reading
            // resumes where the number stopped: "1-2" gives 1 and -2, with "1-2" as the bad token.
            if (r.ptr < end && !is_xml_space(*r.ptr)) note_bad(p);
            out.push_back(value);
            p = r.ptr;
        } else {
            note_bad(p);
            while (p < end && !is_xml_space(*p)) ++p;
        }
    }
}

// Unlike parse_double_list, an unreadable token still takes a place in OUT, so later entries keep
// their positions: "1 x 3" gives 1, kXmlBadIndex, 3.
void parse_index_list(std::string_view text, std::vector<std::uint32_t>& out) {
    out.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (is_xml_space(*p)) {
            ++p;
            continue;
        }
        const char* q = p;
        const bool negative = *q == '-';
        if (negative) ++q;
        std::uint64_t value = 0;
        bool overflow = false;
        const char* digits = q;
        while (q < end && *q >= '0' && *q <= '9') {
            const std::uint64_t d = static_cast<std::uint64_t>(*q - '0');
            // Tests before multiplying, so value never passes INT64_MAX: at 922337203685477580 a
            // next digit of 7 still fits and 8 does not. The loop reads on after an overflow to
            // use up the remaining digits.
            if (value > (std::uint64_t(INT64_MAX) - d) / 10) overflow = true;
            if (!overflow) value = value * 10 + d;
            ++q;
        }
        if (q == digits || overflow) {
            out.push_back(kXmlBadIndex);
            while (p < end && !is_xml_space(*p)) ++p;
            continue;
        }
        // 4294967295 is refused although it fits 32 bits. Of the negative numbers only "-0" is
        // accepted, as 0.
        const bool in_range = !negative ? value <= 4294967294ull : value == 0;
        out.push_back(in_range ? static_cast<std::uint32_t>(value) : kXmlBadIndex);
        p = q;
    }
}

}  // namespace zelkor
