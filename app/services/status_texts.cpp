/*
 * Turns counts, names and tool prompts into the wording shown to the user. The longest path is
 * compose_tool_hint: it trims the prompt, strips a known tool name, and goes on only if an
 * instruction verb follows; then replace_all and join_clauses turn dashes and dots into commas and
 * sentence breaks. Other prompts come back unchanged. No function keeps state, and marks outside
 * ASCII are matched as UTF-8 byte sequences.
 */
#include "app/services/status_texts.h"

#include <array>
#include <iterator>
#include <string_view>

#include "core/document/document.h"

namespace zelkor {
namespace {

// Names a prompt may open with, followed by ": ".
constexpr std::array<std::string_view, 40> kToolPrefixes = {
    "Select",    "Tool",      "Erase",      "Eraser",      "Slice",       "Knife",        "Mirror",
    "Split Edge", "Place",    "Orbit",      "Pan",         "Zoom",        "Interact",     "Paint",
    "Polygon",   "Rectangle", "Circle",     "Arc",         "Line",        "Move",         "Rotate",
    "Scale",     "Offset",    "Push/Pull",  "Follow Me",   "Tape",        "Protractor",   "Array",
    "Opening",   "Wall",      "Measure",    "Dimension Run", "Freehand",  "Section Plane", "Pie",
    "2 Point Arc", "3 Point Arc", "Axes",   "Tag",         "Dimensions"};

// The words an instruction begins with, tried in this order.
constexpr std::array<std::string_view, 13> kLeadVerbs = {
    "Click", "Drag",   "Type",   "Pick",         "Move",    "Hold",  "Press",
    "Select", "Draw",  "Choose", "Double-click", "Release", "Let go"};

// A prompt may name its tool in its first 24 bytes.
constexpr std::size_t kPrefixReach = 24;

// Plain ASCII ranges, independent of the locale; the bytes of multi-byte UTF-8 characters lie
// outside them and are never altered.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
void upper(char& c) {
    if (is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
}

// Every FROM replaced by TO, left to right, each search going on after the last match.
// Built into a new string so that many matches cost no more than one pass.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // FROM must not be empty, or pos would not move on and the loop would not end.
    std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (; at != std::string::npos; at = s.find(from, pos)) {
        out.append(s, pos, at - pos);
        out.append(to);
        pos = at + from.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

bool starts_with_lead_verb(const std::string& line) {
    for (std::string_view verb : kLeadVerbs) {
        if (line.compare(0, verb.size(), verb) != 0) continue;
        // The verb must be a whole word: "Click, then" passes, while "Moves" does not pass as
        // "Move".
        if (line.size() == verb.size() || line[verb.size()] == ' ' || line[verb.size()] == ',') return true;
    }
    return false;
}

}  // namespace

void join_clauses(std::string& text, const std::string& separator) {
    if (separator.empty()) return;
    std::size_t at = text.find(separator);
    if (at == std::string::npos) return;
    // The joined text is built anew; the byte before a separator is the last one written.
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t pos = 0;
    for (; at != std::string::npos; at = text.find(separator, pos)) {
        out.append(text, pos, at - pos);
        // After a mark only a space is added: "Ready? - type" becomes "Ready? Type", while "Click
        // a face - drag it" becomes "Click a face. Drag it".
        const bool after_mark =
            !out.empty() && std::string_view(".!?:;,").find(out.back()) != std::string_view::npos;
        out.append(after_mark ? " " : ". ");
        pos = at + separator.size();
        // The capital is written into the source, before the next round or the final append copies
        // that part.
        if (pos < text.size()) upper(text[pos]);
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

std::string compose_tool_hint(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return text;
    line.erase(0, first);

    if (line.size() >= 2) {
        const std::size_t colon = line.find(": ");
        // Only the first ": " counts, and only an exact name before it is removed: "Move: Click a
        // point" has its colon at 4 and leaves "Click a point".
        if (colon != std::string::npos && colon <= kPrefixReach) {
            const std::string_view head(line.data(), colon);
            for (std::string_view prefix : kToolPrefixes)
                if (head == prefix) {
                    line.erase(0, colon + 2);
                    break;
                }
        }
    }
    if (!line.empty()) upper(line[0]);
    // Returns the caller's text, not the edited line, so the prefix and blanks removed above are
    // kept: "Line: 3 segments" comes back whole.
    if (!starts_with_lead_verb(line)) return text;

    // The "or" forms go first. Were the plain dashes joined before them, "Click a point - or type
    // a length" would split into two sentences and not become "Click a point, or type a length".
    replace_all(line, " \xE2\x80\x94 or ", ", or ");
    replace_all(line, " - or ", ", or ");
    join_clauses(line, " \xE2\x80\x94 ");
    join_clauses(line, " \xC2\xB7 ");
    join_clauses(line, " - ");

    // "press Enter" closes its sentence when a new one follows.
    // (The phrase cannot overlap itself, so the matches of the text as it stands are those
    // the inserts would leave.)
    const std::string_view enter = "press Enter ";
    if (line.find(enter) != std::string::npos) {
        std::string out;
        out.reserve(line.size() + 16);
        std::size_t pos = 0;
        for (std::size_t at = line.find(enter); at != std::string::npos; at = line.find(enter, at + 1)) {
            const std::size_t next = at + enter.size();
            // A capital marks a new sentence; "press Enter to finish" runs on and gets no full
            // stop.
            if (next >= line.size() || !is_upper(line[next])) continue;
            // Copies up to the blank, which is left for the next copy. In "Type 5, press Enter
            // Drag" the match is at 8 and next is 20: bytes 0 to 18 are copied, the full stop is
            // added, and copying resumes at 19.
            out.append(line, pos, next - 1 - pos);
            out += '.';
            pos = next - 1;
        }
        out.append(line, pos, std::string::npos);
        line = std::move(out);
    }

    while (!line.empty() && line.back() == ' ') line.pop_back();
    // "_" is the typing cursor; "…" an open ending.
    if (!line.empty() && std::string_view(".!:?_").find(line.back()) == std::string_view::npos &&
        !line.ends_with("\xE2\x80\xA6"))
        line += '.';
    return line;
}

std::string describe_selection(const SelectionCounts& counts, const std::string& area_text,
                               const std::string& length_text) {
    struct Kind {
        std::uint64_t count;
        const char* singular;
        const char* plural;
    };
    const Kind kinds[] = {{counts.faces, "face", "faces"},
                          {counts.edges, "edge", "edges"},
                          {counts.vertices, "vertex", "vertices"},
                          {counts.groups, "group", "groups"},
                          {counts.components, "component", "components"},
                          {counts.guides, "guide", "guides"},
                          {counts.curves, "curve", "curves"}};
    // These are positions in kinds, so both must change together.
    enum { kFaces = 0, kEdges = 1, kGuides = 5, kCurves = 6 };
    const std::uint64_t total = counts.total();
    int present = 0;
    int last = -1;
    for (int i = 0; i < static_cast<int>(std::size(kinds)); ++i) {
        if (kinds[i].count == 0) continue;
        ++present;
        last = i;
    }
    // With nothing counted last is still -1, so this return has to come before kinds[last] is
    // read.
    if (total == 0) return "Nothing selected";
    const std::string length = " \xC2\xB7 Length " + length_text;
    if (present > 1) {
        std::string out = std::to_string(total) + " entities selected";
        // A mixed selection shows a length only if edges and curves make up all of it: 3 edges and
        // 2 curves do with a total of 5, but not with 6.
        if (total == counts.edges + counts.curves && !length_text.empty()) out += length;
        return out;
    }
    const Kind& k = kinds[last];
    std::string out = std::to_string(k.count) + " " + (k.count == 1 ? k.singular : k.plural) + " selected";
    if (last == kFaces && !area_text.empty()) out += " \xC2\xB7 Area " + area_text;
    // Several edges or curves show a length, but guides only when there is exactly one.
    if ((last == kEdges || last == kCurves || (last == kGuides && k.count == 1)) && !length_text.empty())
        out += length;
    return out;
}

// Only position 0 is special: a tag named "Layer0" further on keeps its name, and an empty name
// there stays empty.
std::string tag_display_name(std::uint64_t position, const std::string& name) {
    if (position == 0 && (name == "Layer0" || name.empty())) return "Untagged";
    return name;
}

std::string layer_display_name(std::uint32_t index) {
    if (index == 0) return "Untagged";
    return "Layer " + std::to_string(index);
}

// Scenes are numbered from 1, so index 0 without a name gives "Scene 1"; layer_display_name shows
// its index unshifted.
std::string scene_display_name(const std::string& name, std::uint64_t index) {
    if (!name.empty()) return name;
    return "Scene " + std::to_string(index + 1);
}

std::string scene_display_name(const Scene& scene, std::uint64_t index) { return scene_display_name(scene.name, index); }

}  // namespace zelkor
