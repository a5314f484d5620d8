// The clean-up toolset's fixed texts and name rules: the three group-name cleaners (and
// the two space rules they share), the fifteen quick-tag presets and the ten junk tag
// names of the model clean-up. The rules work on bytes (a space is 0x20 only), so any
// bytes go in and nothing is ever rejected. Cost: one pass over the name per rule.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zelkor {

// Runs of spaces become one space; spaces at both ends are dropped.
std::string collapse_spaces(std::string_view text);
// Two underscores followed by a character other than a space become one space; two
// underscores at the very end or before a space stay.
std::string double_underscore_to_space(std::string_view text);
// Rename mode 0: drops every "copy " that a digit follows together with its digits, then
// collapses spaces, turns each "copy copy" into "copy" and collapses spaces again.
std::string strip_copy_suffix(std::string_view text);
// Rename mode 1: drops every two underscores, digits and "." whole; then double
// underscores become spaces and spaces collapse.
std::string strip_abf_id(std::string_view text);
// Rename mode 2: drops every "[", digits, "]" and a space whole; then as mode 1.
std::string strip_oc_id(std::string_view text);
// The cleaner of a rename mode: 0 strip_copy_suffix, 1 strip_abf_id, any other strip_oc_id.
std::string clean_group_name(int mode, std::string_view text);

struct QuickTagPreset {
    std::string name;        // UTF-8
    std::string line_style;  // empty when the preset names none
};

// The fifteen presets in menu order, built once and kept for the program's life.
const std::vector<QuickTagPreset>& wex_quick_tag_presets();
// The ten junk tag names of the model clean-up, built once, in order.
const std::vector<std::string>& wex_rodorad_tag_names();

}  // namespace zelkor
