// Counters of the console's statistics and materials listings: faces really
// shown, distinct materials in use, library materials no face uses, scenes.
// Cost: one pass over the face array; a set or a bitset of the material ids.
#pragma once

#include <cstdint>

#include "core/document/document.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// Alive faces with the visible flag on a layer that is shown; a layer id past
// the layer-visibility bits counts as shown and never grows them.
std::uint64_t count_shown_faces(const Mesh& mesh);
// Distinct material ids over the alive faces, ids the library lacks included.
std::uint64_t count_used_materials(const Mesh& mesh);
// Library indices 0..LIBRARY_SIZE-1 that no alive face uses.
std::uint64_t count_unused_materials(const Mesh& mesh, std::uint64_t library_size);
std::uint64_t scene_count(const Document& doc);

}  // namespace zelkor
