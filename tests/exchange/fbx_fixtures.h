// Writing FBX fixtures in the tests: binary records (32- or 64-bit headers) built from a small
// node description, and property payloads of each type, raw arrays included.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zelkor::test {

inline void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

template <class T>
void put_raw(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// One property payload, type byte first.
inline std::string prop_i32(std::int32_t v) {
    std::string s = "I";
    put_raw(s, v);
    return s;
}
inline std::string prop_i64(std::int64_t v) {
    std::string s = "L";
    put_raw(s, v);
    return s;
}
inline std::string prop_f64(double v) {
    std::string s = "D";
    put_raw(s, v);
    return s;
}
inline std::string prop_str(const std::string& v, char type = 'S') {
    std::string s(1, type);
    put_le(s, v.size(), 4);
    return s + v;
}
// An array property: count, encoding, byte length, then DATA as given.
inline std::string prop_array(char type, std::uint32_t count, std::uint32_t encoding,
                              const std::string& data) {
    std::string s(1, type);
    put_le(s, count, 4);
    put_le(s, encoding, 4);
    put_le(s, data.size(), 4);
    return s + data;
}
inline std::string prop_doubles(const std::vector<double>& v) {
    std::string d;
    for (double x : v) put_raw(d, x);
    return prop_array('d', std::uint32_t(v.size()), 0, d);
}
inline std::string prop_ints(const std::vector<std::int32_t>& v) {
    std::string d;
    for (std::int32_t x : v) put_raw(d, x);
    return prop_array('i', std::uint32_t(v.size()), 0, d);
}

struct BinNode {
    std::string name;
    std::vector<std::string> props;  // payloads as made above
    std::vector<BinNode> children;
};

// The record of NODE starting at file offset AT. A node with children ends its list with a
// null record. LIST_DELTA shifts the declared property list length (to make it lie).
inline std::string encode_node(const BinNode& node, std::uint64_t at, bool wide, std::int64_t list_delta = 0) {
    const int w = wide ? 8 : 4;
    std::string props;
    for (const std::string& p : node.props) props += p;
    std::string body = node.name + props;
    std::uint64_t pos = at + 3 * w + 1 + body.size();
    std::string kids;
    for (const BinNode& c : node.children) {
        const std::string k = encode_node(c, pos + kids.size(), wide);
        kids += k;
    }
    if (!node.children.empty()) kids += std::string(3 * w + 1, '\0');
    std::string out;
    put_le(out, at + 3 * w + 1 + body.size() + kids.size(), w);
    put_le(out, node.props.size(), w);
    put_le(out, std::uint64_t(std::int64_t(props.size()) + list_delta), w);
    out.push_back(static_cast<char>(node.name.size()));
    return out + body + kids;
}

// A whole binary file: header, the top-level records, the closing null record, a footer.
inline std::string binary_fbx(std::uint32_t version, const std::vector<BinNode>& top) {
    const bool wide = version >= 7500;
    std::string out = std::string("Kaydara FBX Binary  ") + '\0' + '\x1a' + '\0';
    put_le(out, version, 4);
    for (const BinNode& n : top) out += encode_node(n, out.size(), wide);
    out += std::string(wide ? 25 : 13, '\0');
    out += std::string(16, '\xfa');  // a footer, never read
    return out;
}

}  // namespace zelkor::test
