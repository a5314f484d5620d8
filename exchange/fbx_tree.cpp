// FBX node tree: the binary and ASCII readers and the two lookups the importer uses.
#include "exchange/fbx_tree.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "exchange/zlib_inflate.h"

namespace zelkor {

// Turns the bytes of a binary or ASCII FBX file into one tree of FbxNode records, which import_fbx
// then searches by name. The binary reader walks length-prefixed records and inflates packed
// arrays; the ASCII parser walks text and folds its array blocks, so that both give an array as
// one property holding a vector. Both keep a cursor and an ok flag: the first fault clears ok, the
// loops stop, and a partial tree may remain, so the caller must test ok before using the result.
double FbxProperty::number() const {
    // ASCII numbers carry type 'D' even when written as whole numbers, so they take the first
    // branch. Binary integers take the second, where a magnitude above 2^53 may be rounded.
    return type == 'D' || type == 'F' ? double_value : static_cast<double>(int_value);
}

// The first child of that name wins when several share it, and null means none. The pointer
// belongs to this node and dies when its children are cleared, as fold_ascii_array does.
const FbxNode* FbxNode::find_child(std::string_view wanted) const {
    for (const auto& c : children) {
        if (c->name == wanted) return c.get();
    }
    return nullptr;
}

// ---------------- binary ----------------

namespace {

// Offset of the first record: import_fbx reads the signature, the byte order at 22 and the version
// at 23 to 26 before it.
constexpr std::uint64_t kBinaryTopLevel = 27;

// Deflate cannot shrink data by more than this ratio: a zlib array that claims more output
// per input byte is a bomb, refused before anything is allocated.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// Bytes per array element, by the lower-case type letter. The default serves the one-byte arrays
// 'b' and 'c'; read_property sends no other letters here.
std::uint64_t element_size(char type) {
    switch (type) {
        case 'd':
        case 'l':
            return 8;
        case 'f':
        case 'i':
            return 4;
        default:
            return 1;
    }
}

template <class T>
T load(const char* at) {
    T v;
    // An element may start at any byte offset of the file, so it is copied out rather than read
    // through a cast pointer, which could be misaligned.
    std::memcpy(&v, at, sizeof v);  // the file is little-endian, as is every target here
    return v;
}

}  // namespace

// The subtraction comes after the position test, so it cannot wrap, and a huge length from the
// file cannot overflow as position + bytes would.
bool FbxBinaryReader::fits(std::uint64_t position, std::uint64_t bytes) const {
    return position <= data_.size() && bytes <= data_.size() - position;
}

// Assembles a little-endian value byte by byte: 10 27 (hex) gives 0x2710, or 10000. On a short
// read it returns 0 and leaves the position alone; since 0 is also a valid value, callers must
// look at ok.
std::uint64_t FbxBinaryReader::read_uint(std::uint64_t& position, unsigned bytes) {
    if (!fits(position, bytes)) {
        ok = false;
        return 0;
    }
    std::uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) {
        v |= std::uint64_t(static_cast<unsigned char>(data_[position + i])) << (8 * i);
    }
    position += bytes;
    return v;
}

void FbxBinaryReader::read_top_level(FbxNodeList& out) {
    std::uint64_t position = kBinaryTopLevel;
    while (position < data_.size()) {
        std::unique_ptr<FbxNode> node = read_node(position, 0);
        // A null node with ok still true is the end marker of the list, so bytes after it are not
        // read as records.
        if (!node) break;
        out.push_back(std::move(node));
        if (!ok) break;
    }
}

