/*
 * Builds the selection sentence from seven counts: it lays them out in a fixed table, takes the
 * total and the number of kinds present, then words either a mixed total or the single kind found.
 */
#include "app/chrome/describe_selection.h"

#include <iterator>

namespace zelkor {

std::string describe_selection(std::uint64_t faces, std::uint64_t edges, std::uint64_t vertices,
                               std::uint64_t groups, std::uint64_t components, std::uint64_t guides,
                               std::uint64_t curves, const std::string& area_text,
                               const std::string& length_text) {
    struct Kind {
        std::uint64_t count;
        const char* singular;
        const char* plural;
    };
    const Kind kinds[] = {{faces, "face", "faces"},         {edges, "edge", "edges"},
                          {vertices, "vertex", "vertices"}, {groups, "group", "groups"},
                          {components, "component", "components"}, {guides, "guide", "guides"},
                          {curves, "curve", "curves"}};
    std::uint64_t total = 0, present = 0;
    for (const Kind& k : kinds) {
        total += k.count;
        if (k.count) ++present;
    }
    if (total == 0) return "Nothing selected";
    const std::string length = length_text.empty() ? std::string() : " · Length " + length_text;
    if (present > 1) {
        // Several kinds are present here, so zeros in the other five leave edges and curves: 2
        // edges and 1 curve give "3 entities selected" with the length, and one more face drops
        // the length.
        const bool lines_only = faces == 0 && vertices == 0 && groups == 0 && components == 0 && guides == 0;
        return std::to_string(total) + " entities selected" + (lines_only ? length : std::string());
    }
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const Kind& k = kinds[i];
        if (!k.count) continue;
        std::string text = std::to_string(k.count) + " " + (k.count == 1 ? k.singular : k.plural) + " selected";
        // 0, 1, 5 and 6 are rows of the table above (faces, edges, guides, curves), so reordering
        // the table means changing these tests too.
        if (i == 0 && !area_text.empty()) text += " · Area " + area_text;
        if (i == 1 || i == 6 || (i == 5 && k.count == 1)) text += length;
        return text;
    }
    return "Nothing selected";
}

}  // namespace zelkor
