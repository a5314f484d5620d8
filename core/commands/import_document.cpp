// Import document command.
#include "core/commands/import_document.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/document/tree_walk.h"

namespace zelkor {

// Merges an imported tree, its definitions and its materials into a document, and takes them out
// again on undo. The first redo settles clashing ids and moves the definitions in. Undo moves the
// tree back to `held` and the definition objects to `taken`, from where the next redo returns
// them. Materials are copied in on each run, and only when the library holds exactly
// `material_count` entries, so that they land on the same indices every time.
ImportDocumentCommand::ImportDocumentCommand(Document* document_in, MaterialLibrary* library_in,
                                             SceneNodePtr root,
                                             std::vector<ComponentDefinition> definitions_in,
                                             std::uint64_t material_count_in,
                                             std::vector<Material> materials_in)
    : document(document_in),
      library(library_in),
      held(std::move(root)),
      definitions(std::move(definitions_in)),
      material_count(material_count_in),
      materials(std::move(materials_in)) {
    if (held) held->kind = SceneNode::Group;
}

// Runs once, before the first merge, while `definitions` still holds the imported items. With "a"
// in the document and two imported "a", the first becomes "a#2" and the second "a#3". If the
// import also carries its own "a#2", that one keeps its id and the "a" definitions start at "a#3".
void ImportDocumentCommand::settle_ids() {
    std::unordered_set<std::string> in_document;
    for (const ComponentDefinition& d : document->definitions) in_document.insert(d.id);
    // How many imported definitions carry each id right now (renames move the counts).
    std::unordered_map<std::string, std::uint64_t> imported;
    for (const ComponentDefinition& d : definitions) ++imported[d.id];
    std::unordered_map<std::string, std::string> renamed;
    // Ids already given to imported definitions: a second imported definition with the same
    // id is renamed too (its instances keep naming the first, which keeps the id).
    std::unordered_set<std::string> settled;
    for (ComponentDefinition& d : definitions) {
        const bool in_doc = in_document.count(d.id) > 0;
        if (!in_doc && settled.insert(d.id).second) continue;
        std::string candidate;
        for (std::uint64_t n = 2;; ++n) {
            candidate = d.id + "#" + std::to_string(n);
            if (in_document.count(candidate) || settled.count(candidate)) continue;
            auto it = imported.find(candidate);
            if (it != imported.end() && it->second > 0) continue;
            break;
        }
        // `emplace` keeps the first entry, so with several imported definitions of one clashing id
        // the instances follow the first of them. An id repeated only inside the import gets no
        // entry here.
        if (in_doc) renamed.emplace(d.id, candidate);
        settled.insert(candidate);
        // The counts must move before `d.id` is overwritten, because the old id is the key.
        --imported[d.id];
        ++imported[candidate];
        d.id = candidate;
    }
    if (!renamed.empty()) {
        auto rename = [&](SceneNode* node) {
            if (node->kind != SceneNode::ComponentInstance) return;
            auto it = renamed.find(node->definition_id);
            if (it != renamed.end()) node->definition_id = it->second;
        };
        rename(held.get());
        detail::for_each_below(held.get(), [&](const SceneNode* node) {
            rename(const_cast<SceneNode*>(node));
            return true;
        });
    }
    for (const ComponentDefinition& d : definitions) added_ids.push_back(d.id);
}

void ImportDocumentCommand::redo() {
    if (!document || !library || !held) return;
    if (library->size() != material_count) return;
    if (!executed) settle_ids();
    for (const Material& m : materials) library->add(m);
    for (ComponentDefinition& d : definitions) document->add_definition(std::move(d));
    definitions.clear();
    for (auto& d : taken) document->definitions.put_back(document->definition_count(), std::move(d));
    taken.clear();
    // The raw pointer is taken before the move empties `held`; undo needs it to find the node
    // among the root's children.
    placed = held.get();
    document->root()->children.push_back(std::move(held));
    executed = true;
    undone = false;
}

void ImportDocumentCommand::undo() {
    if (!executed || undone || !document || !library) return;
    // Detaching comes first: if the node is no longer a child of the root, undo stops with
    // definitions and materials untouched.
    if (!document->root()->detach_child(placed, held)) return;
    // Each added id takes the last definition carrying it; one pass marks, one compacts.
    auto& list = document->definitions;
    std::unordered_map<std::string, std::vector<std::size_t>> positions;
    for (std::size_t i = 0; i < list.size(); ++i) positions[list[i].id].push_back(i);
    std::vector<std::uint8_t> removed(list.size(), 0);
    std::vector<std::size_t> chosen;
    for (const std::string& id : added_ids) {
        auto it = positions.find(id);
        if (it == positions.end() || it->second.empty()) continue;
        const std::size_t at = it->second.back();
        it->second.pop_back();
        chosen.push_back(at);
        removed[at] = 1;
    }
    // Taken out in position order, kept in the order of the added ids.
    std::vector<std::unique_ptr<ComponentDefinition>> out = list.take_marked(removed);
    std::vector<std::size_t> sorted = chosen;
    std::sort(sorted.begin(), sorted.end());
    taken.clear();
    // A position's rank among the sorted ones is its slot in `out`. With `chosen` {5, 3}, `out`
    // holds the definitions from 3 and 5; position 5 has rank 1 and is pushed first.
    for (std::size_t at : chosen) {
        const auto rank = std::lower_bound(sorted.begin(), sorted.end(), at) - sorted.begin();
        taken.push_back(std::move(out[static_cast<std::size_t>(rank)]));
    }
    while (library->size() > material_count) library->remove(static_cast<int>(library->size() - 1));
    undone = true;
}

}  // namespace zelkor
