// Definitions, instances and groups of the native format. The group tree is
// written and read with explicit stacks: a file nesting a million groups costs
// memory, never the call stack.
#include "core/persist/node_records.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/document/model_bounds.h"
#include "core/persist/line_fields.h"
#include "core/persist/mesh_block.h"
#include "core/persist/native_sections.h"
#include "core/persist/read_failure.h"

namespace zelkor {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool whole_int(std::string_view s, std::int32_t& out) {
    if (s.empty()) return false;
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool node_starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view take_field(std::string_view& rest) {
    const std::size_t t = rest.find('\t');
    std::string_view field = rest.substr(0, t);
    rest = t == std::string_view::npos ? std::string_view() : rest.substr(t + 1);
    return field;
}

bool is_instance_line(std::string_view line) {
    return line.size() > 8 && node_starts_with(line, "INSTANCE") && (line[8] == '\t' || line[8] == ' ');
}

void write_instance_fields(NumberWriter& w, const SceneNode& node) {
    append_clean_text(*w.output, node.definition_id);
    w.output->push_back('\t');
    append_clean_text(*w.output, node.name);
    w.output->push_back('\t');
    write_node_placement(w, node.transform, node.tag, node.visible, node.locked);
    write_node_extras(w, node);
    w.output->push_back('\n');
}

bool group_mesh_has_content(const Mesh& mesh) {
    return mesh.count_alive_faces() > 0 || !mesh.guides().empty() || mesh.count_alive_curves() > 0 ||
           has_loose_edge(mesh);
}

// Fields of a node read from a line, with the reader's starting values.
struct NodeFields {
    Mat4 transform;
    std::int32_t tag = -1;
    bool has_tag = false;
    bool visible = true;
    bool locked = false;
    NodeExtras extras;

