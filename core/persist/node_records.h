// The native format's records of component definitions and of the node tree:
// DEF records, instance lines and nested GROUP records, with a node's
// placement, flags and percent-encoded attributes on one line. Records are
// written and read without recursion, so nesting depth costs heap, not stack.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/persist/line_fields.h"
#include "core/persist/number_text.h"
#include "core/persist/read_failure.h"

namespace zelkor {

// The optional fields carried from a line to the node made from it.
struct NodeExtras {
    std::int32_t material = -1;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool cast_shadows = true;
    bool receive_shadows = true;
};

void apply_node_extras(SceneNode& node, NodeExtras&& extras);

// Every byte for which ESCAPE holds becomes "%" and two upper-case hex digits;
// every other byte is copied.
std::string percent_encode_where(std::string_view text, bool (*escape)(unsigned char));
// Bytes 0x00-0x20, "%", "=" and 0x7F become "%" and two upper-case hex
// digits; every other byte is copied.
std::string percent_encode(std::string_view text);
// "%" and two hex digits (either case) become that byte; any other "%" stays.
std::string percent_decode(std::string_view text);

// True when LINE begins with "GROUP" and a tab or a space.
bool is_group_line(std::string_view line);

// The 16 transform reals, then TAB tag (when >= 0), TAB "v0" (hidden), TAB
// "L1" (locked).
void write_node_placement(NumberWriter& w, const Mat4& transform, std::int32_t tag, bool visible,
                          bool locked);
// TAB "M:" material (when >= 0), TAB "SC0", TAB "SR0", TAB "A:" key "=" value
// per attribute.
void write_node_extras(NumberWriter& w, const SceneNode& node);
// The GROUP record of a group node with its own mesh and children.
void write_group_record(NumberWriter& w, const SceneNode& node);

// Why a placement text does not read: a word that is neither a number nor a flag word (or a
// tag that is no whole number), or a count of numbers none of its forms.
struct PlacementFault {
    enum class Kind : std::uint8_t { none, word, count };
    Kind kind = Kind::none;
    BadNumber bad;            // Kind::word
    std::uint64_t count = 0;  // Kind::count: how many numbers the text begins with
};

// Reads a placement text: the numbers it begins with, 16 (a transform) or, as earlier writers
// wrote them, 3 (a translation) or 4 (a translation and a tag), then its flag words ("M:n",
// "A:key=value", "SC0", "SR0", "v0", "v1", "L1", "L0", and a bare whole number, the tag; other
// words are passed over). The fault, and nothing set, for any other count or for a word that
// is no number where a number or a tag belongs. LOCKED keeps its value unless a flag sets it.
PlacementFault read_node_placement(std::string_view placement, Mat4& transform, std::int32_t& tag,
                                   bool& has_tag, bool& visible, bool& locked, NodeExtras& extras);

// The refusal of a placement that does not read, at PLACE ("line 5, its GROUP line"): "The file
// is damaged: line 5, its GROUP line, holds 15 numbers in its placement, where a placement holds
// 16 (or 3 or 4, as earlier writers wrote it)." Returns false.
bool report_placement_fault(const std::string& place, const PlacementFault& fault);

// Reads the GROUP record whose first line is LINE (and the records nested in
// it) and creates the groups under PARENT. False, with the failure recorded,
// when the text ends inside the record or a MESH block inside fails.
bool read_group_record(std::istream& in, Document& document, SceneNode* parent,
                       const std::string& line);

}  // namespace zelkor
