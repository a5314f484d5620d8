// Soft-move handles from faces and the falloff and metric words.
#include "cli/commands/soft_move_words.h"

#include <algorithm>
#include <cstring>

#include "core/edit/organise.h"
#include "core/mesh/mesh.h"

namespace zelkor {
namespace {

// Turns listed faces into handle vertices, and falloff and metric words into small codes and back.
// A code is the word's index in its table, so the order of the words is the mapping. The name
// functions do not read the tables, so a new or moved word must be changed in both directions.
constexpr const char* kFalloffWords[] = {"linear", "smooth", "sharp", "constant"};
constexpr const char* kMetricWords[] = {"surface", "space"};

// N comes from the table itself, and out is written only on a match: "sharp" stores 2.
template <std::size_t N>
bool parse_word(const char* text, const char* const (&words)[N], std::uint8_t& out) {
    if (text == nullptr) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(text, words[i]) == 0) {
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::uint32_t> soft_move_handles_from_faces(const Mesh& mesh,
                                                        const std::vector<std::uint32_t>& faces) {
    std::vector<std::uint32_t> handles;
    std::vector<std::uint32_t> ring;
    for (const std::uint32_t f : faces) {
        // The range test must come before the alive test, which indexes the array.
        if (f == kNoId || f >= mesh.faces().size() || !mesh.faces()[f].alive) continue;
        mesh.face_vertices_into(f, ring);
        handles.insert(handles.end(), ring.begin(), ring.end());
    }
    // unique drops only neighbouring repeats, so the sort must come first: 3,1,3 becomes 1,3,3,
    // then 1,3.
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    return handles;
}

bool parse_soft_falloff(const char* text, std::uint8_t& falloff) {
    return parse_word(text, kFalloffWords, falloff);
}

std::string_view soft_falloff_name(std::uint32_t falloff) {
    // Only the low 8 bits count, so 257 reads as 1, "smooth".
    switch (static_cast<std::uint8_t>(falloff)) {
        case kSoftSmooth:
            return "smooth";
        case kSoftSharp:
            return "sharp";
        case kSoftConstant:
            return "constant";
        default:
            return "linear";
    }
}

bool parse_soft_metric(const char* text, std::uint8_t& metric) {
    return parse_word(text, kMetricWords, metric);
}

std::string_view soft_metric_name(std::uint32_t metric) {
    return static_cast<std::uint8_t>(metric) == kSoftSpace ? "space" : "surface";
}

}  // namespace zelkor
