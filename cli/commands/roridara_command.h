// The console's quad-face tools: roridara runs one of the toolset's verbs on a selection given
// as face and edge ids (grow, shrink, loop and ring verbs, the quad of one face, the polygon
// count, Make Planar) and prints the resulting selection; only make-planar saves. It reads its
// own options. Also the quad lookups of one face that the verb "quad" prints.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/mesh/mesh.h"

namespace zelkor {

// IDS := the comma-separated unsigned decimals of TEXT (cleared first). Empty text gives an
// empty list; a comma at the very end ends the list. An empty piece elsewhere, any character
// but the digits 0 to 9, or a number beyond 32 bits gives false.
bool parse_id_list(std::string_view text, std::vector<std::uint32_t>& ids);

// Writes "<key>=<id>,<id>,...\n" to standard output (nothing after "=" for an empty list).
void print_id_list(std::string_view key, const std::vector<std::uint32_t>& ids);

// The faces of the quad holding FACE (one for a four-sided face, the two triangles ascending
// for a pair joined by a soft diagonal), its four corner vertices in ring order, and its four
// border edges (the quad's sides, in ring order for a four-sided face; never the diagonal).
// Each is empty when the face is in no quad (dead and missing ids included). Each call reads
// the mesh's quads afresh; the cost is that of the faces around FACE.
std::vector<std::uint32_t> quad_faces_of(const Mesh& mesh, std::uint32_t face);
std::vector<std::uint32_t> quad_corners_of(const Mesh& mesh, std::uint32_t face);
std::vector<std::uint32_t> quad_border_loop(const Mesh& mesh, std::uint32_t face);

// ARGV[1] is the command word; options follow in pairs. 0 done (make-planar: saved); 1 bad
// options or ids, an unknown verb, a load or save failure; 2 a face in no quad, or
// make-planar that moved nothing.
int cmd_roridara(int argc, char** argv);

}  // namespace zelkor
