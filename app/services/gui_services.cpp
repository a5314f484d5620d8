/*
 * Gathers text, naming, hashing and tree helpers for the user interface. The unique-name functions
 * share one path: the UTF-16 name is trimmed and turned into UTF-8, then numbered until a test
 * supplied by the caller finds it free. The list hashes share one template and take a running
 * value, so that several lists can be folded into one number. Apart from the tag visibility
 * function, which writes to the mesh, the helpers return their result or change only the argument
 * given for it.
 */
#include "app/services/gui_services.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <string_view>

#include "core/commands/edge_flag_commands.h"
#include "core/foundation/decimal.h"
#include "core/foundation/utf16_text.h"
#include "core/foundation/utf8.h"
#include "platform/gui/dialog_template.h"

namespace zelkor {

const char* const kShortcutSummary =
    "Zelkor — C Circle · D Door · W Window · F Offset · Shift+A Array · L Line · R Rectangle · "
    "P Push/Pull · M Move · Q Rotate · S Scale · E Erase · T Tape · B Paint · Space Select · "
    "Ctrl+Z Undo · Ctrl+Y Redo · Ctrl+S Save · Ctrl+O Open";

std::string wide_to_utf8(std::u16string_view text) { return utf16_to_utf8(text); }

std::string wide_to_utf8(const char16_t* text) {
    // A string view built from a null pointer would read through it to find the length.
    if (!text) return {};
    return wide_to_utf8(std::u16string_view(text));
}

// Trailing blanks go first, so that "Saved. " is seen to end in a period and gets no second one.
// An empty text becomes ".".
std::string end_sentence(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    static const char* const kEndings[] = {".", "!", "?", ":", "_", "\xe2\x80\xa6"};
    for (const char* e : kEndings) {
        const std::string_view end(e);
        // Compares whole suffixes because one of the endings is several bytes long.
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) return text;
    }
    return text + ".";
}

std::string menu_text_in_buffer(std::string_view label, std::size_t chars) {
    if (chars == 0) return {};
    std::string text = repair_utf8(label);
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (label.size() < chars) return text;
    // One unit of the buffer stays free: with chars 10, a label of 9 bytes is returned whole and a
    // longer one is limited to 9 UTF-16 units.
    return gui::limit_utf16_units(text, chars - 1);
}

// The result, ellipsis included, has at most n units. Ten units with n = 6 keep five and add the
// ellipsis; if the fifth is the first half of a pair, only four are kept. Below n = 2 the text is
// left alone, however long.
void truncate_with_ellipsis(std::u16string& text, int n) {
    if (n < 2 || text.size() <= static_cast<std::size_t>(n)) return;
    std::size_t keep = static_cast<std::size_t>(n) - 1;
    // Never end on the first half of a pair.
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
    text += u'\u2026';
}

std::string window_title_text(bool modified, std::string_view name, std::string_view product) {
    std::string out = modified ? "*" : "";
    out += name.empty() ? std::string_view("Untitled") : name;
    out += " - ";
    out += product;
    return out;
}

std::string display_number_g(double value) {
    char buf[48];
    // %g gives six significant digits and drops trailing zeros: 0.1234567 becomes 0.123457 and
    // 2.50 becomes 2.5.
    std::snprintf(buf, sizeof buf, "%g", value);
    return to_display_decimal(buf);
}

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The old value feeds its own shifts, so the result depends on the order in which values are mixed
// in.
void mix(std::uint64_t& h, std::uint64_t v) { h ^= (h >> 2) + v + (h << 6) + kGolden; }

template <typename T>
std::uint64_t hash_list(std::uint64_t h, const std::vector<T>& list) {
    const std::uint64_t n = list.size();
    mix(h, n);
    // Long lists are sampled to bound the cost: the length, the storage address and 256 elements
    // spread from the first to the last. For n = 5101 the step is 20, and m = 255 lands on 5100.
    // Because of the address, equal long lists in different storage normally hash differently, so
    // the value is of no use outside the running process.
    if (n > 4096) {
        mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(list.data())));
        for (std::uint64_t m = 0; m < 256; ++m) mix(h, static_cast<std::uint64_t>(list[m * (n - 1) / 255]));
        return h;
    }
    std::uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full, c = 0x165667B19E3779F9ull,
                  d = 0x27D4EB2F165667C5ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
    const std::size_t size = list.size() * sizeof(T);
    std::size_t i = 0;
    // Joins single bytes, since the data of a 32-bit list need not be aligned for an 8-byte read.
    auto word = [&](std::size_t at) {
        std::uint64_t w = 0;
        for (int k = 0; k < 8; ++k) w |= static_cast<std::uint64_t>(bytes[at + k]) << (8 * k);
        return w;
    };
    // Four independent lanes take 32 bytes a pass and the loop after it takes the rest. Ten 32-bit
    // ids are 40 bytes: one pass, then 8 single bytes.
    for (; i + 32 <= size; i += 32) {
        a = (a ^ word(i)) * 0xFF51AFD7ED558CCDull;
        b = (b ^ word(i + 8)) * 0xC4CEB9FE1A85EC53ull;
        c = (c ^ word(i + 16)) * 0xFF51AFD7ED558CCDull;
        d = (d ^ word(i + 24)) * 0xC4CEB9FE1A85EC53ull;
    }
    for (; i < size; ++i) a = (a ^ bytes[i]) * 0x100000001B3ull;
    mix(h, (c * 131) ^ (d * 1313) ^ (b * 31) ^ a);
    return h;
}

