// Selections carried between the window's selection handlers and the toolsets: mesh
// elements as sorted id lists (faces, edges and vertices by id, curves by index) and
// groups and components as an ordered node list. Combining two selections is one pass over
// both sorted lists and one allocation per list; the node-list operations search linearly.
// The node list is pruned of erased nodes by `prune_missing_nodes` (node_search.h).
#pragma once
#include <cstdint>
#include <vector>

namespace zelkor {

struct SceneNode;

// Four lists, each ascending (unsigned order) without repeats once normalised.
struct ElementSelection {
    std::vector<std::uint32_t> faces;
    std::vector<std::uint32_t> edges;
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint64_t> curves;

    // Sorts every list ascending and drops repeated values.
    void normalize();
    // A selection of the given faces only, normalised.
    static ElementSelection from_faces(const std::vector<std::uint32_t>& face_ids);
    // List by list: union, difference and symmetric difference with OTHER (left unchanged).
    // This selection is normalised first, so the results are normalised too.
    void add(const ElementSelection& other);
    void subtract(const ElementSelection& other);
    void toggle(const ElementSelection& other);
};

// LIST := the sorted union / difference / symmetric difference of the two sorted lists.
void merge_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other);
void subtract_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other);
void toggle_sorted_ids(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& other);
void merge_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other);
void subtract_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other);
void toggle_sorted_ids(std::vector<std::uint64_t>& list, const std::vector<std::uint64_t>& other);

// Selected groups and components in the order they were selected (the first is the first
// selected); never a null entry nor one node twice while changed through the calls below.
using NodeList = std::vector<SceneNode*>;

// Appends NODE unless it is null or already listed.
void add_node_unique(NodeList& list, SceneNode* node);
bool node_list_contains(const NodeList& list, const SceneNode* node);
// Appends NODE when it is not listed, else removes every entry of it; null does nothing.
void toggle_node(NodeList& list, SceneNode* node);
// Removes every entry of NODE, keeping the order of the rest.
void remove_node(NodeList& list, const SceneNode* node);

}  // namespace zelkor
