// The console's own pieces of the soft move: the handle vertices of a list of faces, and the
// words of the falloff curve and the distance metric (parsed by the option scan, printed by
// soft-move's first line). Cost: the handles sort the listed faces' corners once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelkor {

class Mesh;

// The corners of the listed alive faces (unset, out-of-range and dead ids skipped), sorted
// ascending without repeats, so a vertex shared by several faces is one handle.
std::vector<std::uint32_t> soft_move_handles_from_faces(const Mesh& mesh,
                                                        const std::vector<std::uint32_t>& faces);

// "linear" 0, "smooth" 1, "sharp" 2, "constant" 3, compared whole and case-sensitively; any
// other text, or a null one, gives false and leaves FALLOFF as it was.
bool parse_soft_falloff(const char* text, std::uint8_t& falloff);
// "smooth", "sharp" or "constant" for 1, 2, 3 (low 8 bits), "linear" otherwise.
std::string_view soft_falloff_name(std::uint32_t falloff);
// "surface" 0, "space" 1, by the same rule.
bool parse_soft_metric(const char* text, std::uint8_t& metric);
// "space" for 1 (low 8 bits), "surface" otherwise.
std::string_view soft_metric_name(std::uint32_t metric);

}  // namespace zelkor
