// Whether anything in a document uses a material: a face of the model mesh, of a node's own
// mesh or of a definition's mesh (front or back material), or a node below the root. Cost:
// one walk of the tree and of every face at most; stops at the first use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelkor {

class Document;
class Mesh;

// A null model mesh means the root node's own mesh. A negative index is never used.
bool wex_material_used(const Document& document, const Mesh* model, std::int32_t index);
// The same answer for every index below `count` at once (one byte each), in one walk.
std::vector<std::uint8_t> wex_materials_used(const Document& document, const Mesh* model,
                                             std::size_t count);

}  // namespace zelkor
