// Batch operations over scene nodes of one document: align or distribute along a world
// axis, rename by find/replace and a counter pattern, isolate by hiding everything else
// and restore exactly what an isolate hid. Each checks the whole list before its first
// change and refuses all or nothing with a fixed sentence. Cost: one walk of the tree for
// the membership and parent tables, hash sets for the lists, plus one bounds walk per
// aligned node.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

// What an align or distribute did (also the record its command shares).
struct AlignResult {
    bool ok = false;
    const char* message = "";
    std::int64_t blame_node = -1;  // position in the caller's list
    std::uint64_t considered = 0;
    std::uint64_t duplicates_dropped = 0;
    std::uint64_t moved = 0;
    float target = 0.0f;
    float step = 0.0f;
    float span_before = 0.0f;
    float span_after = 0.0f;
    float max_move = 0.0f;
};

// The rule of a batch rename.
struct RenameRule {
    std::string find;      // empty: no substitution
    std::string replace;
    std::string pattern;   // {name}, {n} and {i} tokens; empty: the substituted name
    std::int32_t start = 1;
    std::int32_t step = 1;
    std::int32_t pad = 0;  // 0 to 12 counter digits
    bool strict = false;   // refuse the batch when a computed name collides
    bool dry_run = false;  // compute and count only
};

struct RenameResult {
    bool ok = false;
    const char* message = "";
    std::int64_t blame_node = -1;
    std::uint64_t considered = 0;
    std::uint64_t renamed = 0;
    std::uint64_t unchanged = 0;
    std::uint64_t collisions = 0;
    std::vector<std::string> names;  // computed names in input order
};

struct IsolateOptions {
    bool hide_loose_geometry = false;
    Mesh* loose_mesh = nullptr;  // null: the root node's own mesh
};

// What one isolate hid; the whole undo record of the isolate.
struct IsolationState {
    bool active = false;
    std::vector<SceneNode*> hidden_nodes;     // walk order
    std::vector<std::uint32_t> hidden_faces;  // ascending
    Mesh* loose_mesh = nullptr;
    std::uint64_t already_hidden_nodes = 0;
    std::uint64_t already_hidden_faces = 0;
};

struct IsolateResult {
    bool ok = false;
    const char* message = "";
    std::int64_t blame_keep_entry = -1;
    std::uint64_t reached = 0;
    std::uint64_t ancestors_kept = 0;
    std::uint64_t kept_under_hidden = 0;
    std::uint64_t hid_nodes = 0;
    std::uint64_t hid_faces = 0;
    std::uint64_t already_hidden_nodes = 0;
    std::uint64_t already_hidden_faces = 0;
};

struct RestoreIsolationResult {
    bool ok = false;
    const char* message = "";
    std::uint64_t nodes_shown = 0;
    std::uint64_t faces_shown = 0;
    std::uint64_t nodes_skipped = 0;
    std::uint64_t faces_skipped = 0;
};

// Axis 0 x, 1 y, 2 z (any other value acts as x); mode 0 min, 1 centre, 2 max,
// 3 distribute (any other value moves nothing).
AlignResult align_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                        std::uint8_t axis, std::uint8_t mode);

// The new name of one node: find/replace in one left-to-right pass, then the pattern read
// once ({name}, {n} = padded counter, {i} = position); text from the name is never
// expanded.
std::string expand_rename_pattern(const RenameRule& rule, const std::string& name,
                                  std::int64_t counter, std::uint64_t position);

RenameResult batch_rename_nodes(Document& document, const std::vector<SceneNode*>& nodes,
                                const RenameRule& rule);

// Hides every node that is neither kept, nor an ancestor of a kept node, nor below one,
// and with the option the visible loose faces; records what it hid in the state.
IsolateResult isolate_nodes(Document& document, const std::vector<SceneNode*>& keep,
                            IsolationState& state, const IsolateOptions& options);

// Shows exactly what the state recorded and resets it; `mesh` null means the root's mesh.
RestoreIsolationResult restore_isolation(Document& document, IsolationState& state, Mesh* mesh);

}  // namespace zelkor