// Reads one record and its subtree, leaving the position at the record's stated end. Null means
// either an end marker (ok stays true) or a fault (ok is false). The depth limit bounds the
// recursion, which the file's nesting would otherwise control.
std::unique_ptr<FbxNode> FbxBinaryReader::read_node(std::uint64_t& position, int depth) {
    if (depth > kFbxMaxDepth) {
        ok = false;
        return nullptr;
    }
    // The three leading fields share this width, so a header with its name-length byte takes 13 or
    // 25 bytes.
    const unsigned width = wide_offsets_ ? 8 : 4;
    // An absolute offset in the file, not a length; zero marks the end of a list of siblings.
    const std::uint64_t end = read_uint(position, width);
    const std::uint64_t count = read_uint(position, width);
    const std::uint64_t list_length = read_uint(position, width);
    const std::uint64_t name_length = read_uint(position, 1);
    if (!ok || end == 0) return nullptr;
    if (end > data_.size() || !fits(position, name_length)) {
        ok = false;
        return nullptr;
    }
    auto node = std::make_unique<FbxNode>();
    node->name.assign(data_.data() + position, name_length);
    position += name_length;
    if (!fits(position, list_length)) {
        ok = false;
        return nullptr;
    }
    // Cannot overflow, because fits has just shown that the list lies inside the data.
    const std::uint64_t properties_end = position + list_length;
    // The count comes from the file, but a property takes at least its type byte, so an inflated
    // count runs out of data and clears ok instead of looping on.
    for (std::uint64_t i = 0; i < count && ok; ++i) node->properties.push_back(read_property(position));
    // A record must end at or after its properties: a smaller end offset would send the
    // reader back to bytes it has read, without end.
    if (!ok || position != properties_end || end < properties_end) {
        ok = false;
        return nullptr;
    }
    while (position < end) {
        std::unique_ptr<FbxNode> child = read_node(position, depth + 1);
        if (!child) break;
        node->children.push_back(std::move(child));
        if (!ok) break;
    }
    // Skips whatever the child loop left unread, such as the bytes after an end marker.
    position = end;
    return node;
}

FbxProperty FbxBinaryReader::read_property(std::uint64_t& position) {
    FbxProperty p;
    p.type = static_cast<char>(read_uint(position, 1));
    if (!ok) return p;
    switch (p.type) {
        case 'C':
            p.int_value = static_cast<std::int64_t>(read_uint(position, 1));
            break;
        case 'Y':
            // The cast to the signed type of the same width restores the sign: FF FF becomes -1,
            // not 65535.
            p.int_value = static_cast<std::int16_t>(read_uint(position, 2));
            break;
        case 'I':
            p.int_value = static_cast<std::int32_t>(read_uint(position, 4));
            break;
        case 'L':
            p.int_value = static_cast<std::int64_t>(read_uint(position, 8));
            break;
        case 'F':
            // The bits are reinterpreted, not converted: 0x3F800000 gives 1.0.
            p.double_value = std::bit_cast<float>(static_cast<std::uint32_t>(read_uint(position, 4)));
            break;
        case 'D':
            p.double_value = std::bit_cast<double>(read_uint(position, 8));
            break;
        case 'S':
        case 'R': {
            const std::uint64_t length = read_uint(position, 4);
            if (!ok) break;
            if (!fits(position, length)) {
                ok = false;
                break;
            }
            p.string_value.assign(data_.data() + position, length);
            position += length;
            break;
        }
        case 'f':
        case 'd':
        case 'i':
        case 'l':
        case 'b':
        case 'c':
            read_array(position, p);
            break;
        default:
            // The size of an unknown type is not known, so nothing after it could be located; the
            // whole read fails.
            ok = false;
    }
    return p;
}