    void apply_to(SceneNode& node) {
        node.transform = transform;
        if (has_tag) node.tag = tag;
        node.visible = visible;
        node.locked = locked;
        apply_node_extras(node, std::move(extras));
    }
};

// The placement text of an instance entry: what follows its definition id and its name.
std::string_view instance_placement(std::string_view entry) {
    take_field(entry);
    take_field(entry);
    return entry;
}

// The placement text of a GROUP line: what follows its name.
std::string_view group_placement(std::string_view line) {
    std::string_view rest = line.substr(std::min<std::size_t>(6, line.size()));
    take_field(rest);
    return rest;
}

// One word of a placement's flags (see read_node_flags) into its fields; false for a word that
// is neither a flag nor a whole number (a tag), which the flags pass over.
bool read_flag_word(std::string_view w, std::int32_t& tag, bool& has_tag, bool& visible,
                    bool& locked, NodeExtras& extras) {
    std::int32_t number = 0;
    if (node_starts_with(w, "M:")) {
        if (whole_int(w.substr(2), number)) extras.material = number;
    } else if (node_starts_with(w, "A:")) {
        const std::size_t eq = w.find('=', 2);
        if (eq != std::string_view::npos) {
            extras.attributes.emplace_back(percent_decode(w.substr(2, eq - 2)),
                                           percent_decode(w.substr(eq + 1)));
        }
    } else if (w == "SC0") {
        extras.cast_shadows = false;
    } else if (w == "SR0") {
        extras.receive_shadows = false;
    } else if (w == "v0") {
        visible = false;
    } else if (w == "v1") {
        visible = true;
    } else if (w == "L1") {
        locked = true;
    } else if (w == "L0") {
        locked = false;
    } else if (whole_int(w, number)) {
        tag = number;
        has_tag = true;
    } else {
        return false;
    }
    return true;
}

// The placement of the N numbers V that begin a placement text: 16 are a transform, 3 a
// translation, 4 a translation and a tag; false for any other count.
bool placement_from_numbers(const float* v, int n, Mat4& transform, std::int32_t& tag,
                            bool& has_tag) {
    has_tag = false;
    tag = -1;
    if (n == 16) {
        for (int i = 0; i < 16; ++i) transform.m[i] = v[i];
    } else if (n == 3 || n == 4) {
        transform = Mat4::translation({v[0], v[1], v[2]});
        if (n == 4) {
            has_tag = true;
            const float t = std::trunc(v[3]);
            // A tag that no int holds names no tag.
            tag = (t >= -2147483648.0f && t < 2147483648.0f) ? static_cast<std::int32_t>(t) : -1;
        }
    } else {
        return false;
    }
    return true;
}

bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A placement whose every word is plain: 16, 3 or 4 decimal numbers, each within the model's
// bound, then flag words and a tag, the words one space or one tab apart. Such a text holds no
// word the checks refuse and no entry past the bound, and it reads to what formatted extraction
// reads from it (the stream's numbers end at the sixteenth or at the first word that begins
// with a letter, where it reads nothing), so it is read here in one pass, each number checked
// as it is parsed. False, with N as it was, for any other text: the caller checks that one
// word by word and reads it with the stream. The writer writes only this form, and the stream's
// extraction and the checks' second and third parse of every number were most of what a node
// cost to load.
bool read_plain_placement(std::string_view placement, NodeFields& n) {
    const char* p = placement.data();
    const char* const end = p + placement.size();
    // One space or one tab after each word but the last; no blank of another kind anywhere.
    const auto separated = [end](const char* q) {
        return q == end || *q == ' ' || *q == '\t';
    };
    float v[16];
    int count = 0;
    const char* flags = end;  // the first word after the numbers
    while (p != end) {
        if (count == 16) {
            flags = p;
            break;
        }
        LineCursor cur(std::string_view(p, static_cast<std::size_t>(end - p)));
        float x = 0.0f;
        if (!cur.at_field_end()) cur.read_real(x);
        if (!cur.failed && cur.text != p && separated(cur.text)) {
            if (!within_model_bound_rounding(x)) return false;
            v[count++] = x;
            p = cur.text;
        } else if (ascii_letter(*p)) {
            flags = p;
            break;
        } else {
            return false;
        }
        if (p != end && ++p == end) return false;  // a separator ends the text
    }
    NodeFields read;
    // The short form's tag is a whole number, read as one word by word.
    if (count == 4) return false;
    if (!placement_from_numbers(v, count, read.transform, read.tag, read.has_tag)) return false;
    for (p = flags; p != end;) {
        const char* q = p;
        while (q != end && *q != ' ' && *q != '\t') {
            if (*q >= '\n' && *q <= '\r') return false;
            ++q;
        }
        if (q == p || !read_flag_word(std::string_view(p, static_cast<std::size_t>(q - p)),
                                      read.tag, read.has_tag, read.visible, read.locked,
                                      read.extras))
            return false;
        p = q;
        if (p != end && ++p == end) return false;  // a separator ends the text
    }
    n = std::move(read);
    return true;
}

// The instance of an entry (definition id TAB name TAB placement) whose placement N holds,
// made under PARENT unless the id is empty; the instance made, or null.
SceneNode* make_instance(Document& document, SceneNode* parent, std::string_view entry,
                         NodeFields& n) {
    std::string_view rest = entry;
    const std::string definition_id(take_field(rest));
    const std::string name(take_field(rest));
    if (definition_id.empty()) return nullptr;
    SceneNode* node = document.create_instance(parent, definition_id, name, n.transform, false);
    if (node != nullptr) n.apply_to(*node);
    return node;
}

// The group of a GROUP line whose placement N holds, made under PARENT.
SceneNode* make_group(Document& document, SceneNode* parent, std::string_view line,
                      NodeFields& n) {
    std::string_view rest = line.substr(6);
    SceneNode* group = document.create_group(parent, std::string(take_field(rest)));
    n.apply_to(*group);
    return group;
}

// True when LINE opens the list of a mesh block (its VERTICES line): inside a record it stands
// after the MESH line that opens the block, and without one the block would be passed over.
bool opens_mesh_list(std::string_view line) {
    return node_starts_with(line, "VERTICES") &&
           (line.size() == 8 || line[8] == ' ' || line[8] == '\t');
}

bool report_mesh_without_header(std::istream& in, std::string_view record, std::string_view line) {
    std::string m = "The file is damaged: ";
    if (const std::uint64_t n = stream_line_number(in); n != 0)
        m += "line " + std::to_string(n) + ", ";
    m += quoted_excerpt(line) + ", begins the vertex list of a mesh in its " + std::string(record) +
         " record, but no MESH line stands before it.";
    return record_read_failure(m);
}

}  // namespace

void apply_node_extras(SceneNode& node, NodeExtras&& extras) {
    node.material = extras.material;
    node.attributes = std::move(extras.attributes);
    node.cast_shadows = extras.cast_shadows;
    node.receive_shadows = extras.receive_shadows;
}

std::string percent_encode_where(std::string_view text, bool (*escape)(unsigned char)) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (escape(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    return percent_encode_where(
        text, [](unsigned char c) { return c <= 0x20 || c == '%' || c == '=' || c == 0x7F; });
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        int hi = -1, lo = -1;
        if (text[i] == '%' && i + 2 < text.size()) {
            hi = hex_digit(text[i + 1]);
            lo = hex_digit(text[i + 2]);
        }
        if (hi >= 0 && lo >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool is_group_line(std::string_view line) {
    return line.size() > 5 && node_starts_with(line, "GROUP") && (line[5] == '\t' || line[5] == ' ');
}

void write_node_placement(NumberWriter& w, const Mat4& transform, std::int32_t tag, bool visible,
                          bool locked) {
    for (int i = 0; i < 16; ++i) {
        if (i > 0) w.output->push_back(' ');
        w.write_real(transform.m[i]);
    }
    if (tag >= 0) {
        w.output->push_back('\t');
        w.write_int(tag);
    }
    if (!visible) append_text(w, "\tv0");
    if (locked) append_text(w, "\tL1");
}

void write_node_extras(NumberWriter& w, const SceneNode& node) {
    if (node.material >= 0) {
        append_text(w, "\tM:");
        w.write_int(node.material);
    }
    if (!node.cast_shadows) append_text(w, "\tSC0");
    if (!node.receive_shadows) append_text(w, "\tSR0");
    for (const auto& [key, value] : node.attributes) {
        append_text(w, "\tA:");
        append_text(w, percent_encode(key));
        w.output->push_back('=');
        append_text(w, percent_encode(value));
    }
}

void write_group_record(NumberWriter& w, const SceneNode& root_group) {
    struct Frame {
        const SceneNode* node;
        std::size_t next_child;
    };
    auto open = [&w](const SceneNode& g) {
        append_text(w, "GROUP\t");
        append_clean_text(*w.output, g.name);
        w.output->push_back('\t');
        write_node_placement(w, g.transform, g.tag, g.visible, g.locked);
        write_node_extras(w, g);
        w.output->push_back('\n');
        if (group_mesh_has_content(g.mesh)) write_mesh_block(w, g.mesh);
    };
    std::vector<Frame> stack;
    open(root_group);
    stack.push_back({&root_group, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next_child == top.node->children.size()) {
            append_text(w, "ENDGROUP\n");
            stack.pop_back();
            continue;
        }
        const SceneNode& child = *top.node->children[top.next_child++];
        if (child.kind == SceneNode::Group) {
            open(child);
            stack.push_back({&child, 0});
        } else if (child.kind == SceneNode::ComponentInstance) {
            append_text(w, "INSTANCE\t");
            write_instance_fields(w, child);
        }
    }
}

namespace {

bool is_placement_flag(std::string_view w) {
    return node_starts_with(w, "M:") || node_starts_with(w, "A:") || w == "SC0" || w == "SR0" ||
           w == "v0" || w == "v1" || w == "L0" || w == "L1";
}

}  // namespace

PlacementFault read_node_placement(std::string_view placement, Mat4& transform, std::int32_t& tag,
                                   bool& has_tag, bool& visible, bool& locked, NodeExtras& extras) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < placement.size();) {
        while (i < placement.size() && blank(placement[i])) ++i;
        std::size_t end = i;
        while (end < placement.size() && !blank(placement[end])) ++end;
        if (end > i) words.push_back(placement.substr(i, end - i));
        i = end;
    }
    // Every word is a flag word or a number: the numbers it begins with place the node, any
    // number after them is a tag.
    PlacementFault fault;
    std::size_t numbers = 0;
    bool in_numbers = true;
    for (const std::string_view w : words) {
        if (is_placement_flag(w)) {
            in_numbers = false;
            continue;
        }
        if (first_bad_number(w, false)) {
            fault.kind = PlacementFault::Kind::word;
            fault.bad = BadNumber{w, false};
            return fault;
        }
        if (in_numbers) ++numbers;
    }
    const bool full = numbers >= 16;
    if (!full && numbers != 3 && numbers != 4) {
        fault.kind = PlacementFault::Kind::count;
        fault.count = numbers;
        return fault;
    }
    const std::size_t reals = full ? 16 : 3;
    for (std::size_t k = reals; k < words.size(); ++k) {
        if (!is_placement_flag(words[k]) && !is_whole_word(words[k])) {
            fault.kind = PlacementFault::Kind::word;
            fault.bad = BadNumber{words[k], false, true};
            return fault;
        }
    }
    float v[16] = {};
    for (std::size_t k = 0; k < reals; ++k) v[k] = NumberWords(words[k]).real();
    NodeFields read;
    placement_from_numbers(v, static_cast<int>(reals), read.transform, read.tag, read.has_tag);
    read.locked = locked;
    for (std::size_t k = reals; k < words.size(); ++k) {
        if (read_flag_word(words[k], read.tag, read.has_tag, read.visible, read.locked,
                           read.extras)) {
            continue;
        }
        if (is_whole_word(words[k])) {
            // A whole number no int holds names no tag.
            read.tag = -1;
            read.has_tag = true;
        }
    }
    transform = read.transform;
    tag = read.tag;
    has_tag = read.has_tag;
    visible = read.visible;
    locked = read.locked;
    extras = std::move(read.extras);
    return fault;
}

bool report_placement_fault(const std::string& place, const PlacementFault& fault) {
    if (fault.kind == PlacementFault::Kind::word) {
        return record_read_failure("The file is damaged: " + place + ", holds " +
                                   quoted_excerpt(fault.bad.word) +
                                   (fault.bad.whole ? ", which is not a whole number."
                                                    : ", which is not a finite decimal number."));
    }
    return record_read_failure("The file is damaged: " + place + ", holds " +
                               std::to_string(fault.count) +
                               (fault.count == 1 ? " number" : " numbers") +
                               " in its placement, where a placement holds 16 (or 3 or 4, as "
                               "earlier writers wrote it).");
}

namespace {

// The placement text PLACEMENT into N, or the refusal at PLACE(): the plain form the writer
// writes in one pass, any other word by word.
template <class PlaceFn>
bool read_placement_text(std::string_view placement, NodeFields& n, PlaceFn&& place) {
    if (read_plain_placement(placement, n)) return true;
    const PlacementFault fault = read_node_placement(placement, n.transform, n.tag, n.has_tag,
                                                     n.visible, n.locked, n.extras);
    if (fault.kind != PlacementFault::Kind::none) return report_placement_fault(place(), fault);
    return true;
}

// A node's own placement past the model's bound refuses the file at PLACE(): the checks of
// the save refuse the same; what the placements above it add is checked once the whole model
// is read.
template <class PlaceFn>
bool placed_within(const SceneNode* node, PlaceFn&& place) {
    if (node == nullptr) return true;
    const std::string why = node_placement_fault(*node, node->transform);
    if (!why.empty()) {
        return record_read_failure("The file is damaged: " + place() +
                                   ", holds a number the model cannot keep: " + why + ".");
    }
    // Kept, and said so, where the rounding of a move near the bound left an entry past it.
    for (const float e : node->transform.m) {
        if (is_model_coordinate(e)) continue;
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, e, std::chars_format::general);
        add_read_repair_note(place() + ": the " +
                             (node->kind == SceneNode::Group ? "group" : "instance") +
                             (node->name.empty() ? std::string() : " \"" + node->name + "\"") +
                             "'s placement holds " + std::string(buffer, r.ptr) +
                             ", just past the model's bound of 1e12, as the rounding of a move "
                             "near the bound leaves one; it was read as it is");
        break;
    }
    return true;
}

}  // namespace

bool read_group_record(std::istream& in, Document& document, SceneNode* parent,
                       const std::string& first_line) {
    std::vector<SceneNode*> open_groups;
    const auto place_of = [&in](std::string_view kind) {
        return [&in, kind] { return line_place(in, kind); };
    };
    // A GROUP line opens its group under PARENT.
    const auto open_group = [&](SceneNode* parent_group, std::string_view group_line) {
        NodeFields n;
        if (!read_placement_text(group_placement(group_line), n, place_of("GROUP"))) return false;
        open_groups.push_back(make_group(document, parent_group, group_line, n));
        return placed_within(open_groups.back(), place_of("GROUP"));
    };
    if (!open_group(parent, first_line)) return false;
    std::string line;
    while (!open_groups.empty()) {
        if (!std::getline(in, line)) return report_truncated_block("GROUP");
        if (line == "ENDGROUP") {
            resolve_dimension_edge_anchors(open_groups.back()->mesh);
            open_groups.pop_back();
        } else if (is_group_line(line)) {
            if (!open_group(open_groups.back(), line)) return false;
        } else if (is_instance_line(line)) {
            const std::string_view entry = std::string_view(line).substr(9);
            NodeFields n;
            if (!read_placement_text(instance_placement(entry), n, place_of("INSTANCE"))) {
                return false;
            }
            const SceneNode* node = make_instance(document, open_groups.back(), entry, n);
            if (!placed_within(node, place_of("INSTANCE"))) return false;
        } else if (line == "MESH") {
            if (!std::getline(in, line)) return report_truncated_block("GROUP");
            if (!read_mesh_block(in, line, open_groups.back()->mesh)) return false;
        } else if (opens_mesh_list(line)) {
            return report_mesh_without_header(in, "GROUP", line);
        }
    }
    return true;
}

namespace native {

namespace {

// The top-level nodes are written as all instances, then all groups. When the document
// mixes them otherwise, NODE_ORDER gives the runs of its own order ("I n" for n instances,
// "G n" for n groups), so a load puts the nodes back as they were; readers that do not
// know the section skip its lines.
void write_node_order(NumberWriter& w, const SceneNode& root) {
    std::vector<std::pair<char, std::uint64_t>> runs;
    bool group_seen = false, interleaved = false;
    for (const SceneNodePtr& c : root.children) {
        const bool group = c->kind == SceneNode::Group;
        if (!group && c->kind != SceneNode::ComponentInstance) continue;
        interleaved = interleaved || (group_seen && !group);
        group_seen = group_seen || group;
        const char kind = group ? 'G' : 'I';
        if (runs.empty() || runs.back().first != kind) runs.emplace_back(kind, 0);
        ++runs.back().second;
    }
    if (!interleaved) return;
    append_text(w, "NODE_ORDER ");
    w.write_size(runs.size());
    w.output->push_back('\n');
    for (const auto& [kind, count] : runs) {
        w.output->push_back(kind);
        w.output->push_back(' ');
        w.write_size(count);
        w.output->push_back('\n');
    }
}

}  // namespace

void write_node_sections(NumberWriter& w, const Document& document) {
    if (!document.definitions.empty()) {
        append_text(w, "DEFINITIONS ");
        w.write_size(document.definitions.size());
        w.output->push_back('\n');
        for (const ComponentDefinition& d : document.definitions) {
            append_text(w, "DEF ");
            append_clean_text(*w.output, d.id);
            w.output->push_back('\t');
            append_clean_text(*w.output, d.name);
            w.output->push_back('\t');
            append_clean_text(*w.output, d.category);
            w.output->push_back('\n');
            write_mesh_block(w, d.mesh);
            append_text(w, "ENDDEF\n");
        }
    }
    const SceneNode& root = *document.root();
    std::size_t instances = 0, groups = 0;
    for (const SceneNodePtr& c : root.children) {
        instances += c->kind == SceneNode::ComponentInstance ? 1 : 0;
        groups += c->kind == SceneNode::Group ? 1 : 0;
    }
    if (instances > 0) {
        append_text(w, "INSTANCES ");
        w.write_size(instances);
        w.output->push_back('\n');
        for (const SceneNodePtr& c : root.children) {
            if (c->kind == SceneNode::ComponentInstance) write_instance_fields(w, *c);
        }
    }
    if (groups > 0) {
        append_text(w, "GROUPS ");
        w.write_size(groups);
        w.output->push_back('\n');
        for (const SceneNodePtr& c : root.children) {
            if (c->kind == SceneNode::Group) write_group_record(w, *c);
        }
    }
    write_node_order(w, root);
}

bool read_definitions(std::istream& in, const std::string& header_line, ReadTarget& t) {
    return read_counted_section(in, header_line, "DEFINITIONS", [&](const std::string& line) {
        if (!(node_starts_with(line, "DEF ") || line == "DEF")) return true;
        ComponentDefinition def;
        std::string_view rest =
            std::string_view(line).substr(std::min<std::size_t>(4, line.size()));
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        def.id = take_field(rest);
        def.name = take_field(rest);
        def.category = take_field(rest);
        std::string body;
        for (;;) {
            if (!std::getline(in, body)) return report_truncated_block("DEFINITIONS");
            if (body == "ENDDEF") {
                resolve_dimension_edge_anchors(def.mesh);
                break;
            }
            if (opens_mesh_list(body)) return report_mesh_without_header(in, "DEF", body);
            if (body != "MESH") continue;
            if (!std::getline(in, body)) return report_truncated_block("DEFINITIONS");
            if (!read_mesh_block(in, body, def.mesh)) return false;
        }
        if (!def.id.empty()) t.document.add_definition(std::move(def));
        return true;
    });
}

bool read_instances(std::istream& in, const std::string& header_line, ReadTarget& t) {
    return read_counted_section(
        in, header_line, "INSTANCES", [&](const std::string& line, std::uint64_t i) {
            const auto place = [&in, i] { return entry_place(in, "INSTANCES", i); };
            NodeFields n;
            if (!read_placement_text(instance_placement(line), n, place)) return false;
            const SceneNode* node = make_instance(t.document, t.document.root(), line, n);
            return placed_within(node, place);
        });
}

// Puts the top-level instances and groups back in the runs of NODE_ORDER, each kind in the
// order it was read. Runs that do not account for exactly the nodes read (a node that did not
// load, a section out of place) leave the order as read.
bool read_node_order(std::istream& in, const std::string& header_line, ReadTarget& t) {
    ChildList& children = t.document.root()->children;
    std::uint64_t have_groups = 0;
    for (const SceneNodePtr& c : children) have_groups += c->kind == SceneNode::Group ? 1 : 0;
    const std::uint64_t have_instances = children.size() - have_groups;
    std::vector<std::pair<bool, std::uint64_t>> runs;  // (group, count)
    const bool read = read_counted_section(
        in, header_line, "NODE_ORDER", [&](const std::string& line, std::uint64_t i) {
            const std::string_view rest = line;
            const bool kind_ok =
                rest.size() > 2 && (rest[0] == 'G' || rest[0] == 'I') && rest[1] == ' ';
            const bool group = kind_ok && rest[0] == 'G';
            // The section may stand before the nodes it orders: each of those still to come takes
            // a line at least.
            const std::uint64_t most =
                (group ? have_groups : have_instances) + stream_bytes_left(in);
            std::uint64_t count = 0;
            const std::string_view word = kind_ok ? rest.substr(2) : std::string_view();
            const auto r = std::from_chars(word.data(), word.data() + word.size(), count);
            // A run counts nodes of its kind, no more than the file holds.
            if (!kind_ok || r.ec != std::errc{} || r.ptr != word.data() + word.size() ||
                count > most) {
                std::string m = "The file is damaged: " + entry_place(in, "NODE_ORDER", i) +
                                ", holds " + quoted_excerpt(line);
                m += kind_ok ? std::string(", but a run counts from 0 to as many ") +
                                   (group ? "groups" : "instances") + " as the file holds."
                             : ", which is no run (\"G\" or \"I\", a space and a count).";
                return record_read_failure(m);
            }
            runs.emplace_back(group, count);
            return true;
        });
    if (!read) return false;
    std::uint64_t want_groups = 0, want_instances = 0;
    for (const auto& [group, count] : runs) (group ? want_groups : want_instances) += count;
    if (want_groups != have_groups || want_instances != have_instances) {
        add_read_repair_note("its NODE_ORDER block counts " + std::to_string(want_groups) +
                             " groups and " + std::to_string(want_instances) +
                             " instances, but the file holds " + std::to_string(have_groups) +
                             " and " + std::to_string(have_instances) +
                             "; they keep the order they were read in");
        return true;
    }
    std::vector<SceneNodePtr> instances, groups;
    for (SceneNodePtr& c : children.take_all()) {
        (c->kind == SceneNode::Group ? groups : instances).push_back(std::move(c));
    }
    std::size_t next_instance = 0, next_group = 0;
    for (const auto& [group, count] : runs) {
        for (std::uint64_t k = 0; k < count; ++k) {
            children.push_back(std::move(group ? groups[next_group++] : instances[next_instance++]));
        }
    }
    return true;
}

bool read_groups(std::istream& in, const std::string& header_line, ReadTarget& t) {
    return read_counted_section(in, header_line, "GROUPS", [&](const std::string& line) {
        if (!is_group_line(line)) return true;
        return read_group_record(in, t.document, t.document.root(), line);
    });
}

}  // namespace native

}  // namespace zelkor
