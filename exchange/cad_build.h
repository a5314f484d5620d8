// The drawing build shared by the DXF and DWG importers: the unit scale, model-space
// polylines into the target Mesh, and block references either exploded into that Mesh or, with
// a Document, made into one component definition per block and one instance per reference.
// Blocks are flattened once each (nested references resolved, cached); cycles and nesting
// deeper than 16 levels are dropped with a warning, and a drawing whose references ask for
// more placements, points or instances than the import's budgets is refused before anything
// is copied.
// Cost: linear in the points placed, which the budget bounds.
#pragma once

#include <cstdint>
#include <vector>

#include "exchange/cad_drawing.h"

namespace zelkor {

class Document;
class Mesh;

// Deepest nesting of block references that is flattened.
inline constexpr std::int32_t kCadMaxBlockDepth = 16;

// Builds the drawing into `mesh` (and `document` when given). True when the mesh then holds an
// alive face, a guide or an alive curve, or an instance of a definition that holds one was
// placed; false with `refusal` set when a budget refused the drawing.
bool build_cad_drawing(CadDrawing& drawing, Mesh& mesh, Document* document);

// The block's geometry in its own coordinates (base point at the origin), nested references
// resolved; cached in the block. An index outside the list gives an empty list.
std::vector<CadPolyline> flatten_cad_block(CadDrawing& drawing, std::int32_t index,
                                           std::int32_t depth);

}  // namespace zelkor
