// Batched tag deletion: the users of every tag counted in one walk, then every node and label
// tag moved through one table. Cost: linear in nodes, labels and tags.
#include "core/document/tag_batch.h"

#include <algorithm>

#include "core/document/tree_walk.h"

namespace zelkor {

// Removes unused tags in one batch and can put them back, with all index arithmetic held in
// TagRemoval. The constructor builds one table for each direction, and delete_tags and
// restore_tags pass node and label tags through them. The tables alone cannot bring back a value
// that sat on a removed position, so delete_tags records the root's tag and the untagged labels,
// and restore_tags writes those from the record.
TagRemoval::TagRemoval(std::vector<std::int32_t> removed, std::size_t count_before)
    : removed_(std::move(removed)), count_before_(count_before) {
    lowered_.resize(count_before_);
    kept_.reserve(count_before_ - std::min(count_before_, removed_.size()));
    std::size_t below = 0;  // removed positions below the value
    std::size_t next = 0;
    for (std::size_t v = 0; v < count_before_; ++v) {
        // Stored before below grows, so a removed position gets the index of the next kept tag.
        // Removing 1 and 3 from five tags gives lowered 0, 1, 1, 2, 2 and kept 0, 2, 4.
        lowered_[v] = static_cast<std::int32_t>(v - below);
        if (next < removed_.size() && static_cast<std::size_t>(removed_[next]) == v) {
            ++next;
            ++below;
        } else {
            kept_.push_back(static_cast<std::int32_t>(v));
        }
    }
}

std::int32_t TagRemoval::lowered(std::int32_t value) const {
    if (value < 0) return value;
    if (static_cast<std::size_t>(value) < lowered_.size()) return lowered_[value];
    // Past the old list every removed position lies below the value: with two removed from five, 5
    // becomes 3, and raised turns 3 back into 5.
    return value - static_cast<std::int32_t>(removed_.size());
}

std::int32_t TagRemoval::raised(std::int32_t value) const {
    if (value < 0) return value;
    if (static_cast<std::size_t>(value) < kept_.size()) return kept_[value];
    return value + static_cast<std::int32_t>(removed_.size());
}

RemovedTags delete_tags(Document& document, const std::vector<std::int32_t>& positions) {
    RemovedTags out;
    SceneNode* root = document.root();
    const std::size_t count = document.tags.size();
    if (!root || count == 0) return out;
    std::vector<std::uint8_t> asked(count, 0);
    for (std::int32_t p : positions)
        if (p > 0 && static_cast<std::size_t>(p) < count) asked[p] = 1;
    // A node's use clears the request, so from here on asked marks exactly the tags to delete, by
    // their old positions.
    detail::for_each_below(root, [&](const SceneNode* n) {
        if (n->tag >= 0 && static_cast<std::size_t>(n->tag) < count) asked[n->tag] = 0;
        return true;
    });
    std::vector<std::int32_t> removed;
    // Scanning upwards gives the ascending list without repeats that TagRemoval needs.
    for (std::size_t t = 1; t < count; ++t)
        if (asked[t]) removed.push_back(static_cast<std::int32_t>(t));
    // Nothing has been changed yet, so this return leaves the document as it was.
    if (removed.empty()) return out;

    std::vector<Tag> kept;
    kept.reserve(count - removed.size());
    out.tags.reserve(removed.size());
    for (std::size_t t = 0; t < count; ++t)
        (asked[t] ? out.tags : kept).push_back(std::move(document.tags[t]));
    document.tags = std::move(kept);
    out.removal = TagRemoval(std::move(removed), count);

    const TagRemoval& r = out.removal;
    out.root_tag = root->tag;
    root->tag = r.lowered(root->tag);
    detail::for_each_below(root, [&](const SceneNode* n) {
        auto* node = const_cast<SceneNode*>(n);
        node->tag = r.lowered(node->tag);
        return true;
    });
    for (std::size_t i = 0; i < document.labels.size(); ++i) {
        std::int32_t& tag = document.labels[i].tag_index;
        // Tested on the old index, before lowering, which would move the label onto the next tag.
        // With 1 and 3 removed, a label on 3 is recorded and set to -1, while one on 4 becomes 2.
        if (tag >= 0 && static_cast<std::size_t>(tag) < count && asked[tag]) {
            out.untagged_labels.push_back({i, tag});
            tag = -1;
        } else {
            tag = r.lowered(tag);
        }
    }
    return out;
}

void restore_tags(Document& document, const RemovedTags& removed) {
    const TagRemoval& r = removed.removal;
    SceneNode* root = document.root();
    if (r.empty() || !root) return;
    const auto& positions = r.removed();
    // Inserted lowest first, each position is in place once those below it are back.
    if (static_cast<std::size_t>(positions.back()) >= document.tags.size() + positions.size())
        return;
    std::vector<Tag> tags;
    tags.reserve(document.tags.size() + positions.size());
    std::size_t from_list = 0;
    std::size_t from_removed = 0;
    // The size of the new list is the next position to fill, so a removed tag goes in when its
    // position equals it. The size check above ensures that once the old list runs out, the
    // remaining positions follow without a gap, and the other branch is not taken past its end.
    while (from_list < document.tags.size() || from_removed < positions.size()) {
        if (from_removed < positions.size() &&
            static_cast<std::size_t>(positions[from_removed]) == tags.size())
            tags.push_back(removed.tags[from_removed++]);
        else
            tags.push_back(std::move(document.tags[from_list++]));
    }
    document.tags = std::move(tags);

    root->tag = removed.root_tag;
    detail::for_each_below(root, [&](const SceneNode* n) {
        auto* node = const_cast<SceneNode*>(n);
        node->tag = r.raised(node->tag);
        return true;
    });
    for (TextLabel& label : document.labels) label.tag_index = r.raised(label.tag_index);
    // Done after the raising, or a restored index would be raised a second time: 1 would become 2
    // in the example of five tags.
    for (const auto& [position, tag] : removed.untagged_labels)
        if (position < document.labels.size()) document.labels[position].tag_index = tag;
}

}  // namespace zelkor
