// The short texts the window shows from raw state: the polished status line (a tool
// prompt, a refusal or a typing status made into tidy sentences), the selection
// summary, and the names under which tags, layers and scenes are shown. Pure byte-string work
// on UTF-8; every routine is linear in its text and keeps no state.
#pragma once
#include <cstdint>
#include <string>

namespace zelkor {

struct Scene;

// How many of each kind are selected, in the order the summary weighs them.
struct SelectionCounts {
    std::uint64_t faces = 0;
    std::uint64_t edges = 0;
    std::uint64_t vertices = 0;
    std::uint64_t groups = 0;
    std::uint64_t components = 0;
    std::uint64_t guides = 0;
    std::uint64_t curves = 0;
    // All of them: the "N entities selected" of the status line and Entity Info's
    // "N Entities".
    std::uint64_t total() const {
        return faces + edges + vertices + groups + components + guides + curves;
    }
};

// The status text as one tidy line of sentences: a leading tool name and ": " dropped,
// the first letter capitalised, " — or " and " - or " made ", or ", clauses joined into
// sentences, a period after "press Enter" before a new sentence and a closing period.
// A text that does not begin with an instruction verb comes back unchanged.
std::string compose_tool_hint(const std::string& text);

// Replaces every SEPARATOR in TEXT by ". " (or by " " after a punctuation mark) and
// capitalises the lower-case ASCII letter that follows.
void join_clauses(std::string& text, const std::string& separator);

// "Nothing selected"; for one kind "<n> <word> selected" (faces with " · Area " and the
// area text, edges, curves or one guide with " · Length " and the length text, each
// only when its text is not empty); for several kinds "<total> entities selected", with
// " · Length " and the length text when only edges and curves are selected. The texts
// already carry their unit.
std::string describe_selection(const SelectionCounts& counts, const std::string& area_text,
                               const std::string& length_text);

// The shown name of the tag at POSITION of the tag list: "Untagged" for the default tag
// (position 0 named "Layer0" or nothing), else its name.
std::string tag_display_name(std::uint64_t position, const std::string& name);
// The shown name of a tag index without a record: "Untagged" for 0, else "Layer <n>".
std::string layer_display_name(std::uint32_t index);
// The shown name of the scene at INDEX of the list: its NAME, or "Scene N" with N = INDEX + 1
// when it has none (the scene tabs, the Scenes panel and the scene commands say it alike).
std::string scene_display_name(const std::string& name, std::uint64_t index);
std::string scene_display_name(const Scene& scene, std::uint64_t index);

}  // namespace zelkor
