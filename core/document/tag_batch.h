// Deleting many tags at once and putting them back: one walk of the tree for the users, one
// for the renumbering, whatever the number of tags. The result is the document that
// deleting the same tags one at a time, highest first, leaves (Document::delete_tag), and
// putting them back gives the document before. Cost: linear in nodes, labels and tags.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/document/document.h"

namespace zelkor {

// How tag indices move when a set of positions leaves the list, and back when they return.
class TagRemoval {
  public:
    TagRemoval() = default;
    // REMOVED ascending, without repeats, each below COUNT_BEFORE (the list's size before).
    TagRemoval(std::vector<std::int32_t> removed, std::size_t count_before);

    // The index a value takes after the removal: lowered by the number of removed positions
    // below it. A removed position itself takes the place of the next tag, as it does after a
    // single deletion; a negative value stays.
    std::int32_t lowered(std::int32_t value) const;
    // The reverse: the index a value takes back when the positions are inserted again.
    std::int32_t raised(std::int32_t value) const;

    const std::vector<std::int32_t>& removed() const { return removed_; }
    std::size_t count_before() const { return count_before_; }
    bool empty() const { return removed_.empty(); }

  private:
    std::vector<std::int32_t> removed_;
    std::size_t count_before_ = 0;
    std::vector<std::int32_t> lowered_;  // per value below count_before
    std::vector<std::int32_t> kept_;     // the positions that stay, ascending
};

// What a batched deletion took out, for putting it back.
struct RemovedTags {
    TagRemoval removal;
    std::vector<Tag> tags;  // in the order of the removed positions
    // Labels the deletion untagged: position in the label list and the tag they were on.
    std::vector<std::pair<std::size_t, std::int32_t>> untagged_labels;
    // The root's tag before: the root may carry a deleted tag (only nodes below it count as
    // users), and raising its lowered index would not find that tag again.
    std::int32_t root_tag = -1;
};

// Deletes every tag at the positions (repeats, tag 0 and positions outside the list are
// ignored) that no node below the root carries. Node tags (the root's included) and label
// tags follow as Document::delete_tag moves them; labels on a deleted tag are untagged.
// Face layer ids are left to the caller. Nothing deleted: an empty removal.
RemovedTags delete_tags(Document& document, const std::vector<std::int32_t>& positions);

// Inserts the tags back at their positions and raises node and label tags back; the labels
// the deletion untagged and the root get their tag again. Does nothing when the list is too short
// to hold a position (it changed since the deletion).
void restore_tags(Document& document, const RemovedTags& removed);

}  // namespace zelkor