// Reads count, encoding and stored length, then the elements, raw or zlib-packed. It works on a
// copy of the position, which moves only on success. Floating-point types fill doubles and the
// others fill ints, the vectors from which import_fbx takes vertices and polygon indices
// respectively.
void FbxBinaryReader::read_array(std::uint64_t& position, FbxProperty& p) {
    std::uint64_t at = position;
    const std::uint64_t count = read_uint(at, 4);
    const std::uint64_t encoding = read_uint(at, 4);
    const std::uint64_t length = read_uint(at, 4);
    if (!ok) return;
    const std::uint64_t size = element_size(p.type);
    const std::uint64_t bytes = count * size;  // at most 2^32 x 8: no overflow
    // The inflater takes int lengths; a zlib stream cannot yield more than 1032 bytes per
    // byte; a raw array is exactly its elements.
    const bool sound = fits(at, length) && count <= kFbxMaxArrayCount &&
                       bytes <= std::uint64_t(std::numeric_limits<int>::max()) &&
                       ((encoding == 0 && length == bytes) ||
                        (encoding == 1 && bytes <= length * kDeflateMaxRatio));
    // Must come before any allocation, as the sizes are still the file's claims. Three 'd'
    // elements need 24 bytes, so a raw array must state length 24; a packed one of length 1 may
    // claim at most 1032 bytes, or 129 doubles.
    if (!sound) {
        ok = false;
        return;
    }
    const char* src = data_.data() + at;
    // Declared outside the try block because src may point into it until the element loop ends.
    std::string inflated;
    try {
        if (encoding == 1) {
            inflated.resize(bytes);
            if (!inflate_zlib_exact(std::string_view(src, length), inflated.data(), bytes)) {
                ok = false;
                return;
            }
            src = inflated.data();
        }
        if (p.type == 'f' || p.type == 'd') {
            p.doubles.resize(count);
        } else {
            p.ints.resize(count);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* e = src + i * size;
        switch (p.type) {
            case 'f':
                p.doubles[i] = load<float>(e);
                break;
            case 'd':
                p.doubles[i] = load<double>(e);
                break;
            case 'i':
                p.ints[i] = load<std::int32_t>(e);
                break;
            case 'l':
                p.ints[i] = load<std::int64_t>(e);
                break;
            default:
                // Goes through unsigned char so that byte FF becomes 255 on any platform, whether
                // or not char is signed.
                p.ints[i] = static_cast<unsigned char>(*e);
        }
    }
    position = at + length;
}

// ---------------- ASCII ----------------

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Rounded to the nearest integer, halves away from zero, saturating at the 64-bit ends.
std::int64_t round_half_away(double v) {
    // NaN is the one value unequal to itself. It and the two range ends are handled first because
    // llround has no defined result for them.
    if (!(v == v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return std::llround(v);
}

// A decimal number at the start of TEXT (optional sign, digits with an optional point,
// optional exponent); the bytes it takes, 0 when there is none. Words such as "nan" and
// "inf" are no numbers here.
std::size_t read_number(std::string_view text, double& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    if (digits >= text.size()) return 0;
    const char c = text[digits];
    const bool starts = (c >= '0' && c <= '9') ||
                        (c == '.' && digits + 1 < text.size() && text[digits + 1] >= '0' &&
                         text[digits + 1] <= '9');
    if (!starts) return 0;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data() + digits, text.data() + text.size(), v,
                                           std::chars_format::general);
    if (end == text.data() + digits) return 0;
    // Out of range: the C conversion gives infinity or zero with the right sign.
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves v unset here, so the exponent's sign decides: "1e400" becomes infinity
        // and "1e-400" becomes zero.
        const std::string_view taken(text.data() + digits, std::size_t(end - (text.data() + digits)));
        const std::size_t e = taken.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < taken.size() && taken[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    out = negative ? -v : v;
    return std::size_t(end - text.data());
}

}  // namespace

// Stops at a line feed unless told to pass it, because a line feed ends a property list. A comment
// is skipped up to its line feed, not past it, so the caller still sees that end.
void FbxAsciiParser::skip_blanks_and_comments(bool line_feeds) {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (is_blank(c) || (line_feeds && c == '\n')) {
            ++pos_;
        } else if (c == ';') {
            const std::size_t lf = text_.find('\n', pos_);
            pos_ = lf == std::string_view::npos ? text_.size() : lf;
        } else {
            return;
        }
    }
}

FbxNodeList FbxAsciiParser::parse_document() {
    FbxNodeList out;
    parse_nodes(out, 0, false);
    return out;
}

// Parses siblings until the closing brace, or until the end of the text at top level. It recurses
// for each block, and inside_braces tells which of the two endings is legal.
void FbxAsciiParser::parse_nodes(FbxNodeList& out, int depth, bool inside_braces) {
    if (depth > kFbxMaxDepth) {
        ok = false;
        return;
    }
    while (ok) {
        skip_blanks_and_comments(true);
        if (pos_ >= text_.size()) {
            if (inside_braces) ok = false;  // a block left open
            return;
        }
        if (text_[pos_] == '}') {
            if (!inside_braces) ok = false;  // a stray brace
            ++pos_;
            return;
        }
        // The name must meet its colon before any line feed or brace.
        const std::size_t colon = text_.find_first_of(":\n{}", pos_);
        if (colon == std::string_view::npos || text_[colon] != ':') {
            ok = false;  // a line with no name
            return;
        }
        std::string_view name = text_.substr(pos_, colon - pos_);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        auto node = std::make_unique<FbxNode>();
        node->name = std::string(name);
        pos_ = colon + 1;
        parse_properties(*node);
        if (!ok) return;
        skip_blanks_and_comments(false);
        // The brace must stand on the line where the properties end; on a line of its own it would
        // be taken as a line with no name.
        if (pos_ < text_.size() && text_[pos_] == '{') {
            ++pos_;
            parse_nodes(node->children, depth + 1, true);
        }
        // Runs after the block is parsed, because the array's values sit in a child node.
        fold_ascii_array(*node);
        out.push_back(std::move(node));
    }
}

void FbxAsciiParser::parse_properties(FbxNode& node) {
    bool after_comma = false;
    while (ok) {
        // Line feeds are passed only after a comma, which lets a long list of values continue over
        // several lines.
        skip_blanks_and_comments(after_comma);
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        if (c == '\n' || c == '{' || c == '}') return;
        FbxProperty p;
        if (c == '"') {
            // No escapes are handled: the string ends at the next quote, even on a later line.
            const std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) {
                ok = false;
                return;
            }
            p.type = 'S';
            p.string_value = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
        } else if (c == '*') {
            ++pos_;
            std::uint64_t n = 0;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                const std::uint64_t digit = std::uint64_t(text_[pos_] - '0');
                // Saturates instead of wrapping: 1844674407370955161 followed by 5 gives exactly
                // the 64-bit maximum, while a following 6 is clamped to it.
                n = n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                        ? std::numeric_limits<std::uint64_t>::max()
                        : n * 10 + digit;
                ++pos_;
            }
            // This type marks the node for fold_ascii_array.
            p.type = '*';
            p.int_value = static_cast<std::int64_t>(
                std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()));
        } else {
            double v = 0;
            const std::size_t taken = read_number(text_.substr(pos_), v);
            if (taken > 0) {
                p.type = 'D';
                p.double_value = v;
                // The text does not say whether a number is an integer, so both fields are filled:
                // object ids are read from int_value, transforms from double_value.
                p.int_value = round_half_away(v);
                pos_ += taken;
            } else {
                // Anything else is a bare word up to the next separator. Two commas in a row give
                // an empty one, so "1,,2" yields three properties and later values keep their
                // index.
                std::size_t end = text_.find_first_of(",\n{}", pos_);
                if (end == std::string_view::npos) end = text_.size();
                std::string_view word = text_.substr(pos_, end - pos_);
                while (!word.empty() && (word.back() == ' ' || word.back() == '\r')) {
                    word.remove_suffix(1);
                }
                p.type = 'S';
                p.string_value = std::string(word);
                pos_ = end;
            }
        }
        node.properties.push_back(std::move(p));
        skip_blanks_and_comments(false);
        after_comma = pos_ < text_.size() && text_[pos_] == ',';
        if (after_comma) ++pos_;
    }
}