// A name of nothing but white space becomes empty, which first_free hands back unchanged.
std::string trimmed_utf8(std::u16string_view name) {
    std::size_t b = 0, e = name.size();
    while (b < e && std::iswspace(static_cast<wint_t>(name[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(name[e - 1]))) --e;
    return wide_to_utf8(name.substr(b, e - b));
}

// Numbering starts at 2: with "Wall" and "Wall (2)" taken the result is "Wall (3)". The test must
// say no at some point, or the loop does not end.
std::string first_free(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    if (base.empty()) return {};
    if (!taken(base)) return base;
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!taken(candidate)) return candidate;
    }
}

// The item at index is left out of the comparison, so renaming it to its present name adds no
// number. A negative index leaves out none.
template <typename List>
std::string unique_in_list(std::u16string_view name, const List& items, int index) {
    return first_free(trimmed_utf8(name), [&](const std::string& s) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (static_cast<int>(i) != index && items[i].name == s) return true;
        return false;
    });
}

}  // namespace

// Pass the previous result as h to chain lists; the order of the calls matters.
std::uint64_t hash_u32_list(std::uint64_t h, const std::vector<std::uint32_t>& list) { return hash_list(h, list); }
std::uint64_t hash_u64_list(std::uint64_t h, const std::vector<std::uint64_t>& list) { return hash_list(h, list); }

std::string unique_definition_name(std::u16string_view name,
                                   const DefinitionList& definitions, int index) {
    return unique_in_list(name, definitions, index);
}
std::string unique_scene_name(std::u16string_view name, const std::vector<Scene>& scenes, int index) {
    return unique_in_list(name, scenes, index);
}
std::string unique_tag_name(std::u16string_view name, const std::vector<Tag>& tags, int index) {
    return unique_in_list(name, tags, index);
}

// The node itself does not block its own name; with a null node any holder of the name does.
std::string unique_node_name(std::u16string_view name, const Document& document, const SceneNode* node) {
    return first_free(trimmed_utf8(name), [&](const std::string& s) {
        const SceneNode* found = document.find_node_by_name(s);
        return found != nullptr && found != node;
    });
}

// Takes over the face list, so the caller's vector must not be relied on afterwards.
std::unique_ptr<Command> new_join_faces_command(Mesh* mesh, std::vector<std::uint32_t>&& faces) {
    return std::make_unique<JoinFacesCommand>(mesh, std::move(faces), 0.999f);
}

void apply_tag_visibility_to_mesh(Mesh& mesh, const std::vector<Tag>& tags) {
    // Layers 1 up to the highest face layer, stopping at the first without a tag; layer 0 stays.
    const std::uint32_t highest = mesh.max_face_layer();
    // With three tags and a highest layer of 5, layers 1 and 2 are set and 3 to 5 keep their
    // state.
    for (std::uint32_t layer = 1; layer <= highest && layer < tags.size(); ++layer)
        mesh.set_layer_visible(static_cast<std::int32_t>(layer), tags[layer].visible);
}

// For a walk that pops from the back: children A, B, C are pushed as C, B, A, so A comes out
// first. Null children are pushed too, so the walk has to test what it pops.
void push_children_reversed(SceneNode& node, std::vector<SceneNode*>& stack) {
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(it->get());
}

// Gives an empty list without a root; the pointers are borrowed from the document's tree.
std::vector<SceneNode*> root_children(const Document& document) {
    std::vector<SceneNode*> out;
    if (const SceneNode* root = document.root())
        for (const auto& child : root->children)
            if (child) out.push_back(child.get());
    return out;
}

}  // namespace zelkor
