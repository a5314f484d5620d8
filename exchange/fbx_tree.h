// The node tree of FBX files: named nodes with typed properties and children, read from the
// binary encoding (32-bit record headers below version 7500, 64-bit from 7500) or from the
// ASCII encoding of version 7, into the same tree. Neither reader throws on bad data: each
// keeps an `ok` flag that the first failure clears for good. Cost: linear in the file, each
// array allocated once at its final size (zlib arrays inflated straight into it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

// Deepest nesting either reader accepts (the top level is depth 0).
inline constexpr int kFbxMaxDepth = 64;
// Most elements of one binary array.
inline constexpr std::uint64_t kFbxMaxArrayCount = 268435456;

struct FbxProperty {
    char type = 0;  // 'C' 'Y' 'I' 'L' 'F' 'D' 'S' 'R' 'f' 'd' 'i' 'l' 'b' or '*'
    std::int64_t int_value = 0;
    double double_value = 0;
    std::string string_value;
    std::vector<double> doubles;
    std::vector<std::int64_t> ints;

    // double_value for 'D' and 'F', otherwise int_value (0 for a string).
    double number() const;
};

struct FbxNode {
    std::string name;
    std::vector<FbxProperty> properties;
    std::vector<std::unique_ptr<FbxNode>> children;

    // The first child with exactly NAME, or nullptr.
    const FbxNode* find_child(std::string_view name) const;
};

using FbxNodeList = std::vector<std::unique_ptr<FbxNode>>;

// Reads the binary encoding from the file's bytes (held by the caller for the reader's life).
class FbxBinaryReader {
  public:
    FbxBinaryReader(std::string_view data, std::uint32_t version)
        : data_(data), wide_offsets_(version >= 7500) {}

    // The top-level records from offset 27 up to the null record that ends them.
    void read_top_level(FbxNodeList& out);
    // One record at POSITION (advanced past it); nullptr for a null record or a failure.
    std::unique_ptr<FbxNode> read_node(std::uint64_t& position, int depth);
    FbxProperty read_property(std::uint64_t& position);
    // The array payload of PROPERTY, whose type is already set.
    void read_array(std::uint64_t& position, FbxProperty& property);

    bool ok = true;

  private:
    // Reads BYTES little-endian bytes at POSITION; 0 and ok cleared when they do not fit.
    std::uint64_t read_uint(std::uint64_t& position, unsigned bytes);
    bool fits(std::uint64_t position, std::uint64_t bytes) const;

    std::string_view data_;
    bool wide_offsets_;
};

// Reads the ASCII encoding. Numbers are read locale-free; "nan" and "inf" are words.
class FbxAsciiParser {
  public:
    explicit FbxAsciiParser(std::string_view text) : text_(text) {}

    FbxNodeList parse_document();
    void parse_nodes(FbxNodeList& out, int depth, bool inside_braces);
    void parse_properties(FbxNode& node);

    bool ok = true;

  private:
    void skip_blanks_and_comments(bool line_feeds);

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Turns an ASCII array (one '*' marker property and a child "a" holding the values) into one
// 'd' property with both lists filled, as a binary array reads; other nodes stay as they are.
void fold_ascii_array(FbxNode& node);

// The numbers of NODE's Properties70 entry "P" named NAME: OUT[i] = the value of its property
// 4 + i. False (OUT untouched) without a node, the block, the entry or COUNT values.
bool fbx_property70(const FbxNode* node, std::string_view name, double* out, int count);

}  // namespace zelkor