// Replaces a lone '*' property and its "a" child by one array property like those of the binary
// reader. Both vectors are filled, since the node does not say which one its user will read. The
// length is the number of values found, not the stated count; without an "a" child the array is
// empty.
void fold_ascii_array(FbxNode& node) {
    if (node.properties.size() != 1 || node.properties[0].type != '*') return;
    FbxProperty folded;
    folded.type = 'd';
    if (const FbxNode* a = node.find_child("a")) {
        folded.doubles.reserve(a->properties.size());
        folded.ints.reserve(a->properties.size());
        for (const FbxProperty& v : a->properties) {
            folded.doubles.push_back(v.double_value);
            folded.ints.push_back(v.int_value);
        }
    }
    node.properties.clear();
    node.properties.push_back(std::move(folded));
    // Frees the "a" node, so this must follow the copying of its values.
    node.children.clear();
}

// Copies COUNT numbers from the first "P" entry whose leading property is NAME. On false, OUT is
// untouched, so callers preset their defaults, as translate_rotate_scale does with a scale of 1.
bool fbx_property70(const FbxNode* node, std::string_view name, double* out, int count) {
    if (node == nullptr) return false;
    const FbxNode* block = node->find_child("Properties70");
    if (block == nullptr) return false;
    for (const auto& p : block->children) {
        if (p->name != "P" || p->properties.empty() || p->properties[0].string_value != name) {
            continue;
        }
        // Values start at index 4, after the name and three descriptive fields, so three numbers
        // need at least 7 properties. Checking first avoids a partly written OUT.
        if (p->properties.size() < std::size_t(count) + 4) return false;
        for (int i = 0; i < count; ++i) out[i] = p->properties[std::size_t(4 + i)].number();
        return true;
    }
    return false;
}

}  // namespace zelkor
