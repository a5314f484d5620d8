// What the last Find and Show isolate hid, and the generation of the document it belongs
// to. Adopting another document (opened, new, recovered) forgets it, so it lives beside the
// document's files; the Find and Show window (toolsets/find_show) fills and restores it.
// UI thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

class Mesh;
struct SceneNode;

// What the last isolate hid. The nodes and the mesh belong to the document
// that was open then: GENERATION tells whether it still is, and each node is
// checked to be in it before a restore.
struct FindShowHideRecord {
    Mesh* mesh = nullptr;
    std::vector<SceneNode*> nodes;
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::uint64_t generation = 0;
    bool empty() const { return nodes.empty() && faces.empty() && edges.empty(); }
};
FindShowHideRecord& find_show_hide_record();
// Another document was adopted (opened, new, recovered): the record names
// nothing of it any more and is emptied.
void forget_find_show_record();
// The generation of the document now open (starts at 1, one more per adopted document).
std::uint64_t find_show_document_generation();

}  // namespace zelkor
