// Name-term search with case folding.
#include "core/document/name_search.h"

#include <cstdint>
#include <string_view>

#include "core/document/tree_walk.h"
#include "core/foundation/utf8.h"

namespace zelkor {
namespace {

std::uint32_t fold_code_point(std::uint32_t c) {
    if (c >= 0x41 && c <= 0x5A) return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130) return c + 1;
    if (c == 0x1A0 || c == 0x1AF) return c + 1;
    if (c >= 0x1EA0 && c <= 0x1EF9 && c % 2 == 0) return c + 1;
    return c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> split_query_terms(const std::string& query) {
    std::vector<std::string> terms;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find(';', start);
        if (end == std::string::npos) end = query.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && is_blank(query[first])) ++first;
        while (last > first && is_blank(query[last - 1])) --last;
        if (last > first) terms.push_back(query.substr(first, last - first));
        start = end + 1;
    }
    return terms;
}

namespace {

// TEXT folded onto the end of OUT. A run of ASCII bytes is copied at once and its capitals
// lowered in place; every other sequence is decoded and written again.
void append_folded(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t ascii_end = i;
        while (ascii_end < text.size() && static_cast<unsigned char>(text[ascii_end]) < 0x80) ++ascii_end;
        if (ascii_end > i) {
            const std::size_t from = out.size();
            out.append(text.data() + i, ascii_end - i);
            for (std::size_t k = from; k < out.size(); ++k) {
                if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] + 0x20);
            }
            i = ascii_end;
            if (i == text.size()) break;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = 0;
        std::uint32_t c = lead;
        if (lead >= 0xF0) {
            more = 3;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            more = 1;
            c = lead & 0x1F;
        }
        ++i;
        // A sequence cut short by the end of the text uses the bytes there are.
        for (int k = 0; k < more && i < text.size(); ++k, ++i) {
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        append_utf8(static_cast<char32_t>(fold_code_point(c)), out);
    }
}

}  // namespace

std::string fold_case_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    append_folded(text, out);
    return out;
}

std::vector<SceneNode*> find_nodes_by_query(const SceneNode& root, const std::string& query,
                                            bool by_identifier) {
    // What a folded name must hold: the term itself, or by identifier its two embeddings.
    std::vector<std::string> patterns;
    for (const std::string& t : split_query_terms(query)) {
        const std::string term = fold_case_utf8(t);
        if (by_identifier) {
            patterns.push_back("__" + term + ".");
            patterns.push_back("[" + term + "]");
        } else {
            patterns.push_back(term);
        }
    }
    std::vector<SceneNode*> found;
    if (patterns.empty()) return found;
    std::string name;  // one buffer for every node's folded name
    detail::for_each_below(&root, [&](const SceneNode* node) {
        name.clear();
        append_folded(node->name, name);
        for (const std::string& pattern : patterns) {
            if (name.find(pattern) != std::string::npos) {
                found.push_back(const_cast<SceneNode*>(node));
                break;
            }
        }
        return true;
    });
    return found;
}

}  // namespace zelkor
