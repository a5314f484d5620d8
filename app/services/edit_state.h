// What the window's edit commands keep between calls: the face clipboard, the record of
// every Hide (so that Unhide Last brings back exactly what one Hide hid), what the
// hide-around toggle hid, the place definition's index, the armed component
// replacement and the size read-out's mode. One per application object; UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/commands/visibility.h"

namespace zelkor {

struct FaceClipboard;

// What one Hide really hid. The pointers may outlive what they name: a record is only
// followed after its mesh was found among the document's live meshes and its nodes in the
// tree.
struct HideRecord {
    Mesh* mesh = nullptr;
    std::vector<std::uint32_t> faces;
    std::vector<SceneNode*> nodes;
};

struct EditState {
    // The copied faces; null stands for the empty clipboard. A paste command keeps its own
    // reference, so a later copy never changes an earlier paste.
    std::shared_ptr<const FaceClipboard> face_clipboard;
    // One record per Hide that hid something, newest last.
    std::vector<HideRecord> hide_history;
    // What the hide-around toggle hid; all empty while none is in force.
    HiddenSurroundings hide_around;
    // The definition the Place Component tool puts into the model (reset to 0 when read out
    // of range).
    std::int32_t place_index = 0;
    // What the Place Component tool puts into a wall while the document has no definitions:
    // 0 door, 1 window.
    std::int32_t place_kind = 0;
    // The armed component replacement: the instances the next click on a component
    // instance replaces.
    bool replace_pick_armed = false;
    std::vector<SceneNode*> replace_sources;
    // While set, every mouse move over the viewport reports the size of what lies under it.
    bool size_hover_on = false;
    // Set after many faces moved into a new group: the idle-time preparation of large meshes
    // starts at the next idle moment.
    bool idle_work_requested = false;
};

}  // namespace zelkor
