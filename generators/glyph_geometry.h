// Geometry of text letters from their plan outlines (an outer ring and the holes directly
// inside it): a solid letter, a flat filled letter or an outline of thin ribbons. Fonts are
// the caller's business; a ring or size with a non-finite number builds nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "core/geometry/polygon2d.h"

namespace zelkor {

class Mesh;

// The solid and the flat letter stitch the mesh's naked edges once built. NAKED, when given,
// holds the mesh's naked edges in ascending order (Mesh::naked_edges) and is kept so: a caller
// building many letters into one mesh passes the same list to each, which spares every letter
// a scan of the whole mesh (the same stitch, the same mesh).
// The id of the first bottom face made, or -1 when nothing was built.
std::int64_t build_glyph_solid(Mesh& mesh, const std::vector<Vec2>& outer,
                               const std::vector<std::vector<Vec2>>& holes, float base,
                               float depth, std::vector<std::uint32_t>* naked = nullptr);
// The id of the first face made, or -1.
std::int64_t build_glyph_face(Mesh& mesh, const std::vector<Vec2>& outer,
                              const std::vector<std::vector<Vec2>>& holes, float z,
                              std::vector<std::uint32_t>* naked = nullptr);
// The number of ribbons made.
std::uint64_t build_glyph_outline(Mesh& mesh, const std::vector<Vec2>& outer,
                                  const std::vector<std::vector<Vec2>>& holes, float z,
                                  float width);
// The ring without points repeating the last kept one (and a tail repeating the first).
std::vector<Vec2> clean_glyph_ring(const std::vector<Vec2>& ring);

}  // namespace zelkor
