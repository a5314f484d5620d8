// Imprinting a newly made face around the coplanar faces that lie inside it, recorded in a
// journal of its own so that the shape commands can replay and reverse it after their own
// appended elements. Costs one planar region rebuild plus the relinking around its faces.
#pragma once
#include <cstdint>

#include "core/mesh/journal.h"
#include "core/mesh/mesh.h"

namespace zelkor {

// What the imprint did: done when the face was rebuilt, the face the caller reports from then
// on, and the journal that replays (redo) and reverses (undo) the rebuild.
struct ImprintRecord {
    std::uint8_t done = 0;
    std::int32_t result_face = -1;
    MeshEditJournal journal;
};

// Clears the done flag; for a face other than -1 with coplanar faces inside it, rebuilds the
// face around them inside the record's journal and relinks the new faces to their
// neighbours. When the rebuild refuses, the mesh is left exactly as it was.
void imprint_contained_faces(ImprintRecord& record, Mesh& mesh, std::int32_t face);

}  // namespace zelkor
