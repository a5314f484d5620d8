// Align and batch rename commands: engine once, recorded values replayed.
#include "core/commands/align_rename.h"

#include "core/document/align_names.h"

namespace zelkor {

AlignNodesCommand::AlignNodesCommand(Document* document_in, std::vector<SceneNode*> nodes_in,
                                     std::uint8_t axis_in, std::uint8_t mode_in)
    : document(document_in), nodes(std::move(nodes_in)), axis(axis_in), mode(mode_in) {}

std::string AlignNodesCommand::label() const {
    // Only mode 3 reads as distributing; every other mode value is labelled as an align.
    return std::string(mode == 3 ? "Distribute " : "Align ") + std::string(axis_name(axis));
}

void AlignNodesCommand::redo() {
    if (!document) return;
    if (done) {
        // A failed first run is final: done stays true, so later redos stop here and the engine
        // gets no second try.
        if (!result.ok) return;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // A node may have left the document since the first run, so membership is tested
            // before each write.
            if (document->contains_node(kept[i])) document->set_node_transform(kept[i], after[i]);
        }
        return;
    }
    done = true;
    for (SceneNode* node : nodes) {
        // Null and foreign nodes are dropped here, so nodes {A, null, B} give kept {A, B}, and
        // index 1 means B in before and after too.
        if (node && document->contains_node(node)) {
            kept.push_back(node);
            before.push_back(node->transform);
        }
    }
    // The old transforms must be recorded by now, because the engine moves the nodes in place. It
    // receives the unfiltered list.
    result = align_nodes(*document, nodes, axis, mode);
    if (!result.ok) {
        kept.clear();
        before.clear();
        return;
    }
    for (SceneNode* node : kept) after.push_back(node->transform);
}

void AlignNodesCommand::undo() {
    // done is left set, which makes the next redo replay after.
    if (!document || !done || !result.ok) return;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (document->contains_node(kept[i])) document->set_node_transform(kept[i], before[i]);
    }
}

BatchRenameCommand::BatchRenameCommand(Document* document_in, std::vector<SceneNode*> nodes_in,
                                       RenameRule rule_in)
    : document(document_in), nodes(std::move(nodes_in)), rule(std::move(rule_in)) {}

void BatchRenameCommand::redo() {
    if (!document) return;
    if (done) {
        if (!result.ok) return;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (document->contains_node(kept[i])) document->rename_node(kept[i], names_after[i]);
        }
        return;
    }
    done = true;
    for (SceneNode* node : nodes) {
        if (node && document->contains_node(node)) {
            kept.push_back(node);
            // The name is copied before the engine runs; a node listed twice records its old name
            // both times.
            names_before.push_back(node->name);
        }
    }
    result = batch_rename_nodes(*document, nodes, rule);
    if (!result.ok) {
        // Emptying both lists leaves no partial record of a failed run.
        kept.clear();
        names_before.clear();
        return;
    }
    // Walking kept, not nodes, keeps names_after parallel to names_before.
    for (SceneNode* node : kept) names_after.push_back(node->name);
}

void BatchRenameCommand::undo() {
    if (!document || !done || !result.ok) return;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (document->contains_node(kept[i])) document->rename_node(kept[i], names_before[i]);
    }
}

}  // namespace zelkor
