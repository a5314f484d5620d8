/*
 * Combines element selections as set operations on sorted id lists, and edits ordered node lists
 * by linear search. The selection operations and the sorted-id functions all end in one merge,
 * with a SetOp choosing the result. The selection operations normalise both sides first; the
 * sorted-id functions do not, so their callers must pass lists that are ascending and free of
 * repeats. Node lists are never sorted, because their order carries meaning.
 */
#include "core/document/element_selection.h"

#include <algorithm>

namespace zelkor {

namespace {

template <typename T>
void normalize_list(std::vector<T>& list) {
    if (list.size() < 2) return;
    // Sorting must come first, since std::unique drops only neighbouring equal values.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

enum class SetOp { Union, Difference, Symmetric };

// One pass over both sorted lists into one reserved result, swapped in at the end.
template <typename T>
void combine_sorted(std::vector<T>& list, const std::vector<T>& other, SetOp op) {
    // The input stays untouched until the final swap, so one list may be passed as both arguments.
    std::vector<T> out;
    out.reserve(list.size() + other.size());
    auto a = list.begin();
    auto b = other.begin();
    // For {1,3,5} and {3,4}, union gives {1,3,4,5}, difference {1,5} and symmetric difference
    // {1,4,5}.
    while (a != list.end() && b != other.end()) {
        if (*a < *b) {
            out.push_back(*a++);
        } else if (*b < *a) {
            if (op != SetOp::Difference) out.push_back(*b);
            ++b;
        } else {
            // Each match uses up one entry per side, so a repeat survives: {3,3} minus {3} leaves
            // {3}.
            if (op == SetOp::Union) out.push_back(*a);
            ++a;
            ++b;
        }
    }
    // At most one tail still holds values, all greater than those already compared.
    out.insert(out.end(), a, list.end());
    if (op != SetOp::Difference) out.insert(out.end(), b, other.end());
    list.swap(out);
}

void combine_selection(ElementSelection& self, const ElementSelection& other, SetOp op) {
    self.normalize();
    // The other selection is const and may be unsorted, so a copy is normalised instead.
    ElementSelection copy = other;
    copy.normalize();
    combine_sorted(self.faces, copy.faces, op);
    combine_sorted(self.edges, copy.edges, op);
    combine_sorted(self.vertices, copy.vertices, op);
    combine_sorted(self.curves, copy.curves, op);
}

}  // namespace

void ElementSelection::normalize() {
    normalize_list(faces);
    normalize_list(edges);
    normalize_list(vertices);
    normalize_list(curves);
}

ElementSelection ElementSelection::from_faces(const std::vector<std::uint32_t>& face_ids) {
    ElementSelection selection;
    selection.faces = face_ids;
    selection.normalize();
    return selection;
}

void ElementSelection::add(const ElementSelection& other) { combine_selection(*this, other, SetOp::Union); }
void ElementSelection::subtract(const ElementSelection& other) { combine_selection(*this, other, SetOp::Difference); }
void ElementSelection::toggle(const ElementSelection& other) { combine_selection(*this, other, SetOp::Symmetric); }

void merge_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other) {
    combine_sorted(list, other, SetOp::Union);
}
void subtract_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other) {
    combine_sorted(list, other, SetOp::Difference);
}
void toggle_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other) {
    combine_sorted(list, other, SetOp::Symmetric);
}
void merge_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other) {
    combine_sorted(list, other, SetOp::Union);
}
void subtract_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other) {
    combine_sorted(list, other, SetOp::Difference);
}
void toggle_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other) {
    combine_sorted(list, other, SetOp::Symmetric);
}

void add_node_unique(NodeList& list, SceneNode* node) {
    if (node && !node_list_contains(list, node)) list.push_back(node);
}

bool node_list_contains(const NodeList& list, const SceneNode* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void toggle_node(NodeList& list, SceneNode* node) {
    if (!node) return;
    // Toggling twice does not restore the order: A in {A,B} is removed, then appended, giving
    // {B,A}.
    if (node_list_contains(list, node))
        remove_node(list, node);
    else
        list.push_back(node);
}

void remove_node(NodeList& list, const SceneNode* node) { std::erase(list, node); }

}  // namespace zelkor
